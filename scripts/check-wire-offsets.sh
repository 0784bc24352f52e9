#!/usr/bin/env bash
# Fails when a product file writes a number for a wire offset that a layout of
# commands/structures/ names: a wire offset is written once, in its structure's member list, and
# read elsewhere from the member (offsetof and sizeof, or the layout rows by name). It fails on
#   - a constant whose name says it is an offset (kSomethingOffset, SOMETHING_OFFSET) set to a
#     number that is a member offset of a layout, outside the files listed below;
#   - a table row that ends in two decimal numbers after a name, {name, ..., offset, width}, that
#     are the offset and the width of a member of a layout (masks and bit values are written in
#     hexadecimal);
#   - a structure handed to a template with a number after it that is one of its member offsets
#     (<_NAME, 154> or <Common::copy_ptr<_NAME>, 0, 154>).
set -euo pipefail
cd "$(dirname "$0")/.."

structures=commands/structures
# Files whose offsets lie in formats that no layout describes, each with what it reads.
no_layout=(
  commands/readsob.cpp                                # the serial output buffer's header words
  diagnostics/readserialoutputbuffer.cpp              # the same header
  io/concretek9passthroughdevice.cpp                  # the wrapper a pass-through CDB travels in
  operations/writesetstorageenclosureserialnumber.cpp # the serial number inside a page of one member
  operations/writezrcvmode.cpp                        # a tape drive's mode parameter list
  schema/logicaldrivelabels.cpp                       # disk labels on the medium itself
)

git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' \
  ":!:$structures/*" ':!:tests/*' ':!:sim/*' ':!:glarvix/*' |
  awk -v structures="$structures" -v unlaid="${no_layout[*]}" '
  function width(kind) {
    if (kind == "BYTE" || kind == "CHAR" || kind == "RESERVED") return 1
    if (kind == "WORD") return 2
    if (kind == "DWORD") return 4
    if (kind == "QWORD") return 8
    return size[kind]
  }
  # The member lists of every layout: each member'"'"'s offset and width, by structure.
  function readLayouts(   command, header, line, name, row, part, n, i, s, p, w) {
    command = "ls " structures "/*.h"
    while ((command | getline header) > 0) {
      while ((getline line < header) > 0) {
        if (line ~ /^#define KDX_WIRE_MEMBERS_/) {
          name = line; sub(/^#define KDX_WIRE_MEMBERS_/, "", name); sub(/\(.*/, "", name); count[name] = 0
        }
        while (match(line, /[FA]\([0-9]+, *[A-Za-z_0-9]+, *[A-Za-z_0-9]+(, *[0-9]+)?\)/)) {
          row = substr(line, RSTART + 2, RLENGTH - 3); line = substr(line, RSTART + RLENGTH)
          n = split(row, part, / *, */)
          i = ++count[name]; off[name, i] = part[1]; kinds[name, i] = part[3]; elements[name, i] = n == 4 ? part[4] : 1
        }
        if (line ~ /^KDX_WIRE_STRUCTURE\(/) {
          s = line; sub(/^KDX_WIRE_STRUCTURE\( */, "", s); split(s, p, / *[,)] */)
          size[p[1]] = p[2]; members["_" p[1]] = count[p[1]]
          for (i = 1; i <= count[p[1]]; ++i) {
            w = width(kinds[p[1], i]) * elements[p[1], i]
            memberOffset["_" p[1], i] = off[p[1], i]; anyOffset[off[p[1], i]] = 1; anyPlace[off[p[1], i] "," w] = 1
          }
        }
      }
      close(header)
    }
    close(command)
  }
  function report(file, line, what, text) {
    sub(/^[ \t]+/, "", text)
    printf "%s:%d: %s: %s\n", file, line, what, text
    return 1
  }
  function check(file,   n, text, structure, i, k, t, word, p, bad) {
    bad = 0
    while ((getline text < file) > 0) {
      ++n
      if (text ~ /^[ \t]*\/\//) continue
      if (match(text, /const[a-z_0-9: ]* (k[A-Za-z_0-9]*Offset|[A-Z_0-9]*OFFSET)([A-RT-Z_0-9][A-Za-z_0-9]*)? *= *[0-9]+[uUlL]* *;/)) {
        t = substr(text, RSTART, RLENGTH); sub(/.*= */, "", t); sub(/[uUlL]* *;$/, "", t)
        if (((t + 0) "") in anyOffset && !(file in noLayout)) bad = report(file, n, "an offset written as a number", text)
      }
      if (match(text, /[{,] *[^ ,{}0-9][^,{}]*, *[0-9]+ *, *[0-9]+ *\}/)) {
        t = substr(text, RSTART + 1, RLENGTH - 2); gsub(/[ }]/, "", t); k = split(t, p, ",")
        if ((p[k - 1] "," p[k]) in anyPlace && p[k - 1] != 0)
          bad = report(file, n, "a member offset and width written as numbers", text)
      }
      t = text
      while (match(t, /_[A-Z][A-Za-z0-9_]*>? *,[ ,0-9]*[0-9]/)) {
        word = substr(t, RSTART, RLENGTH); t = substr(t, RSTART + RLENGTH)
        structure = word; sub(/[> ,].*/, "", structure)
        if (!(structure in members)) continue
        sub(/^[^,]*, */, "", word); gsub(/ /, "", word)
        for (k = 1; k <= members[structure]; ++k)
          if (("," word ",") ~ ("," memberOffset[structure, k] ",") && memberOffset[structure, k] != 0) {
            bad = report(file, n, "an offset of " structure " written as a number", text)
            break
          }
      }
    }
    close(file)
    return bad
  }
  BEGIN {
    readLayouts()
    n = split(unlaid, listed, " ")
    for (i = 1; i <= n; ++i) noLayout[listed[i]] = 1
  }
  { if (check($0)) failed = 1 }
  END {
    if (failed) print "take each from its layout member: offsetof and sizeof of the structure, or its layout rows by name"
    exit failed
  }'

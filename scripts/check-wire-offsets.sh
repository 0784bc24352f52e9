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
#     (<_NAME, 154> or <Common::copy_ptr<_NAME>, 0, 154>);
# and, beside a layout (in a function or class that names the structure _NAME), on a member offset
# of that structure written as
#   - an index, buffer[154] or reply.data()[154] (not an element of a member, status.sModel[4],
#     nor an array's length where it is declared);
#   - an addend, bytes + 154 or reply.data() + 154 (not one multiplied or divided after, as in
#     (n + 7) / 8 or text + 2 * i);
#   - a constant of any name set to that number (kBoxAt = 154) and used as either.
set -euo pipefail
cd "$(dirname "$0")/.."

structures=commands/structures
# Files whose offsets lie in formats that no layout describes, each with what it reads.
no_layout=(
  commands/readsob.cpp                                # the serial output buffer's header words
  commands/reportphysicallunstype2.cpp                # the LUN list's header, before its entries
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
            placeOf["_" p[1], off[p[1], i] + 0] = 1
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
  # The number an index or addend stands for: its digits, or the number a constant of the file was
  # set to; "" for anything else.
  function valueOf(word) {
    if (word ~ /^[0-9]+$/) return word + 0
    return word in constant ? constant[word] : ""
  }
  # Whether a number is a member offset of a structure that the region names.
  function offsetNamed(value,   k) {
    if (value == "" || value == 0) return 0
    for (k in named) if ((k, value) in placeOf) return 1
    return 0
  }
  # Indexes and addends in the lines of one region (a function or a class, from its first line at
  # the margin to the brace that closes it) that are member offsets of the structures it names.
  function checkRegion(file,   i, text, rest, word, before, base, after, found, bad, k) {
    if (file in noLayout) return 0
    split("", named)
    for (i = 1; i <= regionLines; ++i) {
      rest = regionText[i]
      while (match(rest, /_[A-Z][A-Za-z0-9_]*/)) {
        word = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
        if (word in members) named[word] = 1
      }
    }
    found = 0
    for (k in named) found = 1
    if (!found) return 0
    bad = 0
    for (i = 1; i <= regionLines; ++i) {
      text = regionText[i]
      if (text ~ /^[ \t]*\/\//) continue
      rest = text
      while (match(rest, /([A-Za-z_][A-Za-z_0-9]*(\(\))?|\)) *\[ *[A-Za-z_0-9]+ *\]/)) {
        before = substr(rest, 1, RSTART - 1); base = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
        word = base; sub(/^[^[]*\[ */, "", word); sub(/ *\]$/, "", word)
        if (before ~ /(\.|->)$/ && base ~ /^[A-Za-z_0-9]+ *\[/) continue
        if (base ~ /^[A-Za-z_]/ && before ~ /[A-Za-z_0-9>*&] +$/ && before !~ /(^|[^A-Za-z_0-9])(return|case) +$/) continue
        if (offsetNamed(valueOf(word))) bad = report(file, regionNumber[i], "a member offset written as an index", text)
      }
      rest = text
      while (match(rest, /([A-Za-z_][A-Za-z_0-9]*(\(\))?|\)) *\+ *[A-Za-z_0-9]+/)) {
        before = substr(rest, 1, RSTART - 1); base = substr(rest, RSTART, RLENGTH); after = substr(rest, RSTART + RLENGTH)
        word = base; sub(/^.*\+ */, "", word)
        rest = word after
        if (after ~ /^ *[*\/%]/ || (before ~ /\( *$/ && after ~ /^ *\) *[*\/%]/)) continue
        if (before ~ /(\.|->)$/ && base ~ /^[A-Za-z_0-9]+ *\+/) continue
        if (offsetNamed(valueOf(word))) bad = report(file, regionNumber[i], "a member offset written as an addend", text)
      }
    }
    return bad
  }
  function check(file,   n, text, structure, i, k, t, word, p, bad) {
    bad = 0
    split("", constant)
    regionLines = 0
    while ((getline text < file) > 0) {
      ++n
      # Regions: a line at the margin opens one (but a namespace), a closing brace there ends it.
      if (regionLines == 0 && text ~ /^[A-Za-z_~]/ && text !~ /^namespace/) regionOpen = 1
      if (regionOpen) { regionText[++regionLines] = text; regionNumber[regionLines] = n }
      if (regionOpen && (text ~ /^}/ || (regionLines == 1 && text ~ /;[ \t]*$/))) {
        if (checkRegion(file)) bad = 1
        regionOpen = 0; regionLines = 0
      }
      if (text ~ /^[ \t]*\/\//) continue
      if (match(text, /const[a-z_0-9: ]* [A-Za-z_][A-Za-z_0-9]* *(= *|\{)[0-9]+[uUlL]* *[;}]/)) {
        t = substr(text, RSTART, RLENGTH); sub(/ *(= *|\{)[0-9]+[uUlL]* *[;}]$/, "", t); sub(/.* /, "", t)
        word = substr(text, RSTART, RLENGTH); sub(/^[^=]*(= *|\{)/, "", word); sub(/^[^0-9]*/, "", word); sub(/[uUlL]* *[;}]$/, "", word)
        if (!(file in noLayout)) constant[t] = word + 0
      }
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

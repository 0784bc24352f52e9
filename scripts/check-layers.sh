#!/usr/bin/env bash
# Fails when a product file includes a header of a folder its library may not use, or a header
# private to another folder. The table is the library ladder, bottom up: each folder may use only
# the folders named on its row (and itself). A new folder adds its row here before its first file.
set -euo pipefail
cd "$(dirname "$0")/.."

# What every folder of the shell may use below it: the hardware only through modules/ (no io/).
shell_below="common core wire ports commands schema vocabulary text finders filters storage operations diagnostics cachemod presentationmod modules"
# All that the stand-in shares with the product: the wire and the library's calling conventions.
sim_shares="abi wire"

declare -A may_use=(
  [common]=""
  [core]="common"
  [wire]=""                                   # commands/structures/, header only
  [ports]=""                                  # commands/ports/, header only
  [abi]=""                                    # io/infomgr_abi.h, header only
  [commands]="common core wire ports"
  [io]="common core wire ports commands abi"
  [schema]="common core wire ports commands io abi"
  [vocabulary]="common"                       # a module's *_names.def and its header
  [text]="common core vocabulary"
  [finders]="common core wire ports commands io abi schema vocabulary"
  [filters]="common core wire ports commands io abi schema vocabulary text finders"
  [storage]="common core wire ports commands io abi schema vocabulary text finders filters"
  [operations]="common core wire ports commands io abi schema vocabulary text finders filters storage"
  [diagnostics]="common core wire ports commands io abi schema vocabulary text finders filters storage"
  [cachemod]="common core wire ports commands io abi schema vocabulary"
  [presentationmod]="common core wire ports commands io abi schema vocabulary"
  [modules]="common core wire ports commands io abi schema vocabulary text finders filters storage operations diagnostics cachemod presentationmod"
  # The shell, one row per folder of cli/ (a file straight in cli/ has none).
  [cli/base]="$shell_below"                   # printer, word wrap, error reporter, messages
  [cli/words]="$shell_below cli/base"         # the words use nothing of the shell above them
  [cli/model]="$shell_below cli/base cli/words"
  [cli/show]="$shell_below cli/base cli/words cli/model"  # the printers use no executor
  [cli/report]="$shell_below cli/base cli/words cli/model"
  [cli/targets]="$shell_below cli/base cli/words cli/model cli/show"
  [cli/commands]="$shell_below cli/base cli/words cli/model cli/show cli/report cli/targets"
  [cli/program]="$shell_below cli/base cli/words cli/model cli/show cli/report cli/targets cli/commands"
  # The stand-in, one row per folder of sim/ (a file straight in sim/ has none).
  [sim/base]="$sim_shares"                    # outcomes, handles, fixed forms, text fields
  [sim/state]="$sim_shares sim/base"          # the state file and its rows
  [sim/topology]="$sim_shares sim/base sim/state"  # the loader uses no answer
  [sim/scsi]="$sim_shares sim/base sim/state"
  [sim/bmic]="$sim_shares sim/base sim/state sim/scsi"
  [sim/library]="$sim_shares sim/base sim/state sim/topology sim/scsi sim/bmic"
  [sim/tool]="$sim_shares sim/base sim/state sim/topology sim/scsi sim/bmic sim/library"
  [scripts]="abi"                             # measuring tools in front of the library
  [glarvix]=""
)

# The folder (ladder row) a path belongs to, in REPLY.
folder_of() {
  local path=$1
  case $path in
    # A module's vocabulary is below every library, whichever folder it sits in.
    *_names.def) REPLY=vocabulary ;;
    *names.h) if [ -f "${path%names.h}_names.def" ]; then REPLY=vocabulary; else folder_by_path "$path"; fi ;;
    *) folder_by_path "$path" ;;
  esac
}

folder_by_path() {
  local path=$1
  case $path in
    io/infomgr_abi.h) REPLY=abi ;;
    commands/structures/*) REPLY=wire ;;
    commands/ports/*) REPLY=ports ;;
    modules/cachemod/*) REPLY=cachemod ;;
    modules/presentationmod/*) REPLY=presentationmod ;;
    storage/finders/*) REPLY=finders ;;
    operations/filters/*) REPLY=filters ;;
    cli/*/* | sim/*/*) local rest=${path#*/}; REPLY=${path%%/*}/${rest%%/*} ;;
    *) REPLY=${path%%/*} ;;
  esac
}

allows() {  # allows FROM TO
  [ "$1" = "$2" ] && return 0
  [[ " ${may_use[$1]} " == *" $2 "* ]]
}

bad=0
declare -A seen=()
# "file:line:#include "target"" (or <target>) for every product file, tracked or new. A target
# in angle brackets is a project header when its first folder is one of the tree's.
while IFS=: read -r file _ line; do
  target=${line#*include}
  target=${target#*[\"<]}
  target=${target%%[\">]*}
  [[ $target == */* ]] || continue
  folder_of "$file"
  from=$REPLY
  if [ -z "${may_use[$from]+row}" ]; then
    [ -n "${seen[$from]+x}" ] || echo "no ladder row for the folder of $file: add one to scripts/check-layers.sh"
    seen[$from]=1
    bad=1
    continue
  fi
  # A header under X/internal/ is private to X/: only the files under X/ include it. The tests of X
  # may include it too, and tests are not checked here: the shell's tests stand in for the modules'
  # reading afresh, and record it in the modules' record as the modules do.
  if [[ $target == */internal/* && $file != "${target%%/internal/*}"/* ]]; then
    echo "$file includes $target: a header under ${target%%/internal/*}/internal/ is private to ${target%%/internal/*}/"
    bad=1
  fi
  # A header the build generates (no such folder in the tree) belongs to the file including it.
  [ -d "${target%%/*}" ] || continue
  folder_of "$target"
  to=$REPLY
  # A folder's own vocabulary is its own; other folders reach it through the vocabulary row.
  if [ "$to" = vocabulary ] && ! allows "$from" vocabulary; then folder_of "${target%%/*}/x"; to=$REPLY; fi
  if ! allows "$from" "$to"; then
    echo "$file includes $target: $from may not use $to"
    bad=1
  fi
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' '*.def' ':!:tests/*' |
  xargs -d '\n' grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' || true)
exit $bad

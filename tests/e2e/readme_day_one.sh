#!/bin/bash
# Replays the README's day-one walk-through on the build given, in its order and from a fresh
# state, and compares what each command prints with the text the README shows under it; then runs
# the README's line that starts the program without the run command, and its glarvix build line.
# The README is the expected text, read from the file itself: a line it shows that the program
# does not print, or prints otherwise, fails the test. A line "..." in the README stands for any
# number of lines; blank lines and the blanks that end a line are not compared, as in the README.
#   readme_day_one.sh <source folder> <build folder>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
readme=$source_dir/README.md
work=$(mktemp -d /tmp/kdx-readme-XXXXXX)
failures=0

# The lock's semaphore is keyed by its file's identity, as ftok(file, 0) makes it, and outlives
# the runs: take it away with the folder.
cleanup() {
  local dev ino
  if read -r dev ino < <(stat -c '%d %i' "$work/lock/TSLKDX_MUTEX" 2>/dev/null); then
    ipcrm -S "$(((dev & 0xff) << 16 | (ino & 0xffff)))" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A root that is the source tree but for its build folders, with the build under test as build/:
# the README's lines run there as written, the run command's build check included.
mkdir -p "$work/root" "$work/lock" "$work/state"
for entry in "$source_dir"/*; do
  case ${entry##*/} in build*) ;; *) ln -s "$entry" "$work/root/${entry##*/}" ;; esac
done
ln -s "$build_dir" "$work/root/build"
cd "$work/root"
# A fresh state of the run command's own, and a lock of this test's own.
unset KDXSIM_DB KDXSIM_TOPOLOGY
export XDG_STATE_HOME=$work/state
export KDXXE_LOCK_FILES_DIR=$work/lock/
: >"$work/lock/TSLKDX_MUTEX"
# Should the run command's build check find the build behind the tree, it builds on two jobs.
export CMAKE_BUILD_PARALLEL_LEVEL=2

# The run command's first run after a build checks the build and says so on standard error; done
# here on a state of its own, so that the walk-through's runs print only what the program prints.
if ! KDXSIM_DB=$work/first-run.db scripts/run-kdxcli.sh ctrl all show status >"$work/first-run.out" 2>&1; then
  cat "$work/first-run.out" >&2
  fail "the run command does not run"
  exit 1
fi

# The walk-through: each "$ " line of an indented block of the section "Day one", and the lines
# under it up to the next one or the end of its block.
commands=()
expected=()
section=false
open=false
while IFS= read -r line; do
  case $line in
    "## Day one") section=true ;;
    "## "*) if $section; then break; fi ;;
    "    \$ "*)
      if $section; then
        commands+=("${line#    \$ }")
        expected+=("")
        open=true
      fi
      ;;
    "    "*)
      if $section && $open; then expected[-1]+="${line#    }"$'\n'; fi
      ;;
    *) open=false ;;
  esac
done <"$readme"
[ ${#commands[@]} -gt 0 ] || fail "README.md has no day-one commands"

# The lines of a file but the blank ones, without the blanks that end them.
trimmed() { sed -e 's/[[:space:]]*$//' -e '/^$/d' "$1"; }

# Tells whether the caller's `segment` stands in its `got` from index $1 on.
segment_at() {
  local k
  (($1 >= 0 && $1 + ${#segment[@]} <= ${#got[@]})) || return 1
  for ((k = 0; k < ${#segment[@]}; k++)); do [ "${got[$1 + k]}" = "${segment[k]}" ] || return 1; done
}

# True when the lines of the second file are those of the first, a line "..." of the first
# standing for any number of lines: each run of lines between elisions follows the one before it;
# the first run must begin the output unless an elision goes before it, the last must end it
# unless one comes after it.
matches() {
  local -a want got segment
  local at=0 i=0 j begin
  mapfile -t want <"$1"
  mapfile -t got <"$2"
  while ((i <= ${#want[@]})); do
    segment=()
    begin=$i
    while ((i < ${#want[@]})) && [ "${want[i]}" != "..." ]; do
      segment+=("${want[i]}")
      i=$((i + 1))
    done
    if ((${#segment[@]} > 0)); then
      if ((begin == 0)); then
        segment_at 0 || return 1
        at=${#segment[@]}
      elif ((i == ${#want[@]})); then
        j=$((${#got[@]} - ${#segment[@]}))
        ((j >= at)) && segment_at "$j" || return 1
        at=${#got[@]}
      else
        for ((j = at; ; j++)); do
          ((j + ${#segment[@]} <= ${#got[@]})) || return 1
          if segment_at "$j"; then break; fi
        done
        at=$((j + ${#segment[@]}))
      fi
    fi
    i=$((i + 1))
  done
  # Without an elision at the end, nothing may follow.
  if ((${#want[@]} == 0)) || [ "${want[-1]}" != "..." ]; then ((at == ${#got[@]})) || return 1; fi
}

# Runs one README line in the root as a shell would, its input given; compares its standard
# output with the expected text, expects nothing on standard error, and the status the README
# promises: non-zero when it shows an error, 0 otherwise.
check() {
  local number=$1 command=$2 want=$3 input=$4
  local out=$work/$number.out err=$work/$number.err status=0
  if [ -n "$input" ]; then
    timeout 120 bash -c "$command" <<<"$input" >"$out" 2>"$err" || status=$?
  else
    timeout 120 bash -c "$command" </dev/null >"$out" 2>"$err" || status=$?
  fi
  printf '%s' "$want" >"$work/$number.want"
  trimmed "$work/$number.want" | sed 's/^[[:space:]]*\.\.\.$/.../' >"$work/$number.expected"
  if [ -n "$input" ]; then
    # Piped, the console's prompts come without the line typed after them: put it back.
    awk -v typed="$input" 'BEGIN { n = split(typed, lines, "\n") }
      { while (substr($0, 1, 3) == "=> ") { print "=> " lines[++k]; $0 = substr($0, 4) } if ($0 != "") print }' \
      "$out" >"$out.typed"
    mv "$out.typed" "$out"
  fi
  trimmed "$out" >"$work/$number.actual"
  if ! matches "$work/$number.expected" "$work/$number.actual"; then
    fail "'$command' prints otherwise than the README shows (README first, then the output):"
    diff -u "$work/$number.expected" "$work/$number.actual" | tail -n +3 >&2 || true
  fi
  if [ -s "$err" ]; then
    fail "'$command' writes on standard error what the README does not show:"
    cat "$err" >&2
  fi
  if grep -q '^Error:' "$work/$number.expected"; then
    [ "$status" -ne 0 ] || fail "'$command' shows an error and exits with status 0"
  else
    [ "$status" -eq 0 ] || fail "'$command' exits with status $status"
  fi
}

status_text=""
for i in "${!commands[@]}"; do
  input=""
  # The console: the lines typed at its prompts are its input.
  if [ "${commands[i]}" = "scripts/run-kdxcli.sh" ]; then
    input=$(sed -n 's/^=> //p' <<<"${expected[i]}")
  fi
  check "walk-$i" "${commands[i]}" "${expected[i]}" "$input"
  if [ "${commands[i]}" = "scripts/run-kdxcli.sh ctrl all show status" ]; then status_text=${expected[i]}; fi
done

# The line that runs the program without the run command, on the state the walk-through left:
# it prints what the run command prints, and reads the run command's state (its requests are
# logged there).
direct=$(sed -n 's/^ *\(.*build\/cli\/program\/kdxcli\) <command>$/\1/p' "$readme" | head -1)
if [ -z "$direct" ]; then
  fail "README.md has no line that runs the program without the run command"
elif [ -z "$status_text" ]; then
  fail "README.md's walk-through has no 'ctrl all show status' to compare the program's line with"
else
  logged=$(build/sim/kdxsim log | wc -l)
  check direct "$direct ctrl all show status" "$status_text" ""
  [ "$(build/sim/kdxsim log | wc -l)" -gt "$logged" ] || fail "'$direct' does not run on the run command's state"
fi

# The glarvix recipe's build line builds the program its next line starts.
build_line=$(sed -n 's/^ *\(cmake --build .*glarvix\)$/\1/p' "$readme" | head -1)
started=$(sed -n 's/.*DISPLAY=[^ ]* \([^ ]*glarvix\) .*/\1/p' "$readme" | head -1)
if [ -z "$build_line" ] || [ -z "$started" ]; then
  fail "README.md's glarvix recipe has no build line or no line that starts glarvix"
elif ! bash -c "$build_line" >"$work/glarvix.out" 2>&1; then
  cat "$work/glarvix.out" >&2
  fail "'$build_line' does not build"
elif [ ! -x "$started" ]; then
  fail "'$build_line' leaves no $started"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures of the README's lines do not work as written" >&2
  exit 1
fi
echo "the README's ${#commands[@]} day-one commands, its program line and its glarvix build line work as written"

#!/usr/bin/env bash
# The CPU time (user and system, of the sweep and every program it starts) and the wall time of a
# fault sweep, the medians of several runs:
#   scripts/measure-fault-sweep.sh [--runs N] [--sweep PROGRAM] [build directory] [-- sweep options]
# The sweep options default to the full single-fault sweep of one command, --only "ld delete"
# --topology config --jobs 3. --sweep names the sweep program to time (scripts/fault-sweep.py by
# default): another tree's, to compare two in one run, each on its own build.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
sweep=scripts/fault-sweep.py
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --sweep) sweep=$2; shift 2 ;;
        *) break ;;
    esac
done
build=build
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
[ "${1:-}" != "--" ] || shift
# Absolute: a sweep takes a relative build directory from its own tree.
build=$(cd "$build" && pwd)
[ $# -gt 0 ] || set -- --only "ld delete" --topology config --jobs 3

. scripts/measure-workspace.sh
TIMEFORMAT='%R %U %S'
for ((run = 1; run <= runs; run++)); do
    { time "$sweep" "$@" "$build" >"$work/out" 2>/dev/null; } 2>"$work/time" ||
        { echo "measure-fault-sweep: the sweep failed:" >&2; cat "$work/out" >&2; exit 1; }
    read -r wall user system <"$work/time"
    echo "$wall" >>"$work/wall"
    awk -v u="$user" -v s="$system" 'BEGIN { print u + s }' >>"$work/cpu"
done
printf 'runs: %s\n' "$(tail -n 2 "$work/out" | head -n 1)"
printf 'CPU seconds (median of %d): %s\n' "$runs" "$(median <"$work/cpu")"
printf 'wall seconds (median of %d): %s\n' "$runs" "$(median <"$work/wall")"

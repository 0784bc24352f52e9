#!/usr/bin/env bash
# Compile time of each display-text table file and of the catalogue engine, one at a time, with
# the build's own command lines: scripts/measure-text-tables.sh [build directory].
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
ninja -C "$build" kdxtext >/dev/null
TIMEFORMAT='%R s'
for source in text/tables/*.cpp text/guitranslator.cpp; do
  object=text/CMakeFiles/kdxtext.dir/${source#text/}.o
  command=$(ninja -C "$build" -t commands "$object" | tail -1)
  printf '%-28s ' "$source"
  { time (cd "$build" && eval "$command"); } 2>&1
done

#!/usr/bin/env bash
# Runs the static analyser, clang-tidy with the checks of .clang-tidy (and of storage/.clang-tidy
# and sim/.clang-tidy, which add the length of a function), over the product code: every file of
# the libraries and programs in a build's compile database, not the tests. Any finding fails it.
# The build must have been built: the display-text tables include files it generates.
#   scripts/check-static-analysis.sh [build directory, default build] [pattern]
# A pattern (grep -E, on paths such as storage/readarrayinfo.cpp) analyses only the files it matches.
# CMAKE_BUILD_PARALLEL_LEVEL sets how many files it analyses at once (every processor when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
only=${2:-}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
database=$build/compile_commands.json
[ -f "$database" ] || { echo "$0: $database is missing: configure and build $build first" >&2; exit 2; }

product='^(cli|commands|common|core|diagnostics|glarvix|io|modules|operations|schema|sim|storage|text)/'
mapfile -t files < <(sed -n 's|^ *"file": *"\(.*\)",\{0,1\}$|\1|p' "$database" | sed "s|^$PWD/||" |
  grep -E "$product" | grep -E -- "${only:-.}" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "$0: $database lists no product file${only:+ that matches $only}" >&2; exit 2; }

# Each file's count of warnings, on standard error, is left out; its findings and errors are kept.
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" clang-tidy -p "$build" --quiet \
  2> >(grep -v '^[0-9]* warnings\{0,1\} \(generated\|treated as errors\)\.$' >&2); then
  echo "the analyser found the faults above (the checks are in .clang-tidy)" >&2
  exit 1
fi

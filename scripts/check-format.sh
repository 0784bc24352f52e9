#!/usr/bin/env bash
# Fails when a C++ file changed since the given revision differs from the house style of
# .clang-format. The default revision is the commit that brought the style in, so every file
# touched since then is checked; the folders older than it were reformatted whole.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-$(git log --format=%H --diff-filter=A -- .clang-format | tail -1)~1}
if git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h' '*.cc' '*.hpp')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp')
fi
[ ${#files[@]} -gt 0 ] || exit 0
log=$(mktemp)
# One clang-format per batch of files, several at once: its messages name every file out of style.
if ! printf '%s\0' "${files[@]}" | xargs -0 -r -n 40 -P "$(nproc)" clang-format --dry-run --Werror 2>"$log"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$log" | cut -d: -f1 | sort -u | sed 's/^/not in the house style: /'
  echo "run clang-format -i on the files above"
  rm -f "$log"
  exit 1
fi
rm -f "$log"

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
bad=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not in the house style: $f (run clang-format -i $f)"
    bad=1
  fi
done
exit $bad

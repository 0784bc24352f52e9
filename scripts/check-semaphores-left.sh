#!/usr/bin/env bash
# Runs a command (a build's test suite) in an IPC namespace of its own, and fails when it leaves a
# System V semaphore set there. The program's lock is such a set and outlives the runs: a test
# that leaves one lets a later run on the same machine find a lock it takes for one held. In a
# namespace of its own the command also meets no lock of another run, and every set left at its
# end is one it made. Without the right to make a namespace (not as root) the command runs as it
# is and the check is skipped, saying so.
#   scripts/check-semaphores-left.sh command [argument...]
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  if unshare --ipc true 2>/dev/null; then exec unshare --ipc "$0" --inside "$@"; fi
  echo "$(basename "$0"): no IPC namespace could be made: semaphore sets left are not checked" >&2
  exec "$@"
fi
shift
status=0
"$@" || status=$?
left=$(ipcs -s | awk '$1 ~ /^0x/')
if [ -n "$left" ]; then
  echo "semaphore sets left behind (key, id, owner, permissions, semaphores):" >&2
  echo "$left" >&2
  echo "each test must remove the sets its runs made" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"

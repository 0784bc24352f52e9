#!/usr/bin/env bash
# What the run command adds to the program when the build is current: the wall and CPU time of
# "scripts/run-kdxcli.sh <command>" and of the program it starts, run the same way on the same
# state, alternately; the medians over the runs and their differences. Nothing the run command
# prints of its own is allowed.
#   scripts/measure-run-command.sh [runs] [command words...]   (default: 10 runs of "ctrl all show")
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
shift || true
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(ctrl all show)

. scripts/measure-workspace.sh

export KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db"
unset KDXSIM_TOPOLOGY
# A first run builds when needed and seeds the state from the default topology, outside the timed
# runs.
scripts/run-kdxcli.sh "${command[@]}" >/dev/null

# "wall cpu" of one run.
timed() {
    local times
    times=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>"$work/err.txt"; } 2>&1)
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$times"
}
script_wall=() script_cpu=() program_wall=() program_cpu=()
for ((run = 0; run < runs; ++run)); do
    read -r wall cpu < <(timed scripts/run-kdxcli.sh "${command[@]}")
    if [ -s "$work/err.txt" ]; then echo "the run command printed: $(cat "$work/err.txt")" >&2; exit 1; fi
    script_wall+=("$wall") script_cpu+=("$cpu")
    read -r wall cpu < <(LD_LIBRARY_PATH="$PWD/build/sim" timed build/cli/program/kdxcli "${command[@]}")
    program_wall+=("$wall") program_cpu+=("$cpu")
done
sw=$(printf '%s\n' "${script_wall[@]}" | median) sc=$(printf '%s\n' "${script_cpu[@]}" | median)
pw=$(printf '%s\n' "${program_wall[@]}" | median) pc=$(printf '%s\n' "${program_cpu[@]}" | median)
awk -v sw="$sw" -v sc="$sc" -v pw="$pw" -v pc="$pc" -v n="$runs" 'BEGIN {
    printf "wall: run command %.3fs, program %.3fs, added %.3fs\n", sw, pw, sw - pw
    printf "cpu:  run command %.3fs, program %.3fs, added %.3fs (medians of %d)\n", sc, pc, sc - pc, n }'

#!/usr/bin/env bash
# What creating a RAID 1 logical drive on two new drives, then deleting it with its array, costs on
# the large simulated topology: the requests each run of the program sends to the library (its
# start-up discovery included), the writes among them, and the run's wall and CPU time.
#   scripts/measure-create-delete.sh [runs] [build directory]
# Each pair of runs starts from a freshly loaded state, outside the timed processes; the figures
# are the medians over the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build}
ninja -C "$build" kdxcli tslimgr_sim kdxsim >/dev/null

. scripts/measure-workspace.sh
requests() { KDXSIM_DB="$work/state.db" "$build/sim/kdxsim" log | wc -l; }
# Writes move data to the device (direction 0x2).
writes() { KDXSIM_DB="$work/state.db" "$build/sim/kdxsim" log | awk '$6 == "dir=0x2"' | wc -l; }

# One run of the program with the command line given; prints "requests writes wall cpu".
timed() {
    local before_requests before_writes times wall user sys
    before_requests=$(requests)
    before_writes=$(writes)
    times=$( { TIMEFORMAT='%R %U %S'; time KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" \
        LD_LIBRARY_PATH="$PWD/$build/sim" "$build/cli/program/kdxcli" "$@" >"$work/out.txt" 2>&1; } 2>&1)
    if grep -q "Error:" "$work/out.txt"; then
        cat "$work/out.txt" >&2
        exit 1
    fi
    read -r wall user sys <<<"$times"
    echo "$(( $(requests) - before_requests )) $(( $(writes) - before_writes )) $wall" \
        "$(echo "$user $sys" | awk '{ printf "%.3f", $1 + $2 }')"
}

declare -a create_rows delete_rows
for ((run = 0; run < runs; ++run)); do
    KDXSIM_DB="$work/state.db" "$build/sim/kdxsim" load sim/topologies/large.json
    create_rows+=("$(timed ctrl slot=1 create type=logicaldrive drives=1E:6:20-1E:6:21 raid=1 size=10000)")
    # The new logical drive is the last one of the controller.
    last=$(KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$PWD/$build/sim" \
        "$build/cli/program/kdxcli" ctrl slot=1 ld all show | awk '/logicaldrive [0-9]+/ { n = $2 } END { print n }')
    delete_rows+=("$(timed ctrl slot=1 ld "$last" delete forced)")
done

column() { local index=$1; shift; printf '%s\n' "$@" | awk -v i="$index" '{ print $i }' | median; }
printf '%-8s %9s %7s %8s %8s\n' command requests writes wall_s cpu_s
for name in create delete; do
    declare -n rows="${name}_rows"
    printf '%-8s %9d %7d %8.3f %8.3f\n' "$name" "$(column 1 "${rows[@]}")" "$(column 2 "${rows[@]}")" \
        "$(column 3 "${rows[@]}")" "$(column 4 "${rows[@]}")"
done

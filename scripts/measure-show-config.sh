#!/usr/bin/env bash
# What "ctrl all show config detail" costs on the simulated controllers: the requests the
# program sends to the library against the distinct reads among them (1.00: every distinct read
# sent once), the wall and CPU time of the whole process, and the growth from the default to the
# large topology.
#   scripts/measure-show-config.sh [runs] [build directory]
# Each run starts from a freshly loaded state, outside the timed process; the figures are the
# medians over the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build}
ninja -C "$build" kdxcli tslimgr_sim kdxsim >/dev/null

. scripts/measure-workspace.sh

# One topology: prints "requests reads distinct lines wall cpu".
measure() {
    local topology=$1 walls=() cpus=() requests reads distinct lines
    for ((run = 0; run < runs; ++run)); do
        KDXSIM_DB="$work/state.db" "$build/sim/kdxsim" load "$topology"
        local times
        times=$( { TIMEFORMAT='%R %U %S'; time KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" \
            LD_LIBRARY_PATH="$PWD/$build/sim" "$build/cli/program/kdxcli" ctrl all show config detail \
            >"$work/out.txt" 2>/dev/null; } 2>&1)
        read -r wall user sys <<<"$times"
        walls+=("$wall")
        cpus+=("$(echo "$user $sys" | awk '{ printf "%.3f", $1 + $2 }')")
    done
    KDXSIM_DB="$work/state.db" "$build/sim/kdxsim" log >"$work/log.txt"
    requests=$(wc -l <"$work/log.txt")
    # A read is a request that moves data from the device (directions 0x1 and 0x51); two reads are
    # the same when everything but their sequence number, process and outcome is.
    reads=$(awk '$6 == "dir=0x1" || $6 == "dir=0x51"' "$work/log.txt" | wc -l)
    distinct=$(awk '$6 == "dir=0x1" || $6 == "dir=0x51" { print $3, $4, $5, $6, $7, $8, $9, $10, $11, $12 }' \
        "$work/log.txt" | sort -u | wc -l)
    lines=$(wc -l <"$work/out.txt")
    echo "$requests $reads $distinct $lines $(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)"
}

printf '%-10s %9s %7s %9s %7s %7s %8s %8s\n' topology requests reads distinct ratio lines wall_s cpu_s
declare -A result
for name in default large; do
    result[$name]=$(measure "sim/topologies/$name.json")
    read -r requests reads distinct lines wall cpu <<<"${result[$name]}"
    printf '%-10s %9d %7d %9d %7.2f %7d %8.3f %8.3f\n' "$name" "$requests" "$reads" "$distinct" \
        "$(echo "$reads $distinct" | awk '{ print $2 ? $1 / $2 : 0 }')" "$lines" "$wall" "$cpu"
done
read -r r1 _ d1 l1 w1 c1 <<<"${result[default]}"
read -r r2 _ d2 l2 w2 c2 <<<"${result[large]}"
echo "$r1 $d1 $l1 $w1 $c1 $r2 $d2 $l2 $w2 $c2" | awk '{
    printf "growth     requests x%.2f, distinct reads x%.2f, output lines x%.2f, wall x%.2f, cpu x%.2f\n",
        $6 / $1, $7 / $2, $8 / $3, $9 / $4, $10 / $5 }'

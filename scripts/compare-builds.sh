#!/usr/bin/env bash
# Whether two builds behave the same, byte for byte: many command lines run on every shipped
# topology (sim/topologies/, tests/e2e/) and on generated ones, each from the same freshly loaded
# state, against each build's own program and stand-in. A case compares the standard output, the
# standard error, the exit code, the request log (every request in order with what it carried:
# reads, writes and the storage systems' lock requests) and the simulated state afterwards. A case
# whose only difference is requests left out (the others sent in the same order with the same
# answers, and the same state at the end) is counted apart, with what the requests left out were.
#   scripts/compare-builds.sh [--jobs N] [--keep DIR] [--only PATTERN] reference-build build
# The command lines are made from the reference build's configuration listing of each topology:
# for every controller the show forms of each of its device kinds, help, the "?" queries that list
# the offered operations and choices, writes refused at each step (a bad target, a bad parameter,
# a drive that cannot be used, a question answered no), writes carried out, and console sessions
# that mix them. Prints one line per case that differs or sends fewer requests, and the counts;
# the outputs of those cases are kept in DIR (default: a new folder /tmp/kdx-differences-*, left
# when it holds any and named at the end). Exit status 1 when a case differs. Only the build
# under test is brought up to date first (cmake --build, CMAKE_BUILD_PARALLEL_LEVEL jobs); the
# reference is taken as it is, so that a build shared with others can be it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=4
keep=""
only=""
while [ $# -gt 2 ]; do
    case $1 in
        --jobs) jobs=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# -eq 2 ] || { echo "usage: $0 [--jobs N] [--keep DIR] [--only PATTERN] reference-build build" >&2; exit 2; }
reference=$(cd "$1" && pwd)
candidate=$(cd "$2" && pwd)
[ ! -f "$candidate/CMakeCache.txt" ] || cmake --build "$candidate" --target kdxcli tslimgr_sim kdxsim >/dev/null

. scripts/measure-workspace.sh
made_keep=false
[ -n "$keep" ] || { keep=$(mktemp -d /tmp/kdx-differences-XXXXXX); made_keep=true; }
mkdir -p "$keep"
# Each build's program, stand-in and tool as they are now, so that either build may be rebuilt while
# this runs.
for side in reference candidate; do
    mkdir -p "$work/$side/cli/program" "$work/$side/sim"
    cp "${!side}/cli/program/kdxcli" "$work/$side/cli/program/"
    cp "${!side}/sim/libtslimgr.so" "${!side}/sim/kdxsim" "$work/$side/sim/"
done
reference="$work/reference"
candidate="$work/candidate"

. scripts/command-cases.sh
case_topologies "$only"

# Every case of one topology on both builds: a line for each that differs or sends fewer requests.
compare_topology() {  # slot topology
    local slot=$1
    topology=$2
    local folder="$work/slot$slot" name
    name=$(basename "$topology" .json)
    mkdir -p "$folder"
    cases_of "$reference" "$topology" "$folder" >"$folder/cases.txt"
    echo "$name: $(wc -l <"$folder/cases.txt") cases" >&2
    local n=0 differing=0 fewer=0
    while IFS=$'\t' read -r input line; do
        n=$((n + 1))
        # shellcheck disable=SC2086
        run_case "$reference" "$folder" "$folder/a" "$input" $line </dev/null
        # shellcheck disable=SC2086
        run_case "$candidate" "$folder" "$folder/b" "$input" $line </dev/null
        local part verdict=same
        for part in stdout stderr status state; do
            cmp -s "$folder/a.$part" "$folder/b.$part" || verdict=differs
        done
        # Requests left out, the rest sent in the same order, with the same answers and effects.
        diff "$folder/a.log" "$folder/b.log" >"$folder/log.diff" || true
        if [ "$verdict" = same ] && [ -s "$folder/log.diff" ]; then
            verdict=fewer
            ! grep -q '^>' "$folder/log.diff" || verdict=differs
        fi
        [ "$verdict" = same ] && continue
        local into="$keep/$name-$n"
        mkdir -p "$into"
        printf '%s\t%s\n' "$input" "$line" >"$into/case.txt"
        for part in stdout stderr status log state; do
            cp "$folder/a.$part" "$into/reference.$part"
            cp "$folder/b.$part" "$into/build.$part"
        done
        if [ "$verdict" = fewer ]; then
            fewer=$((fewer + 1))
            # What the left-out requests were: call, direction, opcode and the CDB's first two bytes.
            awk -F'|' -v topology="$name" '/^</ { sub(/^< /, ""); print topology, $1, "dir=" $4, "op=" $5, "cdb=" substr($8, 1, 4) }' \
                "$folder/log.diff" >"$into/left-out.txt"
            printf 'FEWER   %-22s %s [%s]: %d requests left out\n' "$name" "$line" "$input" "$(wc -l <"$into/left-out.txt")"
        else
            differing=$((differing + 1))
            printf 'DIFFERS %-22s %s [%s] (%s)\n' "$name" "$line" "$input" "$into"
        fi
    done <"$folder/cases.txt"
    printf 'topology %-22s %4d cases, %d differ, %d send fewer requests\n' "$name" "$n" "$differing" "$fewer"
}

in_job_slots "$jobs" compare_topology
cat "$work"/slot*.out | sort -k1,1 -s | tee "$work/summary.txt"
cat "$keep"/*/left-out.txt 2>/dev/null | sort | uniq -c | sed 's/^ */requests left out: /' || true
total=$(awk '$1 == "topology" { n += $3; d += $5; f += $7 } END { print n, d, f }' "$work/summary.txt")
read -r cases differing fewer <<<"$total"
echo "$cases cases: $differing differ, $fewer send fewer requests and otherwise the same"
if [ -n "$(ls -A "$keep")" ]; then
    echo "the outputs of the cases listed are in $keep"
elif $made_keep; then
    rmdir "$keep"
fi
[ "$differing" = 0 ]

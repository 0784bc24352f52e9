#!/usr/bin/env bash
# What a command line that writes nothing sends more than once: the cases compare-builds.sh makes
# (the show forms, help, the "?" queries, writes refused at each step, questions answered no; but
# the console sessions, whose every line reads afresh) run on every shipped and generated
# topology, each from a freshly loaded state. For each case that sent no write (a write that
# changes nothing is followed by its re-read) and left the simulated state as it was loaded, the
# requests it sent against the distinct ones among them (a request with what it carried and its
# answer), also without what no command keeps to answer again. Per topology: those cases, the
# largest ratio and its case, and the cases above 1.1, each; then the largest of all.
#   scripts/measure-repeated-reads.sh [--jobs N] [--only PATTERN] [build directory]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=4
only=""
while [ $# -gt 0 ]; do
    case $1 in
        --jobs) jobs=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        *) break ;;
    esac
done
build=$(cd "${1:-build}" && pwd)
ninja -C "$build" kdxcli tslimgr_sim kdxsim >/dev/null

. scripts/measure-workspace.sh
. scripts/command-cases.sh
. scripts/write-requests.sh
case_topologies "$only"

# What a request is, for telling it again: everything the log keeps of it but its place in order.
request="call, handle, code, direction, opcode, detail, unit, cdb, length, extra, result, scsi_status, command_status,
         hex(data)"
# What no command keeps to answer again: a bus rescan, a read that failed (never kept, so that the
# next read asks again), and each step of an enclosure's revision image, which reads the next piece.
kept="result = 0 AND scsi_status = 0 AND command_status = 0 AND NOT (call = 'set' AND code = 24577)
      AND NOT (call = 'scsi' AND cdb LIKE '02%') AND cdb NOT LIKE 'C5__000AE00090%' AND cdb NOT LIKE 'C5__0008000090%'"

# One line per case that wrote nothing: "case topology ratio sent distinct kept-ratio [input] words".
measure_topology() {  # slot topology
    local folder="$work/slot$1" topology=$2 name input line counts writes sent distinct kept_sent kept_distinct
    name=$(basename "$topology" .json)
    cases_of "$build" "$topology" "$folder" >"$folder/cases.txt"
    copy_state "$folder/loaded.db" "$folder/state.db"
    state_of "$folder" >"$folder/loaded.state"
    while IFS=$'\t' read -r input line; do
        [ "$line" != CONSOLE ] || continue
        # shellcheck disable=SC2086
        run_case "$build" "$folder" "$folder/run" "$input" $line </dev/null
        cmp -s "$folder/run.state" "$folder/loaded.state" || continue
        counts=$(sqlite3 -separator ' ' "$folder/state.db" \
            "SELECT (SELECT count(*) FROM request_log WHERE $WRITE_FILTER), (SELECT count(*) FROM request_log),
                    (SELECT count(*) FROM (SELECT DISTINCT $request FROM request_log)),
                    (SELECT count(*) FROM request_log WHERE $kept),
                    (SELECT count(*) FROM (SELECT DISTINCT $request FROM request_log WHERE $kept))")
        read -r writes sent distinct kept_sent kept_distinct <<<"$counts"
        [ "$writes" = 0 ] && [ "$sent" -gt 0 ] || continue
        printf 'case %s %.3f %d %d %.3f [%s] %s\n' "$name" "$(echo "$sent $distinct" | awk '{ print $1 / $2 }')" \
            "$sent" "$distinct" "$(echo "$kept_sent $kept_distinct" | awk '{ print $2 ? $1 / $2 : 1 }')" \
            "$input" "$line"
    done <"$folder/cases.txt"
}

in_job_slots "$jobs" measure_topology
cat "$work"/slot*.out >"$work/cases.txt"
awk '
    function what(line) { sub(/^case [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", line); return line }
    { n[$2]++
      if ($3 > 1.1) over[$2]++
      if ($6 > 1.1) { keptOver[$2]++; print "kept requests above 1.1: " $2 " " $6 " " what($0) }
      if ($3 > top[$2]) { top[$2] = $3; of[$2] = what($0) }
      if ($6 > keptTop[$2]) { keptTop[$2] = $6; keptOf[$2] = what($0) }
      if ($3 > all) all = $3
      if ($6 > keptAll) keptAll = $6 }
    END {
        for (t in n) {
            printf "%-22s %4d cases that wrote nothing: all requests largest %.2f (%s), %d above 1.1;", t, n[t], top[t], of[t], over[t]
            printf " without what is never kept largest %.2f (%s), %d above 1.1\n", keptTop[t], keptOf[t], keptOver[t]
        }
        printf "largest of all: %.2f, without what is never kept %.2f\n", all, keptAll
    }' "$work/cases.txt" | sort

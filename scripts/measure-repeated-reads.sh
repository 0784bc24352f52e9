#!/usr/bin/env bash
# What a command line that writes nothing sends more than once: the cases compare-builds.sh makes
# (the show forms, help, the "?" queries, writes refused at each step, questions answered no; but
# the console sessions, whose every line reads afresh) run on every shipped and generated
# topology, each from a freshly loaded state. For each case that sent no write (a write that
# changes nothing is followed by its re-read) and left the simulated state as it was loaded, the
# requests it sent against the distinct ones among them (a request with what it carried and its
# answer), also without what no command keeps to answer again. Per topology: those cases, the
# largest ratio and its case, and the cases above 1.1, each; then the largest of all.
# Then the show forms, each against "ctrl all show" on its topology: a kept request sent again with
# nothing carried to its handle in between (which would have emptied what the cache kept of it) is
# a repeat; a kept request sent more often than "ctrl all show" sends it is an excess; a request
# "ctrl all show" never sends is what the form adds. Every show form with a repeat or an excess is
# printed, and the exit status is 1 when there is one.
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
[ ! -f "$build/build.ninja" ] || ninja -C "$build" kdxcli tslimgr_sim kdxsim >/dev/null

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

# A request carried data to its handle (a write, or the naming step of a revision image's read):
# the command cache empties what it kept of that handle, so an equal request after it is no repeat.
carried="call IN ('bmic', 'scsi') AND direction IN (2, 3)"
# Each kept request with the number of requests that carried data to its handle before it.
marked="SELECT * FROM (SELECT *, coalesce(sum(CASE WHEN $carried THEN 1 ELSE 0 END) OVER (PARTITION BY handle
                   ORDER BY seq ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS carried_before
                   FROM request_log) WHERE $kept"

# The kept requests of the state's log, one a line with its count: "count<TAB>request".
kept_counts() {  # folder
    sqlite3 -separator $'\t' "$1/state.db" "SELECT count(*), $request FROM request_log WHERE $kept GROUP BY $request"
}

# One line per case that wrote nothing:
# "case topology ratio sent distinct kept-ratio repeats excess added [input] words", the last three
# "-" but for the show forms.
measure_topology() {  # slot topology
    local folder="$work/slot$1" topology=$2 name input line counts writes sent distinct kept_sent kept_distinct
    local repeats excess added
    name=$(basename "$topology" .json)
    cases_of "$build" "$topology" "$folder" >"$folder/cases.txt"
    copy_state "$folder/loaded.db" "$folder/state.db"
    state_of "$folder" >"$folder/loaded.state"
    rm -f "$folder/all-show.txt"
    while IFS=$'\t' read -r input line; do
        [ "$line" != CONSOLE ] || continue
        # shellcheck disable=SC2086
        run_case "$build" "$folder" "$folder/run" "$input" $line </dev/null
        cmp -s "$folder/run.state" "$folder/loaded.state" || continue
        counts=$(sqlite3 -separator ' ' "$folder/state.db" \
            "SELECT (SELECT count(*) FROM request_log WHERE $WRITE_FILTER), (SELECT count(*) FROM request_log),
                    (SELECT count(*) FROM (SELECT DISTINCT $request FROM request_log)),
                    (SELECT count(*) FROM request_log WHERE $kept),
                    (SELECT count(*) FROM (SELECT DISTINCT $request FROM request_log WHERE $kept)),
                    (SELECT count(*) - (SELECT count(*) FROM (SELECT DISTINCT $request, carried_before FROM ($marked)))
                     FROM request_log WHERE $kept)")
        read -r writes sent distinct kept_sent kept_distinct repeats <<<"$counts"
        [ "$writes" = 0 ] && [ "$sent" -gt 0 ] || continue
        excess=- added=-
        if [ "$line" = "ctrl all show" ]; then
            kept_counts "$folder" >"$folder/all-show.txt"
        fi
        if [[ " $line " == *" show "* && $line != help* ]] && [ -f "$folder/all-show.txt" ]; then
            kept_counts "$folder" >"$folder/case-counts.txt"
            read -r excess added < <(awk -F'\t' 'NR == FNR { key = $0; sub(/^[^\t]*\t/, "", key); all[key] = $1; next }
                { key = $0; sub(/^[^\t]*\t/, "", key)
                  if (key in all) { if ($1 > all[key]) more += $1 - all[key] } else new += $1 }
                END { print more + 0, new + 0 }' "$folder/all-show.txt" "$folder/case-counts.txt")
        fi
        printf 'case %s %.3f %d %d %.3f %s %s %s [%s] %s\n' "$name" "$(echo "$sent $distinct" | awk '{ print $1 / $2 }')" \
            "$sent" "$distinct" "$(echo "$kept_sent $kept_distinct" | awk '{ print $2 ? $1 / $2 : 1 }')" \
            "$repeats" "$excess" "$added" "$input" "$line"
    done <"$folder/cases.txt"
}

in_job_slots "$jobs" measure_topology
cat "$work"/slot*.out >"$work/cases.txt"
awk '
    function what(line) { sub(/^case [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", line); return line }
    { n[$2]++
      if ($7 > 0) again[$2]++
      if ($3 > 1.1) over[$2]++
      if ($6 > 1.1) { keptOver[$2]++; print "kept requests above 1.1: " $2 " " $6 " " what($0) }
      if ($3 > top[$2]) { top[$2] = $3; of[$2] = what($0) }
      if ($6 > keptTop[$2]) { keptTop[$2] = $6; keptOf[$2] = what($0) }
      if ($3 > all) all = $3
      if ($6 > keptAll) keptAll = $6 }
    END {
        for (t in n) {
            printf "%-22s %4d cases that wrote nothing: all requests largest %.2f (%s), %d above 1.1;", t, n[t], top[t], of[t], over[t]
            printf " without what is never kept largest %.2f (%s), %d above 1.1;", keptTop[t], keptOf[t], keptOver[t]
            printf " %d with a kept request sent again with nothing carried to its handle between\n", again[t]
        }
        printf "largest of all: %.2f, without what is never kept %.2f\n", all, keptAll
    }' "$work/cases.txt" | sort
# The show forms against "ctrl all show" of their topology.
awk '
    function what(line) { sub(/^case [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", line); return line }
    $8 != "-" { forms[$2]++
                if ($9 > added[$2]) { added[$2] = $9; addedOf[$2] = what($0) }
                if ($7 > 0 || $8 > 0) { ++bad; ++badOf[$2]
                                        printf "show form reads again: %s %d repeats, %d beyond ctrl all show: %s\n", $2, $7, $8, what($0) } }
    END {
        for (t in forms)
            printf "%-22s %4d show forms: %d read again; most added to ctrl all show %d (%s)\n", t, forms[t], badOf[t],
                   added[t], addedOf[t]
        printf "show forms that read again: %d\n", bad
        exit(bad > 0 ? 1 : 0) }' "$work/cases.txt" | sort

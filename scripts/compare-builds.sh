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
# the outputs of those cases are kept in DIR (default: a scratch folder, removed at exit). Exit
# status 1 when a case differs.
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
for build in "$reference" "$candidate"; do
    [ -f "$build/build.ninja" ] && ninja -C "$build" kdxcli tslimgr_sim kdxsim >/dev/null
done

. scripts/measure-workspace.sh
[ -n "$keep" ] || keep="$work/differences"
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

# The topologies: shipped ones and generated ones, one a controller of more than 256 drives.
topologies=(sim/topologies/*.json tests/e2e/*.json)
scripts/scale-topology.sh 2 64 >"$work/scale-2x64.json"
scripts/scale-topology.sh 1 300 >"$work/scale-1x300.json"
topologies+=("$work/scale-2x64.json" "$work/scale-1x300.json")
[ -z "$only" ] || mapfile -t topologies < <(printf '%s\n' "${topologies[@]}" | grep -e "$only")

# A state copied over the state file: the program leaves its write-ahead log beside the file, which
# the next opening would read as part of the copied state.
copy_state() {  # from to
    rm -f "$2-wal" "$2-shm"
    cp "$1" "$2"
}

# One run of the program. Another program on this machine may hold a semaphore of the same key as
# the slot's single-instance lock for a while: such a run is made again, up to ten times.
run_kdxcli() {  # build state-folder input arguments...
    local build=$1 folder=$2 input=$3 attempt status
    shift 3
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        [ "$attempt" = 1 ] || copy_state "$folder/before.db" "$folder/state.db"
        [ "$attempt" != 1 ] || cp "$folder/state.db" "$folder/before.db"
        status=0
        printf '%b' "$input" | KDXXE_LOCK_FILES_DIR="$folder/" KDXSIM_DB="$folder/state.db" \
            LD_LIBRARY_PATH="$build/sim" "$build/cli/program/kdxcli" "$@" >"$folder/run.out" 2>"$folder/run.err" ||
            status=$?
        grep -q "Another instance of KDX is already running" "$folder/run.out" "$folder/run.err" || break
        sleep 1
    done
    cat "$folder/run.out"
    cat "$folder/run.err" >&2
    return "$status"
}

# The cases of one topology, one a line: "input<TAB>command words" (input for printf %b, "-" for
# none; the words "CONSOLE" run the input as a console session).
cases_of() {
    local topology=$1 folder=$2
    KDXSIM_DB="$folder/state.db" "$reference/sim/kdxsim" load "$topology"
    [ ! -e "$folder/state.db-wal" ] || { echo "$topology: the loaded state is not in one file" >&2; return 1; }
    cp "$folder/state.db" "$folder/loaded.db"
    run_kdxcli "$reference" "$folder" "" ctrl all show config >"$folder/config.txt" 2>&1 </dev/null || true
    copy_state "$folder/loaded.db" "$folder/state.db"
    # Per controller: serial number, then its arrays as "letter/first logical drive/first drive/spare",
    # then its unassigned drives.
    awk '
        function close_array() { if (cur != "") arrays = arrays cur " "; cur = "" }
        function flush() { close_array(); if (sn != "") print sn "|" arrays "|" unassigned; sn = ""; arrays = ""; unassigned = "" }
        /\(sn: / { flush(); s = $0; sub(/.*\(sn: /, "", s); sub(/[ ,)].*/, "", s); sn = s; where = ""; next }
        /^   array [A-Z]+ / { close_array(); cur = $2 "/-/-/-"; where = "array"; next }
        /^   unassigned/ { close_array(); where = "unassigned"; next }
        /^      logicaldrive / { if (where == "array") { split(cur, p, "/"); if (p[2] == "-") cur = p[1] "/" $2 "/" p[3] "/" p[4] } next }
        /^      physicaldrive / {
            if (where == "unassigned") { unassigned = unassigned $2 " "; next }
            if (where != "array") next
            split(cur, p, "/")
            if ($0 ~ /spare\)/) { if (p[4] == "-") cur = p[1] "/" p[2] "/" p[3] "/" $2 }
            else if (p[3] == "-") cur = p[1] "/" p[2] "/" $2 "/" p[4]
            next }
        /^[^ ]/ { close_array(); where = "" }
        END { flush() }' "$folder/config.txt" | sed 's/ |/|/g; s/ $//' \
        >"$folder/controllers.txt"

    local all=(show "show detail" "show config" "show config detail" "show status" "show ssp" "show frob"
               "show config frob" "array all show" "pd all show detail" "ld all show status")
    for form in "${all[@]}"; do printf -- '-\tctrl all %s\n' "$form"; done
    printf -- '-\t%s\n' help "help create" "help modify" "help show spares" "help frob" version rescan \
        "ctrl slot=99 show" "ctrl all frob" "ctrl" "controller all array A show" "ctrl all create type=ld drives=1:1"
    local first=1
    while IFS='|' read -r sn arrays unassigned; do
        local t="ctrl serialnumber=$sn"
        read -r -a free <<<"$unassigned"
        local u1=${free[0]:-9:9:9} u2=${free[1]:-${free[0]:-9:9:9}}
        for form in show "show detail" "show status" "show config" "show config detail" "show ssp" \
            "array all show detail" "ld all show detail" "pd all show" "pd all show detail" "pd all show status" \
            "sep all show detail" "tapedrive all show detail" "pd $u1 show detail" "ld 99 show" "array Z show" help \
            "modify cacheratio=?" "modify rebuildpriority=?" "modify drivewritecache=?" "modify surfacescandelay=?" \
            "modify queuedepth=?" "modify mnpdelay=?" "modify preferredpathmode=?" "modify hostmode=?" \
            "create type=ld raid=?" "create type=ld drives=$u1 raid=?" "create type=ld drives=$u1 stripesize=?" \
            "create type=ld drives=$u1,$u2 size=?" "create type=ld drivetype=?" "autoconfig autoraid=?" \
            "modify rebuildpriority=bogus" "modify frob=1" "create type=ld drives=9:9:9" \
            "create type=ld drives=$u1 raid=99" "modify rebuildpriority=high" "modify expandpriority=low forced" \
            "pd $u1 modify led=on" "pd $u1 modify erasepattern=?" "modify ssp=off" "ld all delete"; do
            printf -- '-\t%s %s\n' "$t" "$form"
        done
        printf -- 'n\\n\t%s %s\n' "$t" "modify drivewritecache=enable" "$t" "autoconfig"
        printf -- 'y\\n\t%s %s\n' "$t" "modify drivewritecache=enable"
        printf -- '-\t%s %s\n' "$t" "create type=ld drives=$u1 raid=0" "$t" "create type=ld drives=$u1,$u2 raid=1 size=100" \
            "$t" "autoconfig forced"
        # The first two arrays of each controller (every kind of array a shipped topology has is
        # among them); one on the generated ones.
        local a_count=0 a_limit=2
        case $topology in "$work"/*) a_limit=1 ;; esac
        for array in $arrays; do
            a_count=$((a_count + 1))
            [ "$a_count" -le "$a_limit" ] || break
            IFS=/ read -r letter ld drive spare <<<"$array"
            local a="$t array $letter"
            for form in show "show detail" "show config" "add drives=?" "add spares=?" "remove drives=?" \
                "modify drives=?" "add spares=$drive" "add spares=9:9:9" "add spares=$u1,9:9:9" "add drives=$drive" \
                "remove drives=9:9:9" "remove spares=$drive" "modify drives=$drive" "add spares=$u1" \
                "add spares=allunassigned" "add drives=$u1" "add drives=$u1 modifyparitygroups=?" "remove spares=all" \
                "modify spares=none" "delete forced" "pd all show" "create type=ld size=?" "create type=ld raid=0" \
                "modify led=on"; do
                printf -- '-\t%s %s\n' "$a" "$form"
            done
            printf -- 'n\\n\t%s %s\n' "$a" "delete" "$a" "add drives=$u1"
            [ "$spare" = "-" ] || printf -- '-\t%s %s\n' "$a" "remove spares=$spare" "$a" "add spares=$spare"
            [ "$ld" = "-" ] && continue
            local l="$t ld $ld"
            for form in "show detail" "show status" "modify raid=?" "modify stripesize=?" "modify size=?" \
                "modify arrayaccelerator=?" "modify chassisslot=?" "modify raid=bogus" "modify size=1" \
                "modify size=max forced" "modify raid=0" "modify stripesize=16" "modify arrayaccelerator=disable" \
                "modify logicaldrivelabel=LAB" "modify number=31" "modify erase" "modify deleteaftererase=?" \
                "modify reenable forced" "modify mask=all forced" "delete forced" "delete frob"; do
                printf -- '-\t%s %s\n' "$l" "$form"
            done
            printf -- 'n\\n\t%s %s\n' "$l" "delete" "$l" "modify size=max"
            printf -- 'y\\n\t%s %s\n' "$l" "delete"
        done
        if [ "$first" = 1 ]; then
            first=0
            local session="ctrl all show\\n$t show config\\n$t create type=ld drives=9:9:9\\n$t show config detail\\n"
            session+="set target $t\\nshow\\nshow target\\nmodify rebuildpriority=bogus\\nmodify rebuildpriority=low\\n"
            session+="show detail\\ncreate type=ld drives=$u1 raid=0\\nshow config\\nclear target\\n$t ld all show\\nexit\\n"
            printf '%s\tCONSOLE\n' "$session"
            session="$t pd all show\\n$t array A add spares=$u1\\n$t array A show config\\n"
            session+="$t array A remove spares=all\\nctrl all show status\\nexit\\n"
            printf '%s\tCONSOLE\n' "$session"
        fi
    done <"$folder/controllers.txt"
}

# One case on one build, into $out.*: output, errors, exit code, the request log (every request in
# order with what it carried, without its sequence and process numbers) and the rest of the state
# afterwards. The state starts as the reference's stand-in loaded the topology.
run_case() {  # build folder out input words...
    local build=$1 folder=$2 out=$3 input=$4
    shift 4
    copy_state "$folder/loaded.db" "$folder/state.db"
    [ "$input" = "-" ] && input=""
    local status=0
    if [ "$1" = CONSOLE ]; then
        run_kdxcli "$build" "$folder" "$input" >"$out.stdout" 2>"$out.stderr" || status=$?
    else
        run_kdxcli "$build" "$folder" "$input" "$@" >"$out.stdout" 2>"$out.stderr" || status=$?
    fi
    echo "$status" >"$out.status"
    # A new logical drive's record (0x51) carries the time it was made, a blink's record the time
    # it started.
    sqlite3 "$folder/state.db" "SELECT call, handle, code, direction, opcode, detail, unit, cdb, length, extra, result,
                                       scsi_status, command_status,
                                       CASE WHEN opcode = 81 THEN '--------' || substr(hex(data), 9) ELSE hex(data) END
                                FROM request_log ORDER BY seq" >"$out.log"
    # An enclosure's revision offset is where the last pass-through read of its revision image
    # left off: bookkeeping of the requests, which the log compares.
    sqlite3 "$folder/state.db" "UPDATE enclosure_state SET revision_offset = NULL" .dump |
        grep -v -e '^INSERT INTO request_log' -e "'request_log'" |
        sed -E "s/('maintenance',X')[0-9a-f]{8}/\1--------/" >"$out.state"
}

# One worker per job slot, each with its own state and lock folder (whose lock keys differ).
compare_topology() {  # slot topology
    local slot=$1
    topology=$2
    local folder="$work/slot$slot" name
    name=$(basename "$topology" .json)
    mkdir -p "$folder"
    cases_of "$topology" "$folder" >"$folder/cases.txt"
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

# The slots' lock keys (as measure-workspace.sh computes them): distinct, and removed at exit
# unless they were there before.
slot_keys=()
for ((slot = 0; slot < jobs; ++slot)); do
    mkdir -p "$work/slot$slot"
    : >"$work/slot$slot/TSLKDX_MUTEX"
    read -r dev ino < <(stat -c '%d %i' "$work/slot$slot/TSLKDX_MUTEX")
    slot_key=$(printf '0x%08x' $(( ((dev & 0xff) << 16) | (ino & 0xffff) )))
    ipcs -s | awk -v k="$slot_key" '$1 == k { found = 1 } END { exit found }' || { echo "lock key $slot_key in use; run again" >&2; exit 2; }
    slot_keys+=("$slot_key")
done
[ -z "$(printf '%s\n' "${slot_keys[@]}" | sort | uniq -d)" ] || { echo "two job slots share a lock key; run again" >&2; exit 2; }
remove_slot_keys() {
    for slot_key in "${slot_keys[@]}"; do ipcrm -S "$slot_key" 2>/dev/null || true; done
    cleanup
}
trap remove_slot_keys EXIT
export -f copy_state cases_of run_case run_kdxcli compare_topology
export reference candidate work keep
printf '%s\n' "${topologies[@]}" | awk -v jobs="$jobs" '{ print (NR - 1) % jobs, $0 }' >"$work/plan.txt"
for ((slot = 0; slot < jobs; ++slot)); do
    awk -v s="$slot" '$1 == s { print $2 }' "$work/plan.txt" | while read -r topology; do
        compare_topology "$slot" "$topology"
    done >"$work/slot$slot.out" &
done
wait
cat "$work"/slot*.out | sort -k1,1 -s | tee "$work/summary.txt"
cat "$keep"/*/left-out.txt 2>/dev/null | sort | uniq -c | sed 's/^ */requests left out: /' || true
total=$(awk '$1 == "topology" { n += $3; d += $5; f += $7 } END { print n, d, f }' "$work/summary.txt")
read -r cases differing fewer <<<"$total"
echo "$cases cases: $differing differ, $fewer send fewer requests and otherwise the same"
[ "$differing" = 0 ]

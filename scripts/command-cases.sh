# Sourced by the scripts that run many command lines on every topology (compare-builds.sh,
# measure-repeated-reads.sh), after measure-workspace.sh: the topologies, the command lines of
# each, and how one of them runs from a freshly loaded state.
#   case_topologies [PATTERN]            sets topologies, those whose path matches PATTERN
#   cases_of BUILD TOPOLOGY FOLDER       prints the cases of a topology, one a line
#   run_case BUILD FOLDER OUT INPUT WORDS...
#                                        runs one case into OUT.stdout .stderr .status .log .state
#   state_of FOLDER                      prints the simulated state without its request log
#   in_job_slots JOBS FUNCTION           runs FUNCTION SLOT TOPOLOGY for every topology, JOBS at
#                                        once, slot N's output into $work/slotN.out

case_topologies() {  # [pattern]
    # The topologies: shipped ones and generated ones, one a controller of more than 256 drives.
    topologies=(sim/topologies/*.json tests/e2e/*.json)
    scripts/scale-topology.sh 2 64 >"$work/scale-2x64.json"
    scripts/scale-topology.sh 1 300 >"$work/scale-1x300.json"
    topologies+=("$work/scale-2x64.json" "$work/scale-1x300.json")
    [ -z "${1:-}" ] || mapfile -t topologies < <(printf '%s\n' "${topologies[@]}" | grep -e "$1")
}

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
cases_of() {  # build topology folder
    local build=$1 topology=$2 folder=$3
    KDXSIM_DB="$folder/state.db" "$build/sim/kdxsim" load "$topology"
    [ ! -e "$folder/state.db-wal" ] || { echo "$topology: the loaded state is not in one file" >&2; return 1; }
    cp "$folder/state.db" "$folder/loaded.db"
    run_kdxcli "$build" "$folder" "" ctrl all show config >"$folder/config.txt" 2>&1 </dev/null || true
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
            "create type=ld drives=$u1,$u2 size=?" "create type=ld drivetype=?" \
            "modify rebuildpriority=bogus" "modify frob=1" "create type=ld drives=9:9:9" \
            "create type=ld drives=$u1 raid=99" "modify rebuildpriority=high" "modify expandpriority=low forced" \
            "pd $u1 modify led=on" "pd $u1 modify erasepattern=?" "modify ssp=off" "ld all delete"; do
            printf -- '-\t%s %s\n' "$t" "$form"
        done
        printf -- 'n\\n\t%s %s\n' "$t" "modify drivewritecache=enable"
        printf -- 'y\\n\t%s %s\n' "$t" "modify drivewritecache=enable"
        printf -- '-\t%s %s\n' "$t" "create type=ld drives=$u1 raid=0" "$t" "create type=ld drives=$u1,$u2 raid=1 size=100"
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
# afterwards. The state starts as cases_of loaded the topology.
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
    state_of "$folder" >"$out.state"
}

# The simulated state of a folder without its request log.
state_of() {  # folder
    # An enclosure's revision offset is where the last pass-through read of its revision image
    # left off: bookkeeping of the requests, which the log compares.
    sqlite3 "$1/state.db" "UPDATE enclosure_state SET revision_offset = NULL" .dump |
        grep -v -e '^INSERT INTO request_log' -e "'request_log'" |
        sed -E "s/('maintenance',X')[0-9a-f]{8}/\1--------/"
}

# One worker per job slot, each with its own state and lock folder (whose lock keys differ). The
# slots' lock keys are computed as measure-workspace.sh does, and removed at exit unless they were
# there before.
in_job_slots() {  # jobs function
    local jobs=$1 function=$2 slot slot_key dev ino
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
    printf '%s\n' "${topologies[@]}" | awk -v jobs="$jobs" '{ print (NR - 1) % jobs, $0 }' >"$work/plan.txt"
    for ((slot = 0; slot < jobs; ++slot)); do
        awk -v s="$slot" '$1 == s { print $2 }' "$work/plan.txt" | while read -r topology; do
            "$function" "$slot" "$topology"
        done >"$work/slot$slot.out" &
    done
    wait
}

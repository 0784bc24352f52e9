#!/usr/bin/env bash
# Usage: scripts/fault-sweep.sh [--sample] [--double] [--from-first-write] [--check] [--jobs N]
#                               [--failures FILE] [--details FILE] [--only COMMAND] [--topology NAME]
#                               [build directory]
#        scripts/fault-sweep.sh --list | --help
# Faults each request of the write commands that scripts/fault-sweep-commands lists, one at a time,
# each command on its simulated topology after its setup lines, and prints per command how the
# faulted runs ended; progress goes to standard error. The build directory (build by default)
# holds kdxcli and kdxsim.
#   --sample            the CI subset: the first command of each family on each topology, its
#                       write requests and the first read after its first write
#   --double            faults again, after the first fault, each run that ended with the
#                       completion line
#   --from-first-write  faults only the requests from the clean run's first write on
#   --check             exits 1 when a run breaks the rules below
#   --jobs N            runs N at once (all the processors by default)
#   --failures FILE     lists the runs that break the rules, one a line
#   --details FILE      adds their output, their writes past the clean run's, the claims of
#                       their completion lines and the lines that reproduce each on a fresh state
#   --only COMMAND      keeps the commands of that name, --topology NAME those of that topology
#   --list              prints each command's name with its topologies
#
# Each command runs once cleanly, then once per request of that clean run with that one request
# faulted by `kdxsim fault`: a refusal (command status 4), a library failure, a reply cut to 4
# bytes, a garbage reply. Every faulted run is judged against the clean one:
# - exit 0 means the requested state: the one the clean run left;
# - exit 1 means an error was printed, and the state is the old one, or another one that a line
#   "Completed before the failure: ..." describes;
# - each claim of such a line (a logical drive created, deleted or changed, a drive added to or
#   removed from an array's spares, a controller, box, array, drive or host mode named as done)
#   holds in the stand-in's state file after the run against the one before it: what it names
#   as made is there and was not, what it names as gone was there and is not, and a target named
#   as changed differs from before or already was as the clean run leaves it. A line that says
#   what was done is not known describes the state only when every claim it makes holds;
# - the writes it carried out (configuration writes the controller accepted, in order, byte for
#   byte but for the fresh signature of a new logical drive) are the first N writes of the clean
#   run, N from 0 to all of them. A write past that prefix was composed from something the clean
#   run never read, so it is a wrong write, unless the run ends with exit 1 in the old state:
#   then it took back what it had made. A command of several targets goes on to the targets after
#   a failed one, so its writes are the clean run's in their order with the failed targets' left
#   out: a write that is not one of those is a wrong write;
#   A storage system's release of its lock comes after the command: an exit 1 whose error says
#   "The command itself completed." means the requested state, the release's error aside;
# - it leaves the instance lock free and each storage system's lock as it found it or released
#   (unless it says the lock may still be held by this host), prints no sanitizer report and does
#   not hang.
# The clean run must change the state and, made twice, repeat itself exactly, and a read-only
# command must leave each topology's state signature alone, or the sweep stops: its judgement
# would mean nothing.
# A controller that fails once often fails again. With --double, each faulted run that ends with
# the completion line is run again with a second fault on each of the requests that came after
# its first one (the read back that line is built from, and what follows it): refused, and a read
# also answered with garbage. Those runs are judged by the same rules; their line must say what
# was done, or that it is not known, wherever the state changed.
# The sample faults only a command's write requests (refused; of the same opcode the first two,
# since a stop at a later one repeats the stop at the second) and the first read after its first
# write (garbage reply), after one clean run. The full sweep faults every request the clean run
# sent with all four. With --double, the sample takes of each command one run that ended with the
# completion line, and its second fault is a refusal of the first request of each opcode after the
# first fault. --from-first-write leaves out the requests before the first write, whose fault
# stops the command before anything is done; with --double it is the shorter way to the second
# faults of every command.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sample=false
double=false
fromFirstWrite=false
check=false
jobs=$(nproc)
failures=/dev/null
details=/dev/null
only=
topology=
list=false
# The header without its marks: its usage and options, then (with --help) the rules.
usage() { sed -n '2,/^#$/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
rules() { sed -n '/^#$/,/^set -euo/p' "$0" | sed '1d; $d; s/^# \{0,1\}//'; }
refuse() { echo "fault-sweep: $1" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case $1 in
        --sample) sample=true ;;
        --double) double=true ;;
        --from-first-write) fromFirstWrite=true ;;
        --check) check=true ;;
        --jobs|--failures|--details|--only|--topology)
            [ $# -gt 1 ] || { usage >&2; refuse "$1 needs a value"; }
            case $1 in
                --jobs) jobs=$2 ;;
                --failures) failures=$2 ;;
                --details) details=$2 ;;
                --only) only=$2 ;;
                --topology) topology=$2 ;;
            esac
            shift ;;
        --list) list=true ;;
        -h|--help) usage; echo; rules; exit 0 ;;
        -*) usage >&2; refuse "unknown option $1" ;;
        *) break ;;
    esac
    shift
done
[ $# -le 1 ] || { usage >&2; refuse "one build directory at most, not: $*"; }
[[ $jobs =~ ^[1-9][0-9]*$ ]] || refuse "--jobs takes a number of runs at once, not '$jobs'"
# The commands the options keep: topology, family, name, setup and line, trimmed.
trim() { sed 's/^[[:space:]]*//; s/[[:space:]]*$//'; }
commands() {
    grep -v -e '^#' -e '^[[:space:]]*$' scripts/fault-sweep-commands |
        awk -F '|' -v sample="$1" -v only="$2" -v topology="$3" '
            function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
            { for (i = 1; i <= 5; i++) f[i] = trim($i) }
            topology != "" && f[1] != topology { next }
            only != "" && f[3] != only { next }
            sample == "true" && seen[f[1], f[2]]++ { next }
            { printf "%s|%s|%s|%s|%s\n", f[1], f[2], f[3], f[4], f[5] }'
}
# Each command name with the topologies it runs on, in the file's order.
names() {
    commands false "" "" | awk -F '|' '
        !($3 in on) { order[++n] = $3; on[$3] = $1; next }
        { on[$3] = on[$3] ", " $1 }
        END { for (i = 1; i <= n; i++) printf "%-34s %s\n", order[i], on[order[i]] }'
}
if $list; then
    names
    exit 0
fi
[ -d "${1:-build}" ] ||
    refuse "'${1:-build}' is no build directory: there is no such directory (a relative one is taken from $root)"
build=$(cd "${1:-build}" && pwd)
export KDX_CLI="$build/cli/program/kdxcli" KDX_SIM="$build/sim/kdxsim" LD_LIBRARY_PATH="$build/sim"
[ -x "$KDX_CLI" ] && [ -x "$KDX_SIM" ] ||
    refuse "$build holds no built kdxcli and kdxsim (cli/program/kdxcli, sim/kdxsim): build them there first"
command -v sqlite3 >/dev/null || refuse "needs the sqlite3 program (scripts/install-deps.sh)"
# Reads a state file: its signature query, and whether the claims of a completion line hold. The
# interpreter is named by its own path: a version manager's wrapper would cost more than the check.
# It runs without the site packages (-S): the reader needs the standard library alone, and their
# start-up files cost it a third of its run.
PYTHON=$(python3 -c 'import sqlite3, sys; print(sys.executable)' 2>/dev/null) && "$PYTHON" -S -c 'import sqlite3' ||
    refuse "needs python3 with its sqlite3 module (scripts/install-deps.sh)"
export PYTHON STATE_READER="$root/scripts/fault-sweep-state.py"
# The programs as a reproduction names them: from the repository root when the build is in it.
shown=${build#"$root"/}
export SHOWN_CLI="$shown/cli/program/kdxcli" SHOWN_SIM="$shown/sim/kdxsim"
shown_library="$shown/sim"
[ "$shown" = "$build" ] || shown_library="\$PWD/$shown/sim"

# name|the topology file, or the command that writes it
topologies=(
    "config|sim/topologies/config.json"
    "default|sim/topologies/default.json"
    "variety|sim/topologies/variety.json"
    "storage-system|sim/topologies/storage-system.json"
    "erase|sim/topologies/erase.json"
    "shrink|tests/e2e/shrink.json"
    "scale-2x16|scripts/scale-topology.sh 2 16"
)
# label|kdxsim fault settings
faults=(
    "refusal|command=4"
    "library failure|status=0x80000001"
    "4-byte reply|reply=short length=4"
    "garbage reply|reply=garbage"
)
# What a command that stops part-way prints about what it had done (the rest of it may wrap).
# A command of several targets names the targets it did after its last error in a line of its own.
export COMPLETED_LINE='Completed (before|after) the failure: [^ ]'
# What the error of a failed release of a storage system's lock says after a command that had
# completed, and about the lock it may leave.
export RELEASE_AFTER_COMPLETION='The command itself completed\.'
export LOCK_MAY_BE_HELD='The lock may still be held by this host;'
# What a configuration write is; accepted, it is one of the run's writes.
. scripts/write-requests.sh

# Thousands of state copies: on a memory file system when there is one.
scratch=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
work=$(mktemp -d "$scratch/kdx-fault-sweep-XXXXXX")
export WORK=$work DOUBLE=$double
monitor=
trap '[ -z "$monitor" ] || kill "$monitor" 2>/dev/null; rm -rf "$work"' EXIT
started=$SECONDS

# Progress on standard error: on a terminal one line written over, elsewhere a line of its own.
progress_line() {
    local elapsed=$((SECONDS - started))
    if [ -t 2 ]; then
        printf '\r\033[Kfault-sweep: %s, %d min %02d s' "$1" $((elapsed / 60)) $((elapsed % 60)) >&2
    else
        printf 'fault-sweep: %s, %d min %02d s\n' "$1" $((elapsed / 60)) $((elapsed % 60)) >&2
    fi
}
# While the runs of a stage go on: how many of them have ended, and the command and topology of the
# last one; each second on a terminal, elsewhere each half minute. Stopped by the caller.
watch_runs() {
    local results=$1 total=$2 every=30 ticks=0 topology name rest
    [ -t 2 ] && every=1
    while sleep 1; do
        ((++ticks % every == 0)) || continue
        topology= name=
        IFS=$'\t' read -r topology name rest < <(tail -n 1 "$results")
        progress_line "$(wc -l <"$results") of $total runs${name:+, at $topology: $name}"
    done
}
# Runs the jobs of a stage, each of the given number of lines, with the progress shown.
run_stage() {
    local jobs_file=$1 lines=$2 results=$3 total
    total=$(($(wc -l <"$jobs_file") / lines))
    : >"$results"
    watch_runs "$results" "$total" &
    monitor=$!
    xargs -r -d '\n' -n "$lines" -P "$jobs" bash -c 'fault_one "$@"' _ <"$jobs_file" >"$results"
    kill "$monitor" 2>/dev/null || true
    wait "$monitor" 2>/dev/null || true
    monitor=
    progress_line "$total of $total runs"
    [ -t 2 ] && echo >&2
    return 0
}

# The instance lock is a semaphore set keyed by its lock file (ftok with id 0). Each run gets a
# lock file whose key no set on the machine has yet, and the set its run made is removed after.
# Each run forks as few programs as it can: on a busy machine they cost more than the run.
# set_of_key KEY leaves the set's id in "found", empty when there is none.
set_of_key() {
    local key id rest
    found=
    while read -r key id rest; do
        if [ "$key" = "$1" ]; then found=$id; return; fi
    done </proc/sysvipc/sem
}
export -f set_of_key

# One run of a command line on the state.db of a prefix (a folder with its "/", or the start of
# file names), which is also its lock folder.
# Leaves rc, out, err, and "held" when the run left the lock taken.
run_on() {
    local dir=$1 line=$2 key found attempt dev ino semnum value rest
    for ((attempt = 0; attempt < 20; attempt++)); do
        : >"${dir}TSLKDX_MUTEX"
        read -r dev ino < <(stat -c '%d %i' "${dir}TSLKDX_MUTEX")
        key=$(( ((dev & 0xff) << 16) | (ino & 0xffff) ))
        set_of_key "$key"
        [ -z "$found" ] && break
        mv "${dir}TSLKDX_MUTEX" "${dir}taken.$attempt"
    done
    # shellcheck disable=SC2086
    KDXXE_LOCK_FILES_DIR="$dir" KDXSIM_DB="${dir}state.db" timeout 120 "$KDX_CLI" $line \
        </dev/null >"${dir}out" 2>"${dir}err" && echo 0 >"${dir}rc" || echo $? >"${dir}rc"
    set_of_key "$key"
    if [ -n "$found" ]; then
        while read -r semnum value rest; do
            [ "$semnum" = 0 ] && [ "$value" != 0 ] && : >"${dir}held"
        done < <(ipcs -s -i "$found")
        ipcrm -s "$found" 2>/dev/null || true
    fi
}
export -f run_on

# Leaves at a prefix, from its state.db: faults_left (uses of faults not taken), state (the
# configuration), signature (its checksum), locks (each storage system's lock holder, in one
# line) and writes (one a line).
# Left out: the signature a new logical drive's record starts with, made afresh on every run; the
# elapsed part of the lights blinking already, which the clock moves; and the access key an
# access-list write presents, which it presents again without a key when the key is refused.
inspect() {
    local dir=$1
    sqlite3 "${dir}state.db" ".output '${dir}faults_left'" "SELECT ifnull(sum(remaining), 0) FROM faults;" \
        ".output '${dir}state'" ".read '$WORK/signature.sql'" \
        ".output '${dir}locks'" "SELECT ifnull(group_concat(lock_holder, ' '), '') FROM storage_systems;" \
        ".output '${dir}writes'" \
        "SELECT call || ' ' || direction || ' ' || (opcode & 255) || ' ' || unit || ' ' || detail || ' ' || cdb || ' '"`
        `" || CASE WHEN call = 'scsi' AND (opcode & 255) = 135 THEN substr(hex(data), 1, 8) || substr(hex(data), 25)"`
        `" WHEN call <> 'bmic' THEN hex(data) WHEN opcode = 81 THEN substr(hex(data), 9)"`
        `" WHEN opcode = 22 THEN substr(hex(data), 1, 8) || substr(hex(data), 17) ELSE hex(data) END"`
        `" FROM request_log WHERE $WRITE_FILTER AND result = 0 AND scsi_status = 0 AND command_status = 0"`
        `" ORDER BY seq;"
    md5sum <"${dir}state" >"${dir}signature"
}
export -f inspect

# The writes of the first file that are not, in order, the start of the second (with a third
# argument "gaps": that are not, in order, among the second's): their count, then the writes.
# With gaps, a write of the locating lights (bmic 0x16) may also light fewer devices than the
# clean run's write there: its map carries every light the controller has on, and the targets
# that failed before it left theirs off. In the same way a write of the cache settings (bmic
# 0xC0) may turn off the accelerator of fewer logical drives: its disabled maps (bytes 0 to 3, and
# the extended map at the offset in bytes 9 and 10, a bit for each logical drive the controller
# may have) carry every logical drive, and the cache as a whole (byte 8) stays on while one does.
writes_past_prefix() {
    awk -v gaps="${3:-}" 'NR == FNR { clean[FNR] = $0; n = FNR; next }
         function fewerLights(write, clean, i, a, b) {
             if (write !~ /^bmic 2 22 / || clean !~ /^bmic 2 22 / || length(write) != length(clean)) return 0
             for (i = 1; i < length(write); i += 2) {
                 a = substr(write, i, 2); b = substr(clean, i, 2)
                 if (a != b && a != "00") return 0
             }
             return 1
         }
         function byteAt(hex, i, digits) {
             digits = "0123456789ABCDEF"
             return (index(digits, substr(hex, 2 * i + 1, 1)) - 1) * 16 + index(digits, substr(hex, 2 * i + 2, 1)) - 1
         }
         function fewerDisabled(write, clean, w, c, nw, nc, data, base, extended, drives, i, a, b, bit, fewer, on) {
             if (write !~ /^bmic 2 192 / || clean !~ /^bmic 2 192 / || length(write) != length(clean)) return 0
             nw = split(write, w, " "); nc = split(clean, c, " ")
             data = w[nw]; base = c[nc]
             if (substr(write, 1, length(write) - length(data)) != substr(clean, 1, length(clean) - length(base)))
                 return 0
             extended = byteAt(base, 9) + 256 * byteAt(base, 10)
             drives = byteAt(base, 20) + 256 * byteAt(base, 21)
             for (i = 0; i < length(base) / 2; i++) {
                 a = byteAt(data, i); b = byteAt(base, i)
                 if (a == b) continue
                 if (i == 8 && a == 0 && b == 1) { on = 1; continue }
                 if (i >= 4 && (extended == 0 || i < extended || i >= extended + int((drives + 7) / 8))) return 0
                 for (bit = 1; bit < 256; bit *= 2) if (int(a / bit) % 2 && !(int(b / bit) % 2)) return 0
                 fewer = 1
             }
             return fewer || !on
         }
         gaps != "" && !broken {
             while (at < n) if (clean[++at] == $0 || fewerLights($0, clean[at]) || fewerDisabled($0, clean[at])) next
         }
         gaps == "" && !broken && FNR <= n && $0 == clean[FNR] { next }
         { broken = 1; past[++count] = $0 }
         END { print count + 0; for (i = 1; i <= count; i++) print past[i] }' "$2" "$1"
}
export -f writes_past_prefix

# The requests of a run, one a line: log position, fault kind, opcode, direction, whether it is a
# configuration write, and how many earlier requests share its kind and opcode.
requests_of() {
    sqlite3 -separator ' ' "$1" \
        "SELECT seq, CASE call WHEN 'bmic' THEN 'bmic' ELSE 'scsi' END, opcode & 255, direction, $WRITE_FILTER"`
        `" FROM request_log WHERE call IN ('bmic', 'scsi', 'passthru') ORDER BY seq" |
        awk '{ print $1, $2, $3, $4, $5, seen[$2 " " $3]++ }'
}
export -f requests_of

# One faulted run of the command whose folder is given: the request is the `skip + 1`th of its
# kind and opcode; with six more arguments, a second fault on the `skip2 + 1`th request of the
# second kind and opcode. Prints one line: topology, command, request index, request, fault,
# outcome, writes past the clean run's prefix, the claims of its completion lines that hold and
# those that are false, and the first error line. A single fault whose run
# ends with the completion line leaves, for --double, the requests after it and what the run
# ended with.
fault_one() {
    local base=$1 index=$2 kind=$3 opcode=$4 skip=$5 what=$6 fault=$7
    local index2=${8:-} kind2=${9:-} opcode2=${10:-} skip2=${11:-} what2=${12:-} fault2=${13:-}
    local dir settings=${fault#*|} label=${fault%%|*} topology name line passed
    read -r topology <"$base/topology"
    read -r name <"$base/name"
    read -r line <"$base/line"
    dir="$WORK/run.$$."
    cp "$base/seed.db" "${dir}state.db"
    # Faults are used oldest first: the earlier requests of the same opcode take a fault that
    # changes nothing (a reply cut to more than it holds). All of a run's faults go in one call.
    local -a given=()
    [ "$skip" -gt 0 ] && given+=("then" "$kind" "$opcode" "$skip" reply=short length=0xFFFFFFFF)
    # shellcheck disable=SC2206
    given+=("then" "$kind" "$opcode" 1 $settings)
    if [ -n "$index2" ]; then
        # The second request's earlier twins after the first fault pass, the first fault's own
        # among them when the two share kind and opcode.
        passed=$skip2
        [ "$kind2 $opcode2" = "$kind $opcode" ] && passed=$((skip2 - skip - 1))
        [ "$passed" -gt 0 ] && given+=("then" "$kind2" "$opcode2" "$passed" reply=short length=0xFFFFFFFF)
        # shellcheck disable=SC2206
        given+=("then" "$kind2" "$opcode2" 1 ${fault2#*|})
        index="$index+$index2"
        what="$what, then $what2"
        label="$label, then ${fault2%%|*}"
    fi
    KDXSIM_DB="${dir}state.db" "$KDX_SIM" fault "${given[@]:1}"
    run_on "$dir" "$line"
    inspect "$dir"
    local rc left state old new said='' foreign past gaps outcome output text locks found box leftHeld=''
    local completed='' claims='' claimsHold=true
    read -r rc <"${dir}rc"
    read -r left <"${dir}faults_left"
    read -r state _ <"${dir}signature"
    read -r old _ <"$base/old"
    read -r new _ <"$base/new"
    # Each storage system's lock as the seed had it, or released.
    read -ra locks <"$base/locks"
    read -ra found <"${dir}locks"
    for box in "${!found[@]}"; do
        [ "${found[$box]}" = none ] || [ "${found[$box]}" = "${locks[$box]:-}" ] ||
            { [ "${found[$box]}" = this ] && grep -q "$LOCK_MAY_BE_HELD" "${dir}out" "${dir}err"; } || leftHeld=yes
    done
    for output in "${dir}out" "${dir}err"; do
        while [ -z "$said" ] && IFS= read -r text; do
            [[ $text == "Error: "* ]] && said=$text
        done <"$output"
    done
    # What the completion lines claim, held against the state before the run and after it.
    if grep -qE "$COMPLETED_LINE" "${dir}out" "${dir}err"; then
        completed=yes
        claims=$("$PYTHON" -S "$STATE_READER" claims --before "$base/seed.db" --after "${dir}state.db" \
            --requested "$base/clean/state.db" --command "$line" "${dir}out" "${dir}err" 2>&1) || claimsHold=false
    fi
    gaps=
    [ "$(<"$base/family")" = "several targets" ] && gaps=gaps
    past=$(writes_past_prefix "${dir}writes" "$base/clean/writes" $gaps)
    foreign=${past%%$'\n'*}
    if [ "$left" -ne 0 ]; then
        outcome="FAULT NOT REACHED"
    elif [ -s "${dir}err" ] && grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "${dir}err"; then
        outcome="SANITIZER REPORT"
    elif [ "$rc" -eq 124 ]; then
        outcome="HANG"
    elif [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
        outcome="CRASH (exit $rc)"
    elif [ -e "${dir}held" ]; then
        outcome="LOCK LEFT HELD"
    elif [ -n "$leftHeld" ]; then
        outcome="BOX LOCK LEFT HELD"
    elif ! $claimsHold; then
        outcome="FALSE CLAIM"
    elif [ "$rc" -eq 0 ]; then
        [ "$state" = "$new" ] && outcome="absorbed, full state" || outcome="FALSE SUCCESS"
    elif [ -z "$said" ]; then
        outcome="EXIT 1 WITHOUT ERROR"
    elif grep -qE "$RELEASE_AFTER_COMPLETION" "${dir}out" "${dir}err"; then
        [ "$state" = "$new" ] && outcome="made, release failed" || outcome="COMPLETION CLAIMED, NOT MADE"
    elif [ "$state" = "$old" ]; then
        outcome="clean refusal"
        foreign=0  # whatever it wrote, it took back
    elif [ -n "$completed" ]; then
        if [[ $'\n'$claims$'\n' == *$'\n'"not known"$'\n'* ]]; then
            outcome="not known, reported"
        elif [ "$state" = "$new" ]; then
            outcome="done, reported"
        else
            outcome="half-made, reported"
        fi
    elif [ "$state" = "$new" ]; then
        outcome="DONE, REPORTED FAILED"
    else
        outcome="HALF-MADE, UNREPORTED"
    fi
    local held=0 false=0
    while IFS= read -r text; do
        case $text in
            "true: "*) held=$((held + 1)) ;;
            "FALSE CLAIM "*) false=$((false + 1)) ;;
        esac
    done <<<"$claims"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$topology" "$name" "$index" "$what" "$label" "$outcome" \
        "$foreign" "$held" "$false" "$said"
    if [[ $outcome =~ ^[A-Z] ]] || [ "$foreign" -ne 0 ]; then
        { echo "=== $topology: $name, request $index ($what), $label: $outcome, $foreign writes past the clean run's"
          echo "--- reproduce:"
          cat "$base/reproduce"
          [ "$skip" -gt 0 ] && echo "$SHOWN_SIM fault $kind $opcode $skip reply=short length=0xFFFFFFFF"
          echo "$SHOWN_SIM fault $kind $opcode 1 $settings"
          if [ -n "$index2" ]; then
              [ "$passed" -gt 0 ] && echo "$SHOWN_SIM fault $kind2 $opcode2 $passed reply=short length=0xFFFFFFFF"
              echo "$SHOWN_SIM fault $kind2 $opcode2 1 ${fault2#*|}"
          fi
          echo "$(<"$base/command") </dev/null; echo \"exit \$?\""
          echo "--- output:"
          cat "${dir}out" "${dir}err"
          [ -z "$claims" ] || printf -- '--- claims of the completion lines:\n%s\n' "$claims"
          if [ "$foreign" -ne 0 ]; then
              # Trailing zero bytes are cut; after the writes past the prefix, the clean run's
              # writes from the same place.
              printf '%s\n' "$past" | sed '1d; s/\(00\)*$/ (zeros)/; s/^/write past the clean run'"'"'s: /'
              sed -n "$(($(wc -l <"${dir}writes") - foreign + 1)),\$p" "$base/clean/writes" |
                  sed 's/\(00\)*$/ (zeros)/; s/^/the clean run'"'"'s write there: /'
          fi; } >"$WORK/details.$$.${base##*/}.$index.${label//[ ,]/-}"
    fi
    if $DOUBLE && [ -z "$index2" ] && [ "$rc" -eq 1 ] && [ -n "$completed" ]; then
        local next="$WORK/next.${base##*/}.$index.${label// /-}"
        printf '%s\n' "$base" "$index" "$kind" "$opcode" "$skip" "$what" "$fault" >"$next.first"
        requests_of "${dir}state.db" | awk -v after="$index" '$1 > after' >"$next.requests"
        # Runs that ended alike (output, state, and the requests after the fault with their
        # answers) would be faulted again alike: the second stage takes one of them.
        { cat "${dir}out" "${dir}err" "${dir}state"
          sqlite3 "${dir}state.db" "SELECT call, direction, opcode, detail, unit, cdb, result, scsi_status,"`
              `" command_status FROM request_log WHERE seq > $index ORDER BY seq"; } | md5sum >"$next.ending"
    fi
    rm -f "$dir"*
}
export -f fault_one

# Runs a command line on a copy of a seed in a new folder (given with its "/"); stops the sweep
# if it fails.
clean_run() {
    mkdir -p "$3"
    cp "$1" "${3}state.db"
    run_on "$3" "$2"
    inspect "$3"
    if [ "$(cat "${3}rc")" -ne 0 ] || [ -e "${3}held" ]; then
        echo "fault-sweep: the clean run of '$2' failed:" >&2
        cat "${3}out" "${3}err" >&2
        exit 2
    fi
}

# The words of a line as a shell reads them back: the run splits a line at blanks, quotes and all.
shell_words() {
    local word
    # shellcheck disable=SC2086
    for word in $1; do printf ' %q' "$word"; done
}

# Loads a topology into a new state file; prints the shell lines that do the same in the folder $d.
load_topology() {
    local source=$1 state=$2
    if [[ $source == *.json ]]; then
        KDXSIM_DB="$state" "$KDX_SIM" load "$source" >/dev/null
        echo "$SHOWN_SIM load $source >/dev/null"
    else
        # shellcheck disable=SC2086
        $source >"$state.json"
        KDXSIM_DB="$state" "$KDX_SIM" load "$state.json" >/dev/null
        echo "$source >\"\$d/topology.json\""
        echo "$SHOWN_SIM load \"\$d/topology.json\" >/dev/null"
    fi
}

selected="$work/selected"
commands "$sample" "$only" "$topology" >"$selected"
if [ ! -s "$selected" ]; then
    echo "fault-sweep: no command of scripts/fault-sweep-commands is${only:+ named '$only'}"`
        `"${topology:+ on topology '$topology'}; the names and their topologies:" >&2
    names >&2
    exit 2
fi

# Runs the function given once per line of the file given, the line its one argument, --jobs of
# them at once; fails when one of them failed (each says why on standard error).
each_at_once() {
    local run=$1 entry running=0 failed=0
    while IFS= read -r entry; do
        if [ "$running" -ge "$jobs" ]; then
            wait -n || failed=1
            running=$((running - 1))
        fi
        "$run" "$entry" </dev/null &
        running=$((running + 1))
    done <"$2"
    while [ "$running" -gt 0 ]; do
        wait -n || failed=1
        running=$((running - 1))
    done
    return "$failed"
}

# Each topology the commands name, loaded once, and proved: a read-only command changes nothing.
declare -A sources
for entry in "${topologies[@]}"; do sources[${entry%%|*}]=${entry#*|}; done
cut -d '|' -f1 "$selected" | sort -u >"$work/topologies"
while read -r name; do
    [ -n "${sources[$name]:-}" ] || { echo "fault-sweep: unknown topology '$name'" >&2; exit 2; }
done <"$work/topologies"
load_one() {
    progress_line "loading topology $1"
    mkdir -p "$work/topology.$1"
    load_topology "${sources[$1]}" "$work/topology.$1/seed.db" >"$work/topology.$1/load"
}
prove_one() {
    cp "$work/topology.$1/seed.db" "$work/topology.$1/state.db"
    inspect "$work/topology.$1/"
    clean_run "$work/topology.$1/seed.db" "ctrl all show config detail" "$work/topology.$1/read-only/"
    if ! cmp -s "$work/topology.$1/state" "$work/topology.$1/read-only/state"; then
        echo "fault-sweep: on $1 a read-only command changes the state signature; leave out what reads move:" >&2
        diff "$work/topology.$1/state" "$work/topology.$1/read-only/state" | head -20 >&2
        exit 2
    fi
}
each_at_once load_one "$work/topologies" || exit 2
# The configuration a state holds, one query per table, written once.
read -r first <"$work/topologies"
"$PYTHON" -S "$STATE_READER" signature-query "$work/topology.$first/seed.db" >"$work/signature.sql"
each_at_once prove_one "$work/topologies" || exit 2

# Each command's folder: its seed (the topology after the setup lines, with an empty request
# log), the old and new signatures, two clean runs, the lines that reproduce a faulted run, and
# its faulted runs to make.
commandCount=$(wc -l <"$selected")
prepare_one() {
    local number topo family name setup line base seed steps step kept index kind opcode skip what fault
    IFS='|' read -r number topo family name setup line <<<"$1"
    progress_line "clean runs of command $number of $commandCount, $topo: $name"
    base="$work/command.$number"
    mkdir -p "$base"
    : >"$base/jobs"
    echo "$topo" >"$base/topology"
    echo "$family" >"$base/family"
    echo "$name" >"$base/name"
    echo "$line" >"$base/line"
    seed="$work/topology.$topo/seed.db"
    { echo "# from the repository root"
      echo "d=\$(mktemp -d \"$scratch/kdx-reproduce-XXXXXX\") && : >\"\$d/TSLKDX_MUTEX\""
      echo "export LD_LIBRARY_PATH=\"$shown_library\" KDXSIM_DB=\"\$d/state.db\" KDXXE_LOCK_FILES_DIR=\"\$d/\""
      cat "$work/topology.$topo/load"; } >"$base/reproduce"
    if [ -n "$setup" ]; then
        cp "$seed" "$base/setup.db"
        IFS=';' read -ra steps <<<"$setup"
        for step in "${steps[@]}"; do
            step=$(trim <<<"$step")
            if [[ $step == kdxsim\ * ]]; then
                # shellcheck disable=SC2086
                KDXSIM_DB="$base/setup.db" "$KDX_SIM" ${step#kdxsim } >/dev/null
                echo "$SHOWN_SIM$(shell_words "${step#kdxsim }") >/dev/null" >>"$base/reproduce"
            else
                clean_run "$base/setup.db" "$step" "$base/setup/"
                mv "$base/setup/state.db" "$base/setup.db"
                echo "$SHOWN_CLI$(shell_words "$step") </dev/null >/dev/null" >>"$base/reproduce"
            fi
        done
        sqlite3 "$base/setup.db" "DELETE FROM request_log; DELETE FROM faults;"
        seed="$base/setup.db"
    fi
    echo "$SHOWN_CLI$(shell_words "$line")" >"$base/command"
    cp "$seed" "$base/seed.db"
    cp "$seed" "$base/state.db"
    inspect "$base/"
    cp "$base/signature" "$base/old"
    clean_run "$base/seed.db" "$line" "$base/clean/"
    if ! $sample; then
        clean_run "$base/seed.db" "$line" "$base/again/"
        if ! cmp -s "$base/clean/state" "$base/again/state" || ! cmp -s "$base/clean/writes" "$base/again/writes"; then
            echo "fault-sweep: two clean runs of '$line' on $topo differ; a faulted run cannot be judged against them" >&2
            exit 2
        fi
    fi
    if cmp -s "$base/state" "$base/clean/state"; then
        echo "fault-sweep: the clean run of '$line' on $topo changes nothing; its sweep would prove nothing" >&2
        exit 2
    fi
    cp "$base/clean/signature" "$base/new"
    # Every request a fault can reach.
    requests_of "$base/clean/state.db" >"$base/requests"
    awk -v sample="$sample" -v fromFirstWrite="$fromFirstWrite" '
        { skip = $6
          what = sprintf("%s 0x%02X %s %d", $2, $3, $5 ? "write" : ($4 == 1 || $4 == 81 ? "read" : "other"), skip + 1) }
        $5 { firstWrite = 1; nth = ++writes[$2 " " $3] }
        fromFirstWrite == "true" && !firstWrite { next }
        sample == "false" || ($5 && nth <= 2) || (!$5 && firstWrite && ($4 == 1 || $4 == 81) && !readTaken++) {
            print $1, $2, sprintf("0x%02X", $3), skip, what }' \
        "$base/requests" | while read -r index kind opcode skip what; do
        for fault in "${faults[@]}"; do
            # The stand-in carries out a write whatever a reply fault makes of its answer, and a
            # write's answer carries no data: the sample leaves out these repeats of the clean run,
            # and takes one kind of failed command for a write, one kind of failed read for a read.
            if $sample; then
                kept=garbage
                [[ $what == *" write "* ]] && kept=refusal
                [[ $fault == "$kept"* ]] || continue
            fi
            printf '%s\n' "$base" "$index" "$kind" "$opcode" "$skip" "$what" "$fault" >>"$base/jobs"
        done
    done
}
awk '{ print NR "|" $0 }' "$selected" >"$work/numbered"
each_at_once prepare_one "$work/numbered" || exit 2
jobfile="$work/jobs"
for ((number = 1; number <= commandCount; number++)); do cat "$work/command.$number/jobs"; done >"$jobfile"

results="$work/results"
run_stage "$jobfile" 7 "$results"

# The second faults: for each way a faulted run ended with the completion line, taken once per
# command, each request after the first fault (the sample: of one such run per command, the first
# of each opcode, refused).
results2="$work/results.double"
: >"$results2"
if $double; then
    jobfile2="$work/jobs.double"
    : >"$jobfile2"
    declare -A endings
    for first in "$work"/next.*.first; do
        [ -e "$first" ] || continue
        stem=${first%.first}
        mapfile -t firstFault <"$first"
        read -r ending _ <"$stem.ending"
        taken="${firstFault[0]}"
        $sample || taken+=" $ending"
        [ -n "${endings[$taken]:-}" ] && continue
        endings[$taken]=1
        awk -v sample="$sample" '
            sample == "false" || !seen[$2 " " $3]++ {
                print $1, $2, sprintf("0x%02X", $3), $6,
                      sprintf("%s 0x%02X %s %d", $2, $3, $5 ? "write" : ($4 == 1 || $4 == 81 ? "read" : "other"), $6 + 1) }' \
            "$stem.requests" | while read -r index2 kind2 opcode2 skip2 what2; do
            for fault in "refusal|command=4" "garbage reply|reply=garbage"; do
                $sample && [[ $fault != refusal* ]] && continue
                printf '%s\n' "${firstFault[@]}" "$index2" "$kind2" "$opcode2" "$skip2" "$what2" "$fault" >>"$jobfile2"
            done
        done
    done
    run_stage "$jobfile2" 13 "$results2"
fi
cat /dev/null "$work"/details.* >"$details" 2>/dev/null || true

outcomes=("absorbed, full state" "clean refusal" "half-made, reported" "done, reported" "not known, reported"
          "made, release failed" "FALSE SUCCESS" "FALSE CLAIM"
          "HALF-MADE, UNREPORTED" "DONE, REPORTED FAILED" "COMPLETION CLAIMED, NOT MADE" "EXIT 1 WITHOUT ERROR"
          "CRASH" "SANITIZER REPORT" "HANG" "LOCK LEFT HELD" "BOX LOCK LEFT HELD" "FAULT NOT REACHED")
# The table of how the runs of a results file ended, per command and in all.
summarize() {
    awk -F '\t' -v list="$(printf '%s\n' "${outcomes[@]}")" -v order="$(cut -d '|' -f1,3 --output-delimiter=': ' "$selected")" '
        BEGIN { n = split(list, wanted, "\n"); m = split(order, names, "\n") }
        { row = $1 ": " $2; sub(/ \(.*/, "", $6); got[row, $6]++; got["all", $6]++; runs[row]++; runs["all"]++
          if ($7 > 0) { wrong[row]++; wrong["all"]++ }
          if ($6 ~ /^[A-Z]/ || $7 > 0) { bad[row]++; bad["all"]++ }
          if (length(row) > width) width = length(row) }
        function line(name) {
            printf "%-*s | %5d", width, name, runs[name]
            for (i = 1; i <= n; i++) if (used[i]) printf " | %*d", length(wanted[i]), got[name, wanted[i]]
            printf " | %11d | %6d\n", wrong[name], bad[name]
        }
        END {
            if (width < 3) width = 3
            for (i = 1; i <= n; i++) used[i] = i <= 3 || got["all", wanted[i]] > 0
            printf "%-*s | %5s", width, "command", "runs"
            for (i = 1; i <= n; i++) if (used[i]) printf " | %s", wanted[i]
            printf " | wrong write | broken\n"
            for (j = 1; j <= m; j++) if (runs[names[j]]) line(names[j])
            line("all")
        }' "$1"
}
summarize "$results"
if $double; then
    echo
    echo "With a second fault after the first, in runs that ended with the completion line:"
    summarize "$results2"
fi
broken=$(awk -F '\t' '$6 ~ /^[A-Z]/ || $7 > 0' "$results" "$results2" | sort -t $'\t' -k1,1 -k2,2 -k3,3n)
printf '%s\n' "$broken" | sed '/^$/d' >"$failures"
echo "$(wc -l <"$results") faulted runs$($double && echo " and $(wc -l <"$results2") with two faults")" \
     "of $commandCount commands in $((SECONDS - started)) s," \
     "$(printf '%s' "$broken" | grep -c . || true) breaking the rules"
awk -F '\t' '$8 + $9 > 0 { runs++; held += $8; false += $9 }
    END { printf "The claims of the completion lines of %d runs: %d held, %d false\n", runs, held, false }' \
    "$results" "$results2"
if $check && [ -n "$broken" ]; then
    printf '%s\n' "$broken" >&2
    exit 1
fi

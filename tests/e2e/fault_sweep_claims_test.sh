#!/usr/bin/env bash
# The fault sweep's check of what a completion line claims (scripts/fault-sweep-state.py claims),
# against states the stand-in holds: config.json as loaded, and after a spare added, a spare
# removed, an array deleted, a logical drive created (its array then takes letter B, and the old
# array B becomes C) or every logical drive relabelled; variety.json as loaded and after a setting
# changed on every controller. A line naming what the state after does not show, against the state
# before, fails the check, as does a target named as changed that already held what was written; a
# line the states bear out passes it.
#   fault_sweep_claims_test.sh KDXCLI KDXSIM LIBRARY_DIRECTORY
set -euo pipefail
cli=$1 sim=$2
export LD_LIBRARY_PATH=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
reader="$source/scripts/fault-sweep-state.py"
# The interpreter itself, not a version manager's wrapper, which costs more than each check.
python=$(python3 -c 'import sys; print(sys.executable)')
# The states and the program's lock file, in a folder removed at exit with the lock's semaphore set.
. "$source/scripts/measure-workspace.sh"

# A state: a topology loaded, then the kdxcli command lines given. Each topology's state as loaded
# is the state before of the states made from it, under the topology's name.
declare -A topologyOf
state() {
    local name=$1 topology=$2 line
    shift 2
    topologyOf[$name]=$topology
    KDXSIM_DB="$work/$name.db" "$sim" load "$source/sim/topologies/$topology.json" >/dev/null
    for line in "$@"; do
        # shellcheck disable=SC2086
        KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/$name.db" "$cli" $line </dev/null >/dev/null
    done
}
state config config
state old config
state spare config "ctrl slot=4 array B add spares=1I:1:8"
state unspared config "ctrl slot=4 array B remove spares=2I:2:3"
state deleted config "ctrl slot=4 array B delete forced"
state created config "ctrl slot=4 create type=ld drives=1I:1:6,1I:1:7 raid=1 size=10000"
state labels config "ctrl slot=4 ld all modify logicaldrivelabel=same"
state variety variety
state priority variety "ctrl all modify rebuildpriority=low"
# The command line each topology's lines come from: the controller it names is the scope of the
# logical drives, arrays and drives a line names.
declare -A commandOn=([config]="ctrl slot=4 whatever" [variety]="ctrl all modify rebuildpriority=low")

unknown="not known; the configuration could not be read back."
partly="whether more was done is not known: the configuration could not be read back whole."
# state after | what the check says (holds, false, or holds and not known) | the line, as kdxcli
# prints it below an error
cases=(
    "old|false|       Completed before the failure: physicaldrive 2I:2:3 was added to the
       spares of array D."
    "old|false|Completed before the failure: logicaldrive 2 was created."
    "old|false|Completed before the failure: logicaldrive 1 was deleted."
    "old|false|Completed before the failure: physicaldrive 2I:2:3 was removed from the spares of array B."
    "old|false|Completed before the failure: array A was deleted."
    "old|false|Completed before the failure: logicaldrives 1, 6 and 10 were changed."
    "old|false|Completed before the failure: KDX Weskil 60 in Slot 4 was changed."
    "old|false|Completed after the failure: logicaldrive 6 was changed."
    "old|false|Completed before the failure: the moon was painted."
    "old|not known|Completed before the failure: $unknown"
    "spare|holds|Completed before the failure: physicaldrive 1I:1:8 was added to the spares of array B."
    "spare|false|Completed before the failure: physicaldrive 1I:1:8 was added to the spares of array A."
    "spare|false|Completed before the failure: physicaldrive 1I:1:8 was added to the spares of array B; logicaldrive
       1 was deleted."
    "unspared|holds|Completed before the failure: physicaldrive 2I:2:3 was removed from the spares of array B."
    "unspared|false|Completed before the failure: physicaldrive 2I:2:3 was added to the spares of array B."
    "deleted|holds|Completed before the failure: array B was deleted."
    "created|holds|Completed before the failure: logicaldrive 2 was created."
    "created|false|Completed before the failure: logicaldrives 2 and 3 were created."
    "created|false|Completed before the failure: physicaldrive 2I:2:3 was added to the spares of array C."
    "created|not known|Completed before the failure: logicaldrive 2 was created; $partly"
    "created|false|Completed before the failure: logicaldrive 6 was created; $partly"
    "labels|holds|Completed before the failure: logicaldrives 1, 6 and 10 were changed."
    "labels|holds|Completed before the failure: KDX Weskil 60 in Slot 4 was changed."
    "labels|holds|Completed after the failure: logicaldrive 10 was changed."
    "labels|not known|Completed after the failure: logicaldrive 10 was changed; $partly"
    "old|false|Completed after the failure: logicaldrive 10 was changed; $partly"
    "old|not known|Completed after the failure: $unknown"
    "variety|false|Completed before the failure: KDX Weskil 60 in Slot 1 (1,2,3,4,5) was changed."
    "priority|holds|Completed before the failure: KDX Weskil 60 in Slot 1 (1,2,3,4,5) and KDX Holvane SAS LFF
       Enclosure in sas shelf were changed."
    "priority|false|Completed before the failure: KDX Weskil 60 in Slot 1 (1,2,3,4,6) was changed."
    "priority|false|Completed before the failure: KDX Weskil 60 in Slot 1 and KDX Weskil 60 in Slot 9 were changed."
)
failed=0
for entry in "${cases[@]}"; do
    after=${entry%%|*} rest=${entry#*|}
    expected=${rest%%|*} line=${rest#*|}
    printf 'Error: This command did not complete properly.\n%s\n\n' "$line" >"$work/out"
    status=0
    topology=${topologyOf[$after]}
    said=$("$python" "$reader" claims --before "$work/$topology.db" --after "$work/$after.db" \
        --command "${commandOn[$topology]}" "$work/out") || status=$?
    case $expected in
        holds) [ "$status" -eq 0 ] && [[ $said != *"not known"* ]] ;;
        "not known") [ "$status" -eq 0 ] && [[ $said == *"not known"* ]] ;;
        false) [ "$status" -eq 1 ] && [[ $said == *"FALSE CLAIM"* ]] ;;
    esac || {
        failed=1
        printf 'on the state "%s", the check of\n%s\nshould say %s; it exits %d and says:\n%s\n\n' \
            "$after" "$line" "$expected" "$status" "$said"
    }
done

# A target named as changed that the state after shows as before was not changed, also when the
# command leaves it so: it already held what was written. Logical drive 6's accelerator off, then
# on again, as a run that turns every one on leaves it: logical drive 1 had it on throughout.
state lone config "ctrl slot=4 ld 6 modify arrayaccelerator=disable"
state relit config "ctrl slot=4 ld 6 modify arrayaccelerator=disable" "ctrl slot=4 ld 6 modify arrayaccelerator=enable"
# before | after | what the check says | the line
already=(
    "config|old|false|Completed before the failure: logicaldrive 1 was changed."
    "lone|relit|false|Completed before the failure: logicaldrives 1 and 6 were changed."
    "lone|relit|false|Completed after the failure: logicaldrive 10 was changed."
    "lone|relit|holds|Completed before the failure: logicaldrive 6 was changed."
)
for entry in "${already[@]}"; do
    IFS='|' read -r before after expected line <<<"$entry"
    printf 'Error: This command did not complete properly.\n%s\n\n' "$line" >"$work/out"
    status=0
    said=$("$python" "$reader" claims --before "$work/$before.db" --after "$work/$after.db" \
        --requested "$work/$after.db" --command "ctrl slot=4 ld all modify arrayaccelerator=enable" "$work/out") ||
        status=$?
    case $expected in
        holds) [ "$status" -eq 0 ] ;;
        false) [ "$status" -eq 1 ] && [[ $said == *"FALSE CLAIM"* ]] ;;
    esac || {
        failed=1
        printf 'from "%s" to "%s", the check of\n%s\nshould say %s; it exits %d and says:\n%s\n\n' \
            "$before" "$after" "$line" "$expected" "$status" "$said"
    }
done
exit "$failed"

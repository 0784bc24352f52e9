# Sourced by the measuring scripts, compare-builds.sh and the fault sweep's claims test: a scratch
# folder $work for the simulated state and the program's lock directory, removed at exit with the
# lock's semaphore set, and the median of the numbers on standard input.
work=$(mktemp -d /tmp/kdx-measure-XXXXXX)
lock="$work/TSLKDX_MUTEX"
: >"$lock"
# The program's single-instance lock is a semaphore keyed by this file (ftok with id 0); remove it
# at the end unless it was there before.
read -r dev ino < <(stat -c '%d %i' "$lock")
key=$(printf '0x%08x' $(( ((dev & 0xff) << 16) | (ino & 0xffff) )))
existed=$(ipcs -s | awk -v k="$key" '$1 == k' | wc -l)
cleanup() {
    if [ "$existed" -eq 0 ] && ipcs -s | awk -v k="$key" '$1 == k { found = 1 } END { exit !found }'; then
        ipcrm -S "$key" || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

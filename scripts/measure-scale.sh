#!/usr/bin/env bash
# How the program's cost grows with the drives it manages, on simulated topologies of C controllers
# of D SAS drives each (arrays of four drives, one logical drive each), which
# scripts/scale-topology.sh writes into a scratch folder:
#   scripts/measure-scale.sh [runs] [build directory...]
# For "ctrl all show config detail" and "ctrl all show status" at 1x16, 1x64, 1x256, 4x256 and
# 8x256 it prints the requests sent to the library, the distinct requests among them, the CPU and
# wall time and the peak memory of the process, then the growth of CPU time from 1x64 to 1x256 and
# from 1x256 to 8x256. For "ctrl all show config" on one controller of 256, 1,024 and 4,096 drives
# the same, with the program's own CPU and the stand-in's apart, and the growth of each from each
# size to the next. Then a create on two freed drives, an add of a third to array A, a fourth as
# its spare, the freed drives as its spares by a range over every bay and a delete of the last
# logical drive, against "ctrl slot=1 show config", on one
# controller of 1,000 and of 5,000 drives with its last array taken out (249 arrays): the requests,
# CPU and wall time of each and its CPU over the listing's. Then the program's own CPU against the
# stand-in's on "ctrl all show config detail" on the large topology and on 8x256: the process's CPU
# less the CPU its threads spent inside the library's entry points (summed by
# scripts/library_cpu_interposer.cpp, put in front of the stand-in), over the latter. Then the cost
# per drive of "ctrl all show config" on one controller of 5,000 drives: the CPU of the process and
# the stand-in's part, and, where valgrind is installed, the instructions of each (callgrind, one
# run). Then, on every shipped topology, the requests sent against the distinct ones
# for every show form and for a create on the first unassigned drive; the time of one more console
# line on the large topology; the library calls of one command line there, when a stand-in can count
# them; and, when perf can sample here, the shares of the program and of the stand-in library (with
# its SQLite) in the CPU of "ctrl all show config detail" there and on 8x256, by the code each sample
# was in and by the nearest of the two on its call stack, with the program's share over the stand-in's.
# Several build directories are measured side by side, each with its own program and stand-in, in
# the order given (an earlier build first, for instance). Figures are medians over the runs; each
# run starts from a freshly loaded state, outside the timed process.
# Last, the program's own CPU per request sent (the process's CPU less the stand-in's, by the
# interposer; the builds take turns in each run) and, where valgrind is installed, its own
# instructions per request (callgrind, one run, nothing counted inside the library's entry points: a
# count the machine's load does not move) for "ctrl all show config" at 1x1000, 1x5000 and 8x256 and
# "ctrl all show config detail" at 8x256, each also over the first build's.
# With --own-only only that last part runs. With --beside-first only the figures of
# "ctrl all show config" at 1x5000 and of a create on two freed drives at 1x1000 and 1x5000 (the
# topology less its last array) run: CPU, the program's own CPU, the instructions of the whole
# process and its own (callgrind, one run), peak memory, each build's line followed by each figure
# over the first build's.
set -euo pipefail
cd "$(dirname "$0")/.."
own_only=false
beside_first=false
if [ "${1:-}" = --own-only ]; then
    own_only=true
    shift
elif [ "${1:-}" = --beside-first ]; then
    beside_first=true
    shift
fi
runs=${1:-3}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
for i in "${!builds[@]}"; do builds[$i]=$(cd "${builds[$i]}" && pwd); done
for build in "${builds[@]}"; do
    [ -f "$build/build.ninja" ] && ninja -C "$build" kdxcli tslimgr_sim kdxsim >/dev/null
done

. scripts/measure-workspace.sh

kdxsim() { KDXSIM_DB="$work/state.db" "$build/sim/kdxsim" "$@"; }
kdxcli() {
    KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$build/sim" \
        "$build/cli/program/kdxcli" "$@"
}

# The requests of the log as "sent distinct": a request is a repeat when an earlier one had the same
# call, handle, code, direction, command, unit, descriptor and length with no write in between (a
# write carries data to the device: direction 0x2 or 0x52 and a length).
requests() {
    kdxsim log | awk '{ key = writes; for (i = 3; i <= 12; ++i) key = key " " $i; seen[key] = 1
                        if (($6 == "dir=0x2" || $6 == "dir=0x52") && $11 != "len=0") ++writes }
                      END { printf "%d %d\n", NR, length(seen) }'
}

# One command line on topology $1, $runs times: prints "sent distinct cpu wall peak_kb".
measure() {
    local file=$1 cpus=() walls=() peaks=() counts
    shift
    for ((run = 0; run < runs; ++run)); do
        kdxsim load "$file"
        kdxcli_timed "$@"
        read -r wall user sys peak <"$work/time.txt"
        walls+=("$wall")
        cpus+=("$(echo "$user $sys" | awk '{ printf "%.3f", $1 + $2 }')")
        peaks+=("$peak")
        counts=$(requests)
    done
    echo "$counts $(printf '%s\n' "${cpus[@]}" | median) $(printf '%s\n' "${walls[@]}" | median)" \
        "$(printf '%s\n' "${peaks[@]}" | median)"
}
# Writes "wall user sys peak_kb" of one command line into $work/time.txt. The CPU times are the
# shell's own account of its children, to the millisecond: the timer's hundredths are too coarse for
# the small topologies, whose ratios the growth figures are.
kdxcli_timed() {
    (
        KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$build/sim" \
            /usr/bin/time -f '%e %M' -o "$work/wall.txt" "$build/cli/program/kdxcli" "$@" >"$work/out.txt" 2>&1 || true
        times >"$work/times.txt"
    )
    read -r wall peak <"$work/wall.txt"
    awk -v wall="$wall" -v peak="$peak" 'function seconds(t) { split(t, p, "m"); sub("s", "", p[2]); return p[1] * 60 + p[2] }
        NR == 2 { printf "%s %.3f %.3f %s\n", wall, seconds($1), seconds($2), peak }' "$work/times.txt" >"$work/time.txt"
    if grep -q "Error:" "$work/out.txt"; then
        echo "$build: kdxcli $*:" >&2
        cat "$work/out.txt" >&2
        kill -TERM $$
    fi
}

# The CPU of one command line on topology $1 and what its threads spent inside the library's entry
# points, summed by an interposer in front of the build's stand-in: prints "total library".
split_cpu() {
    local file=$1 interposer="$work/interposer-$(basename "$build")" total
    shift
    [ -f "$interposer/libtslimgr.so" ] || {
        mkdir -p "$interposer"
        c++ -std=c++17 -O2 -shared -fPIC -I. scripts/library_cpu_interposer.cpp -o "$interposer/libtslimgr.so" -ldl
    }
    kdxsim load "$file"
    rm -f "$work/library-cpu.txt"
    (
        KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$interposer:$build/sim" \
            KDX_INTERPOSED_LIBRARY="$build/sim/libtslimgr.so" KDX_LIBRARY_CPU_FILE="$work/library-cpu.txt" \
            "$build/cli/program/kdxcli" "$@" >/dev/null 2>&1 || true
        times >"$work/times.txt"
    )
    total=$(awk 'function seconds(t) { split(t, p, "m"); sub("s", "", p[2]); return p[1] * 60 + p[2] }
                 NR == 2 { printf "%.3f", seconds($1) + seconds($2) }' "$work/times.txt")
    echo "$total $(cat "$work/library-cpu.txt")"
}

# The topology on standard output without its last array (its drives freed), and the freed drives.
without_last_array() {
    awk '{ line[NR] = $0 } /^        \{ "drives": / { last = NR }
         END { for (i = 1; i <= NR; ++i) { if (i == last) continue; if (i == last - 1) sub(/,$/, "", line[i]); print line[i] } }' "$1"
}
freed_drives() {
    awk '/^        \{ "drives": / { last = $0 }
         END { sub(/.*"drives": \[/, "", last); sub(/\].*/, "", last); gsub(/[" ]/, "", last); print last }' "$1"
}

# The program's own CPU and instructions per request sent, for each build and case. The builds take
# turns within each run, so that a change in the machine's load weighs on each alike; each build's
# own CPU per request is then given over the first build's.
own_per_request() {
    local cases=("show config:1x1000" "show config:1x5000" "show config:8x256" "show config detail:8x256")
    local toggles=() entry build
    local -A own_runs sent instructions
    for entry in InitStatus OpenObject CloseObject EnumObject GetObjectInfo SetObjectInfo ControlObject; do
        toggles+=("--toggle-collect=InfoMgr$entry")
    done
    for size in 1x1000 1x5000 8x256; do
        [ -f "$work/$size.json" ] || scripts/scale-topology.sh "${size%x*}" "${size#*x}" >"$work/$size.json"
    done
    for entry in "${cases[@]}"; do
        local form=${entry%:*} size=${entry#*:}
        for ((run = 0; run < runs; ++run)); do
            for build in "${builds[@]}"; do
                # shellcheck disable=SC2086
                read -r total library <<<"$(split_cpu "$work/$size.json" ctrl all $form)"
                own_runs[$build,$entry]+="$(echo "$total $library" | awk '{ printf "%.3f", $1 - $2 }') "
                sent[$build,$entry]=$(requests | awk '{ print $1 }')
            done
        done
        for build in "${builds[@]}"; do
            instructions[$build,$entry]=""
            if command -v valgrind >/dev/null; then
                kdxsim load "$work/$size.json"
                # Collection runs outside the library's entry points only; the options after the toggles
                # keep it on from the start.
                # shellcheck disable=SC2086
                KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$build/sim" \
                    valgrind --tool=callgrind "${toggles[@]}" --collect-atstart=yes \
                    --callgrind-out-file="$work/callgrind.out" "$build/cli/program/kdxcli" ctrl all $form \
                    >/dev/null 2>"$work/callgrind.txt" || true
                instructions[$build,$entry]=$(awk '/Collected :/ { print $NF }' "$work/callgrind.txt")
            fi
        done
    done
    echo "== the program's own CPU and instructions per request (CPU medians of $runs runs, the builds in turn;" \
        "instructions of one run)"
    printf '%-14s %-20s %-7s %9s %8s %12s %14s %12s %10s %10s\n' build command size sent own_s own_ms/req own_instr \
        instr/req own/first instr/first
    local first=${builds[0]}
    for build in "${builds[@]}"; do
        for entry in "${cases[@]}"; do
            local form=${entry%:*} size=${entry#*:} own mine base per="-" ratio instr_ratio="-"
            # Each run's figure is a word of the list.
            # shellcheck disable=SC2086
            own=$(printf '%s\n' ${own_runs[$build,$entry]} | median)
            # shellcheck disable=SC2086
            base=$(printf '%s\n' ${own_runs[$first,$entry]} | median)
            mine=${instructions[$build,$entry]}
            [ -n "$mine" ] && per=$(echo "$mine ${sent[$build,$entry]}" | awk '{ printf "%.0f", $1 / $2 }')
            # Per request: the builds may send different numbers of requests.
            ratio=$(echo "$own ${sent[$build,$entry]} $base ${sent[$first,$entry]}" |
                awk '{ printf "%.3f", ($1 / $2) / ($3 / $4) }')
            [ -n "$mine" ] && [ -n "${instructions[$first,$entry]}" ] &&
                instr_ratio=$(echo "$mine ${sent[$build,$entry]} ${instructions[$first,$entry]} ${sent[$first,$entry]}" |
                    awk '{ printf "%.3f", ($1 / $2) / ($3 / $4) }')
            printf '%-14s %-20s %-7s %9d %8.3f %12.4f %14s %12s %10s %10s\n' "$(basename "$build")" "$form" "$size" \
                "${sent[$build,$entry]}" "$own" "$(echo "$own ${sent[$build,$entry]}" | awk '{ printf "%.4f", 1000 * $1 / $2 }')" \
                "${mine:--}" "$per" "$ratio" "$instr_ratio"
        done
    done
}

# The instructions of one command line on topology $1, the whole process's and the program's own
# (nothing counted inside the library's entry points), from two callgrind runs: prints "all own".
instructions_of() {
    local file=$1 toggles=() entry all own
    shift
    for entry in InitStatus OpenObject CloseObject EnumObject GetObjectInfo SetObjectInfo ControlObject; do
        toggles+=("--toggle-collect=InfoMgr$entry")
    done
    kdxsim load "$file"
    KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$build/sim" \
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$build/cli/program/kdxcli" "$@" \
        >/dev/null 2>"$work/callgrind.txt" || true
    all=$(awk '/Collected :/ { print $NF }' "$work/callgrind.txt")
    kdxsim load "$file"
    KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$build/sim" \
        valgrind --tool=callgrind "${toggles[@]}" --collect-atstart=yes --callgrind-out-file="$work/callgrind.out" \
        "$build/cli/program/kdxcli" "$@" >/dev/null 2>"$work/callgrind.txt" || true
    own=$(awk '/Collected :/ { print $NF }' "$work/callgrind.txt")
    echo "$all $own"
}

# CPU, own CPU, instructions and peak memory of the goals' command lines, each build beside the first.
figures_beside_first() {
    local cases=() entry
    scripts/scale-topology.sh 1 5000 >"$work/1x5000.json"
    cases+=("show config 1x5000|$work/1x5000.json|ctrl all show config")
    for size in 1x1000 1x5000; do
        scripts/scale-topology.sh "${size%x*}" "${size#*x}" >"$work/$size-full.json"
        without_last_array "$work/$size-full.json" >"$work/$size-cut.json"
        IFS=, read -r -a free <<<"$(freed_drives "$work/$size-full.json")"
        cases+=("create $size|$work/$size-cut.json|ctrl slot=1 create type=logicaldrive drives=${free[0]},${free[1]} raid=1 size=10000")
    done
    echo "== CPU (medians of $runs runs), own CPU, instructions (one run) and peak memory, each build beside the first"
    printf '%-14s %-18s %8s %8s %14s %14s %8s\n' build case cpu_s own_s instructions own_instr peak_MB
    declare -A first cpu_runs own_runs peak_runs
    local build
    for entry in "${cases[@]}"; do
        IFS='|' read -r name file line <<<"$entry"
        cpu_runs=() own_runs=() peak_runs=()
        # The builds take turns in each run, so that a change in the machine's load weighs on each alike.
        for ((run = 0; run < runs; ++run)); do
            for build in "${builds[@]}"; do
                kdxsim load "$file"
                # shellcheck disable=SC2086
                kdxcli_timed $line
                read -r _ user sys peak <"$work/time.txt"
                cpu_runs[$build]+="$(echo "$user $sys" | awk '{ printf "%.3f", $1 + $2 }') "
                peak_runs[$build]+="$peak "
                # shellcheck disable=SC2086
                read -r total library <<<"$(split_cpu "$file" $line)"
                own_runs[$build]+="$(echo "$total $library" | awk '{ printf "%.3f", $1 - $2 }') "
            done
        done
        for build in "${builds[@]}"; do
            local all own
            all=- own=-
            # shellcheck disable=SC2086
            if command -v valgrind >/dev/null; then read -r all own <<<"$(instructions_of "$file" $line)"; fi
            local figures
            # Each run's figure is a word of the lists.
            # shellcheck disable=SC2086
            figures="$(printf '%s\n' ${cpu_runs[$build]} | median) $(printf '%s\n' ${own_runs[$build]} | median) $all $own"
            # shellcheck disable=SC2086
            figures="$figures $(printf '%s\n' ${peak_runs[$build]} | median | awk '{ printf "%.1f", $1 / 1024 }')"
            read -r c o i oi p <<<"$figures"
            printf '%-14s %-18s %8.3f %8.3f %14s %14s %8.1f\n' "$(basename "$build")" "$name" "$c" "$o" "$i" "$oi" "$p"
            if [ -z "${first[$name]:-}" ]; then
                first[$name]=$figures
            else
                echo "$figures ${first[$name]}" | awk -v b="$(basename "$build")" -v n="$name" '
                    function r(a, z) { return (a == "-" || z == "-" || z == 0) ? "-" : sprintf("%.2f", a / z) }
                    { printf "%-14s %-18s %8s %8s %14s %14s %8s   (over the first build)\n", b, n, r($1, $6),
                             r($2, $7), r($3, $8), r($4, $9), r($5, $10) }'
            fi
        done
    done
}

if $own_only; then
    own_per_request
    exit 0
fi
if $beside_first; then
    figures_beside_first
    exit 0
fi

sizes=(1x16 1x64 1x256 4x256 8x256)
wide=(1x256 1x1024 1x4096)
for size in "${sizes[@]}" "${wide[@]:1}"; do scripts/scale-topology.sh "${size%x*}" "${size#*x}" >"$work/$size.json"; done

echo "== growth with the drives managed"
printf '%-14s %-20s %-7s %9s %9s %6s %8s %8s %8s\n' build command size sent distinct ratio cpu_s wall_s peak_MB
declare -A cpu own sim
for build in "${builds[@]}"; do
    for form in "show config detail" "show status"; do
        for size in "${sizes[@]}"; do
            # shellcheck disable=SC2086
            read -r sent distinct c wall peak <<<"$(measure "$work/$size.json" ctrl all $form)"
            cpu[$build,$form,$size]=$c
            printf '%-14s %-20s %-7s %9d %9d %6.2f %8.3f %8.3f %8.1f\n' "$(basename "$build")" "$form" "$size" \
                "$sent" "$distinct" "$(echo "$sent $distinct" | awk '{ print $1 / $2 }')" "$c" "$wall" \
                "$(echo "$peak" | awk '{ print $1 / 1024 }')"
        done
        echo "${cpu[$build,$form,1x64]} ${cpu[$build,$form,1x256]} ${cpu[$build,$form,8x256]}" | awk \
            -v b="$(basename "$build")" -v f="$form" '{
            printf "%-14s %-20s cpu 1x256/1x64 = %.2f, 8x256/1x256 = %.2f\n", b, f, $2 / $1, $3 / $2 }'
    done
done

echo "== growth past 256 drives on one controller (own: the program's CPU less the stand-in's)"
printf '%-14s %-20s %-7s %9s %9s %6s %8s %8s %8s %8s %8s\n' build command size sent distinct ratio cpu_s own_s \
    sim_s wall_s peak_MB
for build in "${builds[@]}"; do
    for size in "${wide[@]}"; do
        read -r sent distinct c wall peak <<<"$(measure "$work/$size.json" ctrl all show config)"
        cpu[$build,wide,$size]=$c
        owns=() sims=()
        for ((run = 0; run < runs; ++run)); do
            read -r total library <<<"$(split_cpu "$work/$size.json" ctrl all show config)"
            owns+=("$(echo "$total $library" | awk '{ printf "%.3f", $1 - $2 }')")
            sims+=("$library")
        done
        own[$build,$size]=$(printf '%s\n' "${owns[@]}" | median)
        sim[$build,$size]=$(printf '%s\n' "${sims[@]}" | median)
        printf '%-14s %-20s %-7s %9d %9d %6.2f %8.3f %8.3f %8.3f %8.3f %8.1f\n' "$(basename "$build")" "show config" \
            "$size" "$sent" "$distinct" "$(echo "$sent $distinct" | awk '{ print $1 / $2 }')" "$c" \
            "${own[$build,$size]}" "${sim[$build,$size]}" "$wall" "$(echo "$peak" | awk '{ print $1 / 1024 }')"
    done
    for part in cpu own sim; do
        case $part in
            cpu) figures="${cpu[$build,wide,1x256]} ${cpu[$build,wide,1x1024]} ${cpu[$build,wide,1x4096]}" ;;
            own) figures="${own[$build,1x256]} ${own[$build,1x1024]} ${own[$build,1x4096]}" ;;
            sim) figures="${sim[$build,1x256]} ${sim[$build,1x1024]} ${sim[$build,1x4096]}" ;;
        esac
        echo "$figures" | awk -v b="$(basename "$build")" -v p="$part" '{
            printf "%-14s %-20s %s 1x1024/1x256 = %.2f, 1x4096/1x1024 = %.2f (4 times the drives each)\n", b,
                   "show config", p, $2 / $1, $3 / $2 }'
    done
done

# What the writes cost next to the configuration listing of the same controller: a create on two
# freed drives, an add of a third to array A, a spare change (a fourth as array A's spare, then
# every freed drive by a range over every bay, which looks each bay up) and a delete of the last
# logical drive, on one controller of 1,000 and of 5,000 drives with its last array taken out
# (249 arrays).
echo "== writes on one controller with its last array taken out, against its show config"
printf '%-14s %-7s %-12s %9s %9s %8s %8s %10s\n' build size command sent distinct cpu_s wall_s cpu/show
cut_sizes=(1x1000 1x5000)
for size in "${cut_sizes[@]}"; do
    scripts/scale-topology.sh "${size%x*}" "${size#*x}" >"$work/$size-full.json"
    without_last_array "$work/$size-full.json" >"$work/$size-cut.json"
done
declare -A write_cpu
for build in "${builds[@]}"; do
    for size in "${cut_sizes[@]}"; do
        IFS=, read -r -a free <<<"$(freed_drives "$work/$size-full.json")"
        last_ld=$(grep -c '^        { "drives": ' "$work/$size-cut.json")
        declare -A lines=(
            [show_config]="ctrl slot=1 show config"
            [create]="ctrl slot=1 create type=logicaldrive drives=${free[0]},${free[1]} raid=1 size=10000"
            [add]="ctrl slot=1 array A add drives=${free[2]}"
            [spare]="ctrl slot=1 array A add spares=${free[3]}"
            [spare_range]="ctrl slot=1 array A add spares=1I:1:1-${free[${#free[@]} - 1]}"
            [delete]="ctrl slot=1 ld $last_ld delete forced")
        for command in show_config create add spare spare_range delete; do
            # shellcheck disable=SC2086
            read -r sent distinct c wall _ <<<"$(measure "$work/$size-cut.json" ${lines[$command]})"
            write_cpu[$build,$size,$command]=$c
            printf '%-14s %-7s %-12s %9d %9d %8.3f %8.3f %10.2f\n' "$(basename "$build")" "$size" "$command" "$sent" \
                "$distinct" "$c" "$wall" "$(echo "$c ${write_cpu[$build,$size,show_config]}" | awk '{ print $1 / $2 }')"
        done
        unset lines
    done
done
for build in "${builds[@]}"; do
    for size in "${cut_sizes[@]}"; do
        echo "${write_cpu[$build,$size,create]} ${write_cpu[$build,$size,show_config]}" | awk -v b="$(basename "$build")" \
            -v s="$size" '{ printf "%-14s %-7s the create costs %.2f times the CPU of show config (at most 2 wanted)\n", b, s, $1 / $2 }'
    done
done

# The program's own CPU over the stand-in's on the large topologies.
echo "== the program's own CPU against the stand-in's on ctrl all show config detail (medians of $runs runs)"
printf '%-14s %-8s %8s %8s %8s %6s\n' build topology cpu_s sim_s own_s ratio
for build in "${builds[@]}"; do
    for file in sim/topologies/large.json "$work/8x256.json"; do
        declare -a totals=() sims=() ratios=()
        for ((run = 0; run < runs; ++run)); do
            read -r total library <<<"$(split_cpu "$file" ctrl all show config detail)"
            totals+=("$total")
            sims+=("$library")
            ratios+=("$(echo "$total $library" | awk '{ printf "%.3f", ($1 - $2) / $2 }')")
        done
        total=$(printf '%s\n' "${totals[@]}" | median)
        library=$(printf '%s\n' "${sims[@]}" | median)
        printf '%-14s %-8s %8.3f %8.3f %8.3f %6.2f\n' "$(basename "$build")" "$(basename "$file" .json)" "$total" \
            "$library" "$(echo "$total $library" | awk '{ print $1 - $2 }')" "$(printf '%s\n' "${ratios[@]}" | median)"
    done
done

# What "ctrl all show config" costs per drive on one controller of 5,000: the CPU of the process and
# the stand-in's part of it (the interposer's sum), medians of the runs, and where valgrind is
# installed the instructions of one run, the stand-in's part being what the library's entry points
# executed (instructions count alike on a machine that other work keeps busy; the CPU times do not).
echo "== ctrl all show config on 1x5000 per drive: CPU (medians of $runs runs) and instructions (one run)"
printf '%-14s %10s %10s %10s %12s %12s %12s\n' build cpu_us sim_us own_us instructions sim_instr own_instr
scripts/scale-topology.sh 1 5000 >"$work/1x5000.json"
for build in "${builds[@]}"; do
    declare -a totals=() sims=()
    for ((run = 0; run < runs; ++run)); do
        read -r total library <<<"$(split_cpu "$work/1x5000.json" ctrl all show config)"
        totals+=("$total")
        sims+=("$library")
    done
    total=$(printf '%s\n' "${totals[@]}" | median)
    library=$(printf '%s\n' "${sims[@]}" | median)
    instructions="- - -"
    if command -v valgrind >/dev/null; then
        kdxsim load "$work/1x5000.json"
        KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$build/sim" \
            valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$build/cli/program/kdxcli" \
            ctrl all show config >/dev/null 2>&1 || true
        instructions=$(callgrind_annotate --inclusive=yes --threshold=100 "$work/callgrind.out" 2>/dev/null | awk '
            /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
            !/=>/ && /:InfoMgr[A-Za-z]+ \[.*libtslimgr\.so\]$/ { gsub(",", "", $1); sim += $1 }
            END { printf "%.0f %.0f %.0f", total / 5000, sim / 5000, (total - sim) / 5000 }')
    fi
    read -r all sim own <<<"$instructions"
    printf '%-14s %10.0f %10.0f %10.0f %12s %12s %12s\n' "$(basename "$build")" "$(echo "$total" | awk '{ print $1 * 200 }')" \
        "$(echo "$library" | awk '{ print $1 * 200 }')" "$(echo "$total $library" | awk '{ print ($1 - $2) * 200 }')" \
        "$all" "$sim" "$own"
done

echo "== requests sent against distinct requests on the shipped topologies"
printf '%-14s %-18s %-26s %6s %9s %6s\n' build topology command sent distinct ratio
for build in "${builds[@]}"; do
    for file in sim/topologies/*.json; do
        name=$(basename "$file" .json)
        # An earlier build's stand-in may not know every field of a newer topology.
        if ! kdxsim load "$file" 2>"$work/load.txt"; then
            printf '%-14s %-18s not loaded by this stand-in: %s\n' "$(basename "$build")" "$name" "$(cat "$work/load.txt")"
            continue
        fi
        kdxcli ctrl all show config >"$work/config.txt" 2>&1 || true
        # The first unassigned drive of a controller named by its slot, if any.
        target=$(awk '/ in Slot [0-9]+/ { match($0, /Slot [0-9]+/); slot = substr($0, RSTART + 5, RLENGTH - 5) }
                      /^ *unassigned/ { open = slot } open != "" && /physicaldrive/ { print open, $2; exit }' \
            "$work/config.txt")
        commands=("show" "show detail" "show config" "show config detail" "show status")
        for form in "${commands[@]}"; do
            # shellcheck disable=SC2086
            read -r sent distinct _ <<<"$(runs=1 measure "$file" ctrl all $form)"
            printf '%-14s %-18s %-26s %6d %9d %6.2f\n' "$(basename "$build")" "$name" "ctrl all $form" "$sent" \
                "$distinct" "$(echo "$sent $distinct" | awk '{ print $1 / $2 }')"
        done
        if [ -n "$target" ]; then
            read -r slot drive <<<"$target"
            read -r sent distinct _ <<<"$(runs=1 measure "$file" ctrl slot="$slot" create type=ld drives="$drive" raid=0)"
            printf '%-14s %-18s %-26s %6d %9d %6.2f\n' "$(basename "$build")" "$name" "create (slot=$slot $drive)" \
                "$sent" "$distinct" "$(echo "$sent $distinct" | awk '{ print $1 / $2 }')"
        fi
    done
done

# The library calls of one command line, counted by a stand-in that can count them (KDXSIM_CALL_COUNTS):
# each build's program is run against the first such stand-in among the builds.
counting=""
for build in "${builds[@]}"; do
    if grep -q KDXSIM_CALL_COUNTS "$build/sim/libtslimgr.so" 2>/dev/null; then
        counting="$build/sim"
        break
    fi
done
if [ -n "$counting" ]; then
    echo "== library calls of ctrl all show config detail on the large topology (stand-in of $counting)"
    for build in "${builds[@]}"; do
        kdxsim load sim/topologies/large.json
        rm -f "$work/calls.txt"
        KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$counting" \
            KDXSIM_CALL_COUNTS="$work/calls.txt" "$build/cli/program/kdxcli" ctrl all show config detail >/dev/null 2>&1
        awk -v b="$(basename "$build") $(basename "$file" .json)" '{ total += $3; by[$1 " " $2] = $3 }
            END { printf "%-14s %d calls; enumerations: logical drives %d, physical drives %d, tape drives %d;" \
                         " information reads %d; control requests %d\n", b, total, by["EnumObject 0x8003"],
                         by["EnumObject 0x8005"], by["EnumObject 0x8007"],
                         by["GetObjectInfo 0x4"] + by["GetObjectInfo 0x7"] + by["GetObjectInfo 0xb"] + by["GetObjectInfo 0x1"],
                         by["ControlObject 0x8001"] + by["ControlObject 0x8002"] }' "$work/calls.txt"
    done
fi

echo "== one console line on the large topology (ten lines of the console against one)"
for build in "${builds[@]}"; do
    line() { printf 'ctrl all show config\n%.0s' $(seq "$1"); }
    declare -a per_line=()
    for ((run = 0; run < runs; ++run)); do
        kdxsim load sim/topologies/large.json
        line 1 | kdxcli_timed
        read -r wall1 user1 sys1 _ <"$work/time.txt"
        line 11 | kdxcli_timed
        read -r wall11 user11 sys11 _ <"$work/time.txt"
        per_line+=("$(echo "$wall1 $user1 $sys1 $wall11 $user11 $sys11" | awk '{ printf "%.3f", ($5 + $6 - $2 - $3) / 10 }')")
    done
    printf '%-14s ctrl all show config: %.3f s of CPU per console line\n' "$(basename "$build")" \
        "$(printf '%s\n' "${per_line[@]}" | median)"
done

if perf record -q -o "$work/probe.data" true >/dev/null 2>&1; then
    # Two readings: the code each sample was in (the C and C++ runtime and the kernel are then nobody's),
    # and the nearest frame of the program or of the stand-in on the sample's call stack (what the
    # runtime and the kernel did is charged to whoever asked for it). Samples of all the runs together.
    echo "== where the CPU of ctrl all show config detail goes (perf samples, $runs runs)"
    for build in "${builds[@]}"; do
        for file in sim/topologies/large.json "$work/8x256.json"; do
            : >"$work/samples.txt"
            for ((run = 0; run < runs; ++run)); do
                kdxsim load "$file"
                KDXXE_LOCK_FILES_DIR="$work/" KDXSIM_DB="$work/state.db" LD_LIBRARY_PATH="$build/sim" \
                    perf record -q -F 4999 --call-graph dwarf,16384 -o "$work/perf.data" \
                    "$build/cli/program/kdxcli" ctrl all show config detail >/dev/null 2>&1
                perf script -i "$work/perf.data" -F ip,dso 2>/dev/null >>"$work/samples.txt"
            done
            awk -v b="$(basename "$build") $(basename "$file" .json)" '
                function side(dso) { return dso ~ /kdxcli/ ? "own" : dso ~ /libtslimgr|libsqlite/ ? "sim" : "" }
                function flush(   i, s) {
                    if (depth == 0) return
                    ++total; s = side(frame[1]); self[s == "" ? "rest" : s]++
                    for (i = 1; i <= depth; ++i) if ((s = side(frame[i])) != "") break
                    caller[s == "" ? "rest" : s]++
                    depth = 0 }
                /^[[:space:]]*$/ { flush(); next }
                # A function inlined into another is shown as a frame of its own: its code belongs to the caller.
                $NF != "(inlined)" { frame[++depth] = $NF }
                END { flush()
                      printf "%-14s code the samples were in: program %.1f%%, stand-in and SQLite %.1f%%," \
                             " C/C++ runtime and kernel %.1f%%\n", b, 100 * self["own"] / total,
                             100 * self["sim"] / total, 100 * self["rest"] / total
                      printf "%-14s nearest caller on the stack: program %.1f%%, stand-in and SQLite %.1f%%," \
                             " neither %.1f%% (%d samples)\n", b, 100 * caller["own"] / total,
                             100 * caller["sim"] / total, 100 * caller["rest"] / total, total
                      printf "%-14s program over stand-in: %.2f by the code the samples were in, %.2f by the nearest" \
                             " caller\n", b, self["own"] / self["sim"], caller["own"] / caller["sim"] }' "$work/samples.txt"
        done
    done
fi

own_per_request
figures_beside_first

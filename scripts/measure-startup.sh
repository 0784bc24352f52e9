#!/usr/bin/env bash
# CPU time and library calls of one start-up (the first CQRMModRoot::pModRoot of a process)
# against the simulated library: scripts/measure-startup.sh [topology] [runs] [build directory].
# The default topology is the large one.
set -euo pipefail
cd "$(dirname "$0")/.."
topology=${1:-sim/topologies/large.json}
runs=${2:-5}
build=${3:-build}
ninja -C "$build" startup_measure >/dev/null
LD_LIBRARY_PATH="$PWD/$build/tests/modules/counting" KDX_COUNTED_LIBRARY="$PWD/$build/sim/libtslimgr.so" \
  "$build/tests/modules/startup_measure" "$PWD/$topology" "$runs"

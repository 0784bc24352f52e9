#!/usr/bin/env bash
# Builds kdxcli (when needed) and runs it on the bundled simulated controllers, passing every
# argument through: run-kdxcli.sh <command words...>, or no arguments for the console.
# KDXSIM_TOPOLOGY (default sim/topologies/default.json) seeds a state file that holds no state
# yet; KDXSIM_DB (default $XDG_STATE_HOME/kdx/kdxsim.db, or ~/.local/state/kdx/kdxsim.db) is the
# state file that successive runs share. Build messages go to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" >&2
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
ninja -C "$root/build" kdxcli tslimgr_sim kdxsim >&2

state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/kdx"
export KDXSIM_DB="${KDXSIM_DB:-$state_dir/kdxsim.db}"
export KDXSIM_TOPOLOGY="${KDXSIM_TOPOLOGY:-$root/sim/topologies/default.json}"
mkdir -p "$(dirname "$KDXSIM_DB")"
export LD_LIBRARY_PATH="$root/build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$root/build/cli/program/kdxcli" "$@"

#!/usr/bin/env bash
# Builds kdxcli (when needed) and runs it on the bundled simulated controllers, passing every
# argument through: run-kdxcli.sh <command words...>, or no arguments for the console.
# KDXSIM_TOPOLOGY (default sim/topologies/default.json) seeds a state file that holds no state
# yet; KDXSIM_DB (default $XDG_STATE_HOME/kdx/kdxsim.db, or ~/.local/state/kdx/kdxsim.db) is the
# state file that successive runs share. Build messages go to standard error.
#
# A build that is current costs next to nothing and prints nothing: ninja runs only when a file of
# the tree is newer than the last build this script made, and only the first run installs packages
# and configures (ninja configures again by itself when a CMakeLists.txt changes).
set -euo pipefail
# The script's folder without a process of its own to find it: each costs more than the rest.
case $0 in */*) scripts=${0%/*} ;; *) scripts=. ;; esac
case $scripts in /*) ;; *) scripts=$PWD/$scripts ;; esac
root="$scripts/.."
build="$root/build"
program="$build/cli/program/kdxcli"
built="$build/.run-kdxcli-built"

# True when a file or folder of the tree (the build folders and git's aside) is newer than the
# last build; walked by the shell itself, which is quicker than starting a program for it.
changed_since_built() {
  local top entry
  shopt -s globstar nullglob dotglob
  for top in "$root"/*; do
    case ${top##*/} in build* | .git) continue ;; esac
    for entry in "$top" "$top"/**; do [[ $entry -nt $built ]] && return 0; done
  done
  return 1
}

if [ ! -x "$program" ] || [ ! -f "$built" ] || changed_since_built; then
  if [ ! -f "$build/build.ninja" ]; then
    "$scripts/install-deps.sh" --build-and-run >&2
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  # Stamped before the build, so that a file changed while it runs counts as newer.
  touch "$built.next"
  ninja -C "$build" kdxcli tslimgr_sim kdxsim >&2
  mv "$built.next" "$built"
fi

state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/kdx"
export KDXSIM_DB="${KDXSIM_DB:-$state_dir/kdxsim.db}"
export KDXSIM_TOPOLOGY="${KDXSIM_TOPOLOGY:-$root/sim/topologies/default.json}"
case $KDXSIM_DB in */*) [ -d "${KDXSIM_DB%/*}" ] || mkdir -p "${KDXSIM_DB%/*}" ;; esac
export LD_LIBRARY_PATH="$build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$program" "$@"

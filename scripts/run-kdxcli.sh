#!/bin/bash
# Builds kdxcli (when needed) and runs it on the bundled simulated controllers, passing every
# argument through: run-kdxcli.sh <command words...>, or no arguments for the console.
# KDXSIM_TOPOLOGY (default sim/topologies/default.json) seeds a state file that holds no state
# yet (named while it holds another topology's state, one line on standard error says it is not
# loaded); KDXSIM_DB (default $XDG_STATE_HOME/kdx/kdxsim.db, or ~/.local/state/kdx/kdxsim.db, the
# same as kdxsim's) is the state file that successive runs share. CMAKE_BUILD_PARALLEL_LEVEL sets
# the build's job count. Build messages go to standard error.
#
# A build that is current costs next to nothing and prints nothing of its own: ninja runs only when a file of
# the tree is newer than the last build this script made, and only the first run installs packages
# and configures (ninja configures again by itself when a CMakeLists.txt changes).
#
# On a current build every program started costs more than the rest of the run: bash is named by
# its path rather than found by env, and the script finds its folder without a process.
set -euo pipefail
case $0 in */*) scripts=${0%/*} ;; *) scripts=. ;; esac
case $scripts in /*) ;; *) scripts=$PWD/$scripts ;; esac
case $scripts in */scripts) root=${scripts%/scripts} ;; *) root="$scripts/.." ;; esac
build="$root/build"
program="$build/cli/program/kdxcli"
built="$build/.run-kdxcli-built"

# True when a file or folder the three programs are built from (the tree but the build folders,
# git's, the tests, the scripts and the documents) is newer than the last build; walked by the
# shell itself, since starting a program for it costs more than the walk on a loaded machine.
changed_since_built() {
  local top entry
  shopt -s globstar nullglob dotglob
  for top in "$root"/*; do
    case ${top##*/} in build* | .git | .ci | docs | scripts | tests | *.md) continue ;; esac
    for entry in "$top" "$top"/**; do [[ $entry -nt $built ]] && return 0; done
  done
  return 1
}

if [ ! -x "$program" ] || [ ! -f "$built" ] || changed_since_built; then
  if [ ! -x "$program" ]; then
    echo "run-kdxcli: the first run installs what is missing and builds kdxcli, which takes minutes;" \
      "ninja's [step/total] lines below follow it (CMAKE_BUILD_PARALLEL_LEVEL sets its job count)." >&2
  fi
  if [ ! -f "$build/build.ninja" ]; then
    "$scripts/install-deps.sh" --build-and-run >&2
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  # Stamped before the build, so that a file changed while it runs counts as newer.
  touch "$built.next"
  ninja -C "$build" ${CMAKE_BUILD_PARALLEL_LEVEL:+-j "$CMAKE_BUILD_PARALLEL_LEVEL"} kdxcli tslimgr_sim kdxsim >&2
  mv "$built.next" "$built"
fi

# The same default state file as kdxsim's (sim/tool/kdxsim_main.cpp).
state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/kdx"
# A topology named while the state file holds the state of another is not loaded: say so, and how
# to. kdxsim, which knows what the state came from, is asked only when the file holds something.
state_file=${KDXSIM_DB:-$state_dir/kdxsim.db}
if [ -n "${KDXSIM_TOPOLOGY:-}" ] && [ -s "$state_file" ] &&
  origin=$(KDXSIM_DB=$state_file "$build/sim/kdxsim" origin "$KDXSIM_TOPOLOGY" 2>/dev/null) && [ -n "$origin" ]; then
  echo "run-kdxcli: $state_file holds the state of $origin, so $KDXSIM_TOPOLOGY is not loaded;" \
    "to start from it: ${KDXSIM_DB:+KDXSIM_DB=$KDXSIM_DB }$build/sim/kdxsim load $KDXSIM_TOPOLOGY" >&2
fi
export KDXSIM_DB="$state_file"
export KDXSIM_TOPOLOGY="${KDXSIM_TOPOLOGY:-$root/sim/topologies/default.json}"
case $KDXSIM_DB in */*) [ -d "${KDXSIM_DB%/*}" ] || mkdir -p "${KDXSIM_DB%/*}" ;; esac
export LD_LIBRARY_PATH="$build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$program" "$@"

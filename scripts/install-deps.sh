#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and this machine lacks.
#   install-deps.sh                  everything: the build, the tests and the checks
#   install-deps.sh --build-and-run  only what configuring, building and running kdxcli needs
#   install-deps.sh --fuzz           everything, and what the shell's fuzzing script needs
set -euo pipefail

# Configuring the tree asks for every library its targets use, glarvix's and the tests' included.
build_and_run=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev
  libglut-dev libgl-dev libglu1-mesa-dev
)
# The tests' display server, its drivers and tools, the independent sense decoder, the style check,
# the static analyser and the fault sweep's state readers.
tests=(
  clang-format clang-tidy sg3-utils sqlite3 python3 libgl1-mesa-dri
  xserver-xorg-core xserver-xorg-video-dummy x11-utils x11-xserver-utils xdotool imagemagick
)

packages=("${build_and_run[@]}")
case "${1:-}" in
  --build-and-run) ;;
  --fuzz) packages+=("${tests[@]}" clang libclang-rt-14-dev) ;;
  "") packages+=("${tests[@]}") ;;
  *) echo "usage: $0 [--build-and-run|--fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Builds everything and runs every test twice: a plain build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any finding fails the run. Each suite runs
# in an IPC namespace of its own and fails when a test leaves a semaphore set there
# (check-semaphores-left.sh).
# --sanitizer-only skips the plain build (CI, to stay inside its time on two cores); the
# sanitizer build then also compiles the benchmarks.
set -euo pipefail
sanitizer_only=false
if [ "${1:-}" = "--sanitizer-only" ]; then sanitizer_only=true; fi
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The build's and the tests' job count: CMAKE_BUILD_PARALLEL_LEVEL, else every processor.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  scripts/check-semaphores-left.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

benchmarks=OFF
if $sanitizer_only; then
  benchmarks=ON
else
  echo "== plain build"
  run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

echo "== sanitizer build (ASan + UBSan)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKDX_SANITIZE=ON -DKDX_BENCHMARKS=$benchmarks

#!/usr/bin/env bash
# Builds the shell's libFuzzer program with clang (AddressSanitizer and UndefinedBehaviorSanitizer
# on) in build-fuzz/ and runs it for a bounded time: fuzz-shell.sh [seconds, default 600].
# Findings are written to build-fuzz/findings/; the grown corpus stays in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  scripts/install-deps.sh --fuzz
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKDX_SANITIZE=ON -DKDX_BENCHMARKS=OFF -DKDX_FUZZ=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
ninja -C build-fuzz -j4 cli_line_fuzz

# The vocabulary's words are the dictionary, so the fuzzer forms real command lines early.
# A word's text is its row's identifier, or the quoted text of a short form, value or spelled word.
{ grep -o '"[^"]*"' cli/words/vocabulary.def
  sed -n 's/^KDX_CLI_\(COMMAND\|WORD\|KEYWORD\)(\([a-z]*\),.*/"\2"/p' cli/words/vocabulary.def
} | sort -u > build-fuzz/shell.dict
mkdir -p build-fuzz/corpus build-fuzz/findings
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
build-fuzz/tests/cli/cli_line_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
  -dict=build-fuzz/shell.dict -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
  build-fuzz/corpus tests/cli/fuzz/seeds

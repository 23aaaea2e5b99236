#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as a normal build, once under
# AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$1" "${@:2}"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

run_suite build/release RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF

# Last: each fuzz target for a bounded time (FUZZ_SECONDS, 60 s each by default).
bash scripts/fuzz.sh

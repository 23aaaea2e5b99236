#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as a normal build, once under
# AddressSanitizer and UBSan. Prints how long each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_start=$SECONDS
phases=()
phase_done() {
  phases+=("$(printf '%-28s %5d s' "$1" $((SECONDS - phase_start)))")
  echo "== $1: $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}
trap 'printf "\nPhase times:\n"; printf "  %s\n" "${phases[@]}"' EXIT

bash scripts/setup.sh
phase_done "set-up"

jobs=$(nproc)
build_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$1" "${@:2}" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
test_suite() {
  (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

build_suite build/release RelWithDebInfo
phase_done "build (release)"
test_suite build/release
phase_done "tests (release)"

# The Debian package: built, installed with apt-get, started from /usr/bin as an unprivileged
# user, removed (about half a minute; apt-get needs root, as CI runs).
if [[ $(id -u) -eq 0 ]]; then
  bash scripts/deb-test.sh build/release
  phase_done "package"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_suite build/asan Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF
phase_done "build (sanitizers)"
test_suite build/asan
phase_done "tests (sanitizers)"

# Last: each fuzz target for a bounded time (FUZZ_SECONDS, 60 s each by default).
bash scripts/fuzz.sh
phase_done "fuzzing"

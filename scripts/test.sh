#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as a normal build, once under
# AddressSanitizer and UBSan. Prints how long each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_start=$SECONDS
phases=()
launcher=()
phase_done() {
  phases+=("$(printf '%-28s %5d s' "$1" $((SECONDS - phase_start)))")
  echo "== $1: $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}
trap 'printf "\nPhase times:\n"; printf "  %s\n" "${phases[@]}"
      if ((${#launcher[@]})); then ccache --show-stats 2>/dev/null | grep -E "^ *(Hits|Misses):" || true; fi' EXIT

bash scripts/setup.sh
phase_done "set-up"

jobs=$(nproc)
# Compiler cache in the user's cache folder: a repeated run on this machine reuses objects,
# also from another clone (paths below the clone are hashed relative to it, and the clone's
# folder is not hashed: the debug info then names the folder of the run that filled the
# cache). The precompiled headers are included with -include, which ccache can cache once it
# may ignore their time stamps. On a miss ccache takes the headers from the compiler's own
# dependency file instead of running the preprocessor once more (depend mode): a cold cache
# then costs little more than no cache. CORVANE_CCACHE=0 builds without it.
if [[ "${CORVANE_CCACHE:-1}" != 0 ]] && command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
  export CCACHE_BASEDIR=$PWD
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  ccache --zero-stats >/dev/null
fi
build_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$1" "${launcher[@]}" "${@:2}" >/dev/null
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
# Only what the tests run: no benchmarks, no screenshot tools.
build_suite build/asan Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF -DCORVANE_TOOLS=OFF
phase_done "build (sanitizers)"
test_suite build/asan
phase_done "tests (sanitizers)"

# Last: each fuzz target for a bounded time (FUZZ_SECONDS, 48 s each by default).
bash scripts/fuzz.sh
phase_done "fuzzing"

#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer and UBSan; only the
# targets and the libraries they link) and runs each for a bounded time, starting from the
# checked-in seed corpora. A crash, leak, hang or sanitizer report fails the script; the
# reproducer stays in build/fuzz/crashes/<target>/ (replay: build/fuzz/tests/fuzz/<target> FILE).
#
# FUZZ_SECONDS: time per target (default 48: six targets in under five minutes; five shared the four minutes four of 60 s
# took). JOBS: build parallelism (default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-48}
jobs=${JOBS:-$(nproc)}
dir=build/fuzz
targets=(fuzz_reception fuzz_scan fuzz_profile fuzz_files fuzz_osc fuzz_web)

# The compiler cache when scripts/test.sh set it up.
launcher=()
[[ -n "${CCACHE_BASEDIR:-}" ]] && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVANE_FUZZ=ON -DCORVANE_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_targets

status=0
summary=()
for t in "${targets[@]}"; do
  work="$dir/corpus/$t"
  crashes="$dir/crashes/$t"
  log="$dir/$t.log"
  mkdir -p "$work" "$crashes"
  # New inputs go to the first folder (the build's); the seeds in the source tree stay as they are.
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen "$dir/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz: $t FAILED, reproducer in $crashes/:" >&2
    ls "$crashes" >&2 || true
    tail -n 60 "$log" >&2
    status=1
  fi
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
  summary+=("fuzz: $t ${seconds} s, ${execs:-?} executions, cov: ${cov:-?}")
done
printf '%s\n' "${summary[@]}"
exit "$status"

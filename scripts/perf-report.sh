#!/usr/bin/env bash
# The performance report: builds Release in build-perf, runs every benchmark five times and the
# whole-process measurements of Corvane against 100 simulated amplifiers, all inside the
# isolated network (scripts/isolated-net.sh), and writes docs/performance.md.
#
# Usage: scripts/perf-report.sh [--runs N] [--seconds S] [--build DIR] [--out FILE]
#   --runs     repetitions of every figure (default 5)
#   --seconds  length of each whole-process monitoring run (default 20; the headless run in
#              bench/monitor_fleet_bench.cpp is fixed at 20 s)
# The scan of 100 amplifiers lasts over a minute: it is repeated at most three times.
# bench/ui_rebuild_bench is built and run only when this tree has that target.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
seconds=20
build=build-perf
out=docs/performance.md
if [[ "${1:-}" != "--inside" ]]; then
  while (($#)); do
    case "$1" in
      --runs) runs=$2; shift 2 ;;
      --seconds) seconds=$2; shift 2 ;;
      --build) build=$2; shift 2 ;;
      --out) out=$2; shift 2 ;;
      *) echo "usage: scripts/perf-report.sh [--runs N] [--seconds S] [--build DIR] [--out FILE]" >&2; exit 2 ;;
    esac
  done
  # The raw results stay beside the build for a look behind the table.
  mkdir -p "$build"
  results=$(realpath "$build")/perf-results
  rm -rf "$results"
  mkdir "$results"
  # The machine before our own build loads it: other work on it shows in the load average.
  {
    echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "cpu $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
    echo "cores $(nproc)"
    echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- || echo ' (with local changes)')"
  } > "$results/machine"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
  targets=(Corvane ampsim perf_program_folder socket_floor monitor_bench link_bench control_bench osc_bench
    ampsim_fleet_bench ui_blocks_bench ui_hold_bench monitor_fleet_bench control_fleet_bench scan_fleet_bench
    metrics_bench web_bench)
  # Optional benchmarks: their rows say "not measured" when the tree does not have them.
  rm -f "$build/bench/ui_rebuild_bench"
  if grep -q '^ui_rebuild_bench:' <<<"$(cmake --build "$build" --target help)"; then
    targets+=(ui_rebuild_bench)
  fi
  nice cmake --build "$build" -j2 --target "${targets[@]}"
  echo "load_after_build $(cut -d' ' -f1-3 /proc/loadavg)" >> "$results/machine"
  scripts/isolated-net.sh -- bash "$0" --inside "$runs" "$seconds" "$(realpath "$build")" "$results"
  python3 scripts/perf_report.py "$results" "$runs" "$seconds" > "$out"
  echo "wrote $out (raw results in $results)"
  exit 0
fi

# Inside the isolated network from here on.
runs=$2 seconds=$3 build=$4 results=$5
export QT_QPA_PLATFORM=offscreen
bench=$build/bench
fleet_args=(--count 100 --zones 4 --power on --models 1,2,3,4,5,6,7,8)
gb=(--benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_out_format=json)

echo "== micro benchmarks" >&2
for b in monitor_bench link_bench control_bench osc_bench ampsim_fleet_bench metrics_bench web_bench; do
  "$bench/$b" "${gb[@]}" --benchmark_out="$results/$b.json" >/dev/null
done
echo "== zone attenuation over the fleet" >&2
"$bench/control_fleet_bench" "${gb[@]}" --benchmark_out="$results/control_fleet_bench.json" >/dev/null
echo "== monitoring headless (core alone, ${runs} x 20 s)" >&2
"$bench/monitor_fleet_bench" "${gb[@]}" --benchmark_filter='BM_Monitor100AmpsCpu/20/0' \
  --benchmark_out="$results/monitor_fleet_bench.json" >/dev/null

echo "== window blocks" >&2
for ((i = 1; i <= runs; i++)); do
  "$bench/ui_blocks_bench" >> "$results/ui_blocks.txt"
done
echo "== window: paints during a Mains hold, window rebuild" >&2
for ((i = 1; i <= runs; i++)); do
  # It fails (exit 1) when it misses its target; the figure goes into the table all the same.
  "$bench/ui_hold_bench" >> "$results/ui_hold.txt" || true
  # Its floor: the longest stretch a bare loop of the hold's 16 ms sleeps sees on this machine
  # over the same 12 s, nothing painted (what the scheduler alone imposes).
  python3 - >> "$results/ui_hold.txt" <<'PY'
import time
last = start = time.monotonic()
longest = 0.0
while last - start < 12.0:
    time.sleep(0.016)
    now = time.monotonic()
    longest, last = max(longest, now - last), now
print(f"bare sleep loop: longest stretch {longest * 1000:.0f} ms")
PY
  if [[ -x "$bench/ui_rebuild_bench" ]]; then
    "$bench/ui_rebuild_bench" >> "$results/ui_rebuild.txt" || true
  fi
done
echo "== scan to the configuration dialog, 12 and 100 amplifiers" >&2
"$bench/scan_fleet_bench" "${gb[@]}" --benchmark_filter='BM_ScanToConfigDialog/12/' \
  --benchmark_out="$results/scan_fleet_bench_12.json" >/dev/null
"$bench/scan_fleet_bench" "${gb[@]}" --benchmark_repetitions=$((runs < 3 ? runs : 3)) \
  --benchmark_filter='BM_ScanToConfigDialog/100/' --benchmark_out="$results/scan_fleet_bench_100.json" >/dev/null

start_fleet() {
  # The previous run's log says "ampsim ready" too: it must be gone before this one starts.
  rm -f "$results/ampsim.log"
  nsenter -t "$CORVANE_FLEET_PID" -n -- "$build/tools/ampsim/ampsim" "${fleet_args[@]}" \
    --netdev "$CORVANE_FLEET_DEV" --no-stdin > "$results/ampsim.log" 2>&1 &
  fleet=$!
  for _ in $(seq 1 300); do
    grep -q "ampsim ready" "$results/ampsim.log" && return 0
    sleep 0.1
  done
  echo "ampsim did not start" >&2
  return 1
}
stop_fleet() { kill "$fleet" 2>/dev/null || true; wait "$fleet" 2>/dev/null || true; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
udp_counters() { awk '/^Udp: [0-9]/ { print $2, $5 }' /proc/net/snmp; }

echo "== floor: a bare socket loop (${runs} x ${seconds} s)" >&2
for ((i = 1; i <= runs; i++)); do
  start_fleet
  "$bench/socket_floor" --amps 100 --seconds "$seconds" >> "$results/floor.txt"
  stop_fleet
done

echo "== Corvane with its window (${runs} x ${seconds} s)" >&2
hz=$(getconf CLK_TCK)
# A run whose fleet never answered measured an idle program: it stays in corvane.txt (the
# report counts it) with what the sockets and the simulator showed, and another run takes its
# place, up to twice the runs in all.
answered=0
for ((i = 1; answered < runs && i <= 2 * runs; i++)); do
  start_fleet
  folder=$(mktemp -d "$results/program.XXXXXX")
  "$bench/perf_program_folder" "$folder" 100 4
  # The program folder is the one the executable lies in.
  cp "$build/src/Corvane" "$build/src/libcorvane_window.so" "$folder/"
  t0=$(date +%s%3N)
  CORVANE_PERF_TRACE=$folder/trace "$folder/Corvane" > "$folder/log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    [[ -s "$folder/trace" ]] && break
    sleep 0.05
  done
  shown=$(awk '/^shown / { print $2; exit }' "$folder/trace" 2>/dev/null || true)
  if [[ -z "$shown" ]]; then
    echo "run $i: the window was not shown in 30 s" >&2
    kill "$pid" 2>/dev/null || true
    stop_fleet
    continue
  fi
  # Let the start-up scene load and the fleet connect before measuring: the restore's last step
  # and two seconds more.
  for _ in $(seq 1 600); do
    grep -q '^scene_restored ' "$folder/trace" && break
    sleep 0.05
  done
  sleep 2
  cpu0=$(cpu_ticks "$pid") udp0=$(udp_counters) late0=$(grep -c '^late_us' "$folder/trace" || true)
  m0=$(date +%s%3N)
  sleep "$seconds"
  cpu1=$(cpu_ticks "$pid") udp1=$(udp_counters) m1=$(date +%s%3N)
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  ss -uanp > "$folder/sockets" 2>&1 || true
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  stop_fleet
  python3 - "$folder/trace" "$late0" "$t0" "$shown" "$cpu0" "$cpu1" "$m0" "$m1" "$hz" "$rss" \
    "$udp0" "$udp1" >> "$results/corvane.txt" <<'PY'
import sys
trace, late0, t0, shown, cpu0, cpu1, m0, m1, hz, rss, udp0, udp1 = sys.argv[1:]
lines = open(trace).read().splitlines()
restored = [int(l.split()[1]) for l in lines if l.startswith("scene_restored ")]
late = [int(l.split()[1]) for l in lines if l.startswith("late_us ")][int(late0):]
paints = [(int(l.split()[1]), int(l.split()[2])) for l in lines if l.startswith("paints ")]
inside = [p for p in paints if int(m0) <= p[0] <= int(m1)]
late.sort()
pick = lambda q: late[min(len(late) - 1, int(q * len(late)))] / 1000.0
wall = (int(m1) - int(m0)) / 1000.0
(in0, out0), (in1, out1) = map(int, udp0.split()), map(int, udp1.split())
rate = (inside[-1][1] - inside[0][1]) * 1000.0 / (inside[-1][0] - inside[0][0]) if len(inside) > 1 else 0
print(f"startup_ms {int(shown) - int(t0)} cpu_percent {100.0 * (int(cpu1) - int(cpu0)) / int(hz) / wall:.2f}"
      f" rss_mib {int(rss) / 1024.0:.1f} late_p50_ms {pick(0.5):.3f} late_p99_ms {pick(0.99):.3f}"
      f" late_max_ms {late[-1] / 1000.0:.3f} paints_per_s {rate:.0f}"
      f" udp_in_per_s {(in1 - in0) / wall:.0f} udp_out_per_s {(out1 - out0) / wall:.0f}"
      + (f" scene_ms {restored[0] - int(t0)}" if restored else ""))
PY
  mv "$folder/trace" "$results/trace.$i"
  if [[ $(tail -n 1 "$results/corvane.txt") =~ udp_in_per_s\ ([0-9]+) ]] && ((BASH_REMATCH[1] >= 100)); then
    answered=$((answered + 1))
  else
    echo "run $i: the fleet never answered" >&2
    { echo "sockets:"; cat "$folder/sockets"; echo "simulator:"; tail -n 20 "$results/ampsim.log"
      echo "program:"; tail -n 20 "$folder/log"; } > "$results/unanswered.$i" 2>&1
  fi
  rm -rf "$folder"
done

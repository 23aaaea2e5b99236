#!/usr/bin/env bash
# Corvane as a service against Corvane with its window, each monitoring 100 simulated
# amplifiers in the isolated network: start-up to monitoring, CPU and resident memory. Both
# start from the same program folder (no password, the last scene of 100 amplifiers in 4 zones
# restored at start); the window runs offscreen.
#
# Usage: scripts/service-perf.sh [--runs N] [--seconds S] [--build DIR]   (default 3, 20, build/release)
# Prints one line per run and the medians; the figures go into docs/performance.md by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
seconds=20
build=build/release
if [[ "${1:-}" != "--inside" ]]; then
  while (($#)); do
    case "$1" in
      --runs) runs=$2; shift 2 ;;
      --seconds) seconds=$2; shift 2 ;;
      --build) build=$2; shift 2 ;;
      *) echo "usage: scripts/service-perf.sh [--runs N] [--seconds S] [--build DIR]" >&2; exit 2 ;;
    esac
  done
  cmake --build "$build" -j2 --target Corvane ampsim perf_program_folder >/dev/null
  echo "load $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; commit $(git rev-parse --short HEAD)"
  exec scripts/isolated-net.sh -- bash "$0" --inside "$runs" "$seconds" "$(realpath "$build")"
fi

runs=$2 seconds=$3 build=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
udp_in() { awk '/^Udp: [0-9]/ { print $2 }' /proc/net/snmp; }
now_ms() { date +%s%3N; }

start_fleet() {
  rm -f "$work/ampsim.log"
  nsenter -t "$CORVANE_FLEET_PID" -n -- "$build/tools/ampsim/ampsim" --count 100 --zones 4 --power on \
    --models 1,2,3,4,5,6,7,8 --netdev "$CORVANE_FLEET_DEV" --no-stdin >"$work/ampsim.log" 2>&1 &
  fleet=$!
  for _ in $(seq 1 300); do
    grep -q "ampsim ready" "$work/ampsim.log" && return 0
    sleep 0.1
  done
  echo "ampsim did not start" >&2
  return 1
}
stop_fleet() { kill "$fleet" 2>/dev/null || true; wait "$fleet" 2>/dev/null || true; }

# One run: prints "startup_ms N cpu_percent X rss_mib Y in_per_s Z".
measure() {
  local mode=$1 folder pid t0 tm="" last cur cpu0 cpu1 in0 in1 m0 m1 rss
  folder=$(mktemp -d "$work/$mode.XXXXXX")
  "$build/bench/perf_program_folder" "$folder" 100 4
  cp "$build/src/Corvane" "$folder/Corvane"
  start_fleet
  t0=$(now_ms)
  if [[ $mode == service ]]; then
    env -u QT_QPA_PLATFORM -u DISPLAY "$folder/Corvane" --service >"$folder/log" 2>&1 &
  else
    cp "$build/src/libcorvane_window.so" "$folder/"
    QT_QPA_PLATFORM=offscreen "$folder/Corvane" >"$folder/log" 2>&1 &
  fi
  pid=$!
  # Monitoring: the first quarter second in which the fleet's replies come at 800/s or more
  # (100 amplifiers answer the telemetry about ten times a second).
  last=$(udp_in)
  for _ in $(seq 1 240); do
    sleep 0.25
    cur=$(udp_in)
    if ((cur - last >= 200)); then tm=$(now_ms); break; fi
    last=$cur
  done
  sleep 3
  cpu0=$(cpu_ticks "$pid") in0=$(udp_in) m0=$(now_ms)
  sleep "$seconds"
  cpu1=$(cpu_ticks "$pid") in1=$(udp_in) m1=$(now_ms)
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  stop_fleet
  awk -v t0="$t0" -v tm="${tm:-0}" -v c0="$cpu0" -v c1="$cpu1" -v hz="$hz" -v m0="$m0" -v m1="$m1" \
    -v rss="$rss" -v i0="$in0" -v i1="$in1" 'BEGIN {
      wall = (m1 - m0) / 1000.0
      printf "startup_ms %d cpu_percent %.2f rss_mib %.1f in_per_s %.0f\n",
        (tm > 0 ? tm - t0 : -1), 100.0 * (c1 - c0) / hz / wall, rss / 1024.0, (i1 - i0) / wall }'
  rm -rf "$folder"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

for mode in service window; do
  : >"$work/$mode.txt"
  for ((i = 1; i <= runs; i++)); do
    line=$(measure "$mode")
    echo "$mode run $i: $line"
    echo "$line" >>"$work/$mode.txt"
  done
  for key in startup_ms cpu_percent rss_mib in_per_s; do
    printf '%s median %s %s\n' "$mode" "$key" \
      "$(awk -v k="$key" '{ for (f = 1; f < NF; f++) if ($f == k) print $(f + 1) }' "$work/$mode.txt" | median)"
  done
done

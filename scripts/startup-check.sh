#!/usr/bin/env bash
# Repeated start-ups of Corvane with its window against 100 simulated amplifiers, inside the
# isolated network: after each start-up scene it checks that the fleet is heard (datagrams
# received; what waits on port 25000 is shown) and counts the datagrams the kernel dropped for a full
# receive buffer (RcvbufErrors) during the start-up. It shows the event loop's longest stall in
# the seconds after the scene, with and without the time the thread waited for a core, and the
# event handlers that took over 20 ms or 5 ms of processor time (from the performance trace).
#
# Usage: scripts/startup-check.sh [--runs N] [--build DIR] [--amps N]
#   --build  a build tree with the targets Corvane, ampsim and perf_program_folder
#            (default build/release)
# Prints one line per run and a summary; exits 1 when a run was deaf.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" != "--inside" ]]; then
  runs=30 build=build/release amps=100
  while (($#)); do
    case "$1" in
      --runs) runs=$2; shift 2 ;;
      --build) build=$2; shift 2 ;;
      --amps) amps=$2; shift 2 ;;
      *) echo "usage: scripts/startup-check.sh [--runs N] [--build DIR] [--amps N]" >&2; exit 2 ;;
    esac
  done
  exec scripts/isolated-net.sh -- bash "$0" --inside "$runs" "$(realpath "$build")" "$amps"
fi

runs=$2 build=$3 amps=$4
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

udp_field() {  # the named counter of the Udp: line of /proc/net/snmp
  awk -v f="$1" '/^Udp:/ { if (!n) { for (i = 1; i <= NF; i++) if ($i == f) col = i; n = 1 } else print $col }' \
    /proc/net/snmp
}
reply_queue() {  # bytes waiting on the program's port 25000, 0 when none
  ss -uanH 'sport = :25000' | awk '{ q += $2 } END { print q + 0 }'
}

deaf=0 drops_total=0
for ((i = 1; i <= runs; i++)); do
  nsenter -t "$CORVANE_FLEET_PID" -n -- "$build/tools/ampsim/ampsim" --count "$amps" --zones 4 --power on \
    --models 1,2,3,4,5,6,7,8 --netdev "$CORVANE_FLEET_DEV" --no-stdin > "$work/ampsim.log" 2>&1 &
  fleet=$!
  for _ in $(seq 1 300); do
    grep -q "ampsim ready" "$work/ampsim.log" && break
    sleep 0.1
  done
  folder=$(mktemp -d "$work/program.XXXXXX")
  "$build/bench/perf_program_folder" "$folder" "$amps" 4
  cp "$build/src/Corvane" "$build/src/libcorvane_window.so" "$folder/"
  drops0=$(udp_field RcvbufErrors)
  CORVANE_PERF_TRACE=$folder/trace "$folder/Corvane" > "$folder/log" 2>&1 &
  pid=$!
  for _ in $(seq 1 400); do
    grep -qs '^scene_restored ' "$folder/trace" && break
    sleep 0.05
  done
  # The restore's last step and two seconds more, as the performance report waits.
  sleep 2
  in0=$(udp_field InDatagrams)
  sleep 2
  in1=$(udp_field InDatagrams)
  queue=$(reply_queue)
  drops=$(($(udp_field RcvbufErrors) - drops0))
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$fleet" 2>/dev/null || true
  wait "$fleet" 2>/dev/null || true
  received=$(((in1 - in0) / 2))
  # The performance report's rule: a fleet of 100 answers about 1,000 datagrams a second. A
  # queue on port 25000 alone is no deafness: a loaded machine reads late, but reads.
  state=heard
  if ((received < 100)); then
    state=DEAF
    deaf=$((deaf + 1))
  fi
  drops_total=$((drops_total + drops))
  restored=$(grep -c '^scene_restored ' "$folder/trace" 2>/dev/null || true)
  # The event loop's longest stall once the scene is restored (a 10 ms timer's lateness).
  stall=$(awk '/^scene_restored / { on = 1 } on && /^late_us / && $2 > m { m = $2 } END { printf "%.1f", m / 1000 }' \
    "$folder/trace" 2>/dev/null || echo 0)
  # The same without the time the thread waited, runnable, for a core (a loaded machine's share):
  # what is left is the program's own handlers.
  own=$(awk '/^scene_restored / { on = 1 } on && /^late_us / && $4 >= 0 { v = $2 - $4; if (v > m) m = v }
    END { printf "%.1f", m / 1000 }' "$folder/trace" 2>/dev/null || echo 0)
  echo "run $i: $state received_per_s $received reply_queue $queue rcvbuf_drops $drops scene_restored $restored" \
    "stall_ms $stall own_stall_ms $own"
  # What handled the events that took over 20 ms once the scene was restored (the trace names
  # the timer, or the socket's object, and the event type).
  awk '/^scene_restored / { on = 1 } on && /^slow_handler / { $1 = ""; $2 = ""; print "  slow handler" $0 }' \
    "$folder/trace" 2>/dev/null || true
  rm -rf "$folder"
done
echo "summary: runs $runs deaf $deaf rcvbuf_drops $drops_total"
((deaf == 0))

#!/usr/bin/env bash
# CPU used by ampsim simulating 100 amplifiers, each polled with five telemetry requests every
# 250 ms, measured as a whole-process run inside the isolated network.
# Usage: bench/ampsim_cpu.sh [BUILD_DIR] [SECONDS]   (builds ampsim in BUILD_DIR, default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
seconds=${2:-30}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target ampsim >/dev/null
ampsim=$(realpath "$build/tools/ampsim/ampsim")

exec scripts/isolated-net.sh -- bash -c '
  set -euo pipefail
  ampsim=$1 seconds=$2
  nsenter -t "$CORVANE_FLEET_PID" -n -- "$ampsim" --count 100 --netdev "$CORVANE_FLEET_DEV" --no-stdin \
    > /dev/null &
  pid=$!
  python3 bench/ampsim_poll.py --pid "$pid" --amps 100 --seconds "$seconds"
  kill "$pid"
' bench "$ampsim" "$seconds"

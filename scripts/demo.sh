#!/usr/bin/env bash
# The demo in one command on a fresh machine: installs what is needed, builds, and starts 16
# simulated amplifiers in two zones inside the isolated network, showing their live status
# table. Type simulator commands (try "help", "panel-power 3 on", "load 5 a short") and Enter;
# Ctrl-C ends the demo.
# Without a display, the window runs under Xvfb instead: it scans the fleet, configures it in two
# zones and saves screenshots of the configuration dialog and the three views into
# build/demo/shots (CORVANE_SHOTS to choose), while the fleet keeps running. Before the
# pictures it switches zone 1 on and holds a clip and a temperature alarm on two amplifiers, so
# they show live meters and lit alarms. A window that does not build stops the demo with the
# compiler's message.
#
#   bash scripts/demo.sh                 Corvane with the fleet
#   bash scripts/demo.sh --config-tool   Corvane_Config instead, with two more amplifiers
#                                        outside the workstation's subnet (10.78.0.x)
set -euo pipefail
cd "$(dirname "$0")/.."

program=Corvane
fleet_extra=()
case "${1:-}" in
  "") ;;
  --config-tool) program=Corvane_Config; fleet_extra=(--foreign 2) ;;
  *) echo "usage: scripts/demo.sh [--config-tool]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
build=${CORVANE_DEMO_BUILD:-build/demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ampsim "$program"
ampsim=$(realpath "$build/tools/ampsim/ampsim")
corvane=$(realpath "$build/src/$program")
shots_tool=""
shots=$(realpath -m "${CORVANE_SHOTS:-$build/shots}")
control=$(mktemp -u /tmp/corvane-demo-fleet.XXXXXX)
if [[ $program == Corvane && -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  cmake --build "$build" -j "$(nproc)" --target window_shots
  shots_tool=$(realpath "$build/tools/window_shots/window_shots")
  echo "No display: Corvane runs under Xvfb and saves its screenshots into $shots (log: $shots.log)"
fi

exec scripts/isolated-net.sh -- bash -c '
  ampsim=$1 corvane=$2 shots_tool=$3 shots=$4 control=$5
  shift 5
  if [[ -x "$corvane" && -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    "$corvane" >/dev/null 2>&1 &
  elif [[ -n "$shots_tool" ]]; then
    # Scans once the fleet below listens; the pictures are ready within half a minute.
    (sleep 2; xvfb-run -a -s "-screen 0 1280x1024x24" "$shots_tool" "$shots" 8 "$control" >"$shots.log" 2>&1) &
  fi
  exec nsenter -t "$CORVANE_FLEET_PID" -n -- "$ampsim" --count 16 --zones 2 --models 1,4,7 \
    --netdev "$CORVANE_FLEET_DEV" --control "$control" --table "$@"
' demo "$ampsim" "$corvane" "$shots_tool" "$shots" "$control" "${fleet_extra[@]}"

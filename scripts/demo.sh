#!/usr/bin/env bash
# The demo in one command on a fresh machine: installs what is needed, builds, and starts 16
# simulated amplifiers in two zones inside the isolated network, showing their live status
# table. Type simulator commands (try "help", "panel-power 3 on", "load 5 a short") and Enter;
# Ctrl-C ends the demo.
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
cmake --build "$build" -j "$(nproc)" --target ampsim
# The window joins the demo once it builds; the fleet runs either way.
cmake --build "$build" -j "$(nproc)" --target "$program" >/dev/null 2>&1 || true
ampsim=$(realpath "$build/tools/ampsim/ampsim")
corvane=$(realpath -q "$build/src/$program" || true)

exec scripts/isolated-net.sh -- bash -c '
  ampsim=$1 corvane=$2
  shift 2
  if [[ -x "$corvane" && -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    "$corvane" >/dev/null 2>&1 &
  fi
  exec nsenter -t "$CORVANE_FLEET_PID" -n -- "$ampsim" --count 16 --zones 2 --models 1,4,7 \
    --netdev "$CORVANE_FLEET_DEV" --table "$@"
' demo "$ampsim" "$corvane" "${fleet_extra[@]}"

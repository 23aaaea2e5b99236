#!/usr/bin/env bash
# Retakes the web remote's screenshots (docs/screenshots/web-remote-*.png, shown by the README
# and the manual): Corvane with 12 simulated amplifiers inside the isolated network, alarms
# held and one amplifier silent, photographed by a headless Chromium at 1280 x 800 and 360 x 740.
#   bash scripts/web-screenshots.sh [BUILD_FOLDER]     (default build/release)
# With --perf instead, measures the page with 100 live cards and the program's CPU with ten
# pages open (tests/web_e2e/web_e2e.py perf) and prints the figures.
# With --views, takes every view an operator meets at 360 x 740 and 1280 x 800, scale 1 and 2,
# into docs/screenshots/views/ (not kept: for looking at), and the Manager section's pictures
# (docs/screenshots/web-remote-manager-*.png).
set -euo pipefail
cd "$(dirname "$0")/.."
case=screenshots
if [[ "${1:-}" == --perf ]]; then
  case=perf
  shift
elif [[ "${1:-}" == --views ]]; then
  case=views
  shift
fi
build=${1:-build/release}
cmake --build "$build" --target Corvane corvane_window ampsim web_e2e_folder >/dev/null
exec scripts/isolated-net.sh /usr/bin/python3 tests/web_e2e/web_e2e.py "$case" \
  --corvane "$build/src/Corvane" --ampsim "$build/tools/ampsim/ampsim" \
  --folder-tool "$build/tests/web_e2e_folder" --shots "$PWD/docs/screenshots"

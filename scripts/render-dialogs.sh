#!/usr/bin/env bash
# Renders every dialog offscreen to PNG files at 96 and 192 dpi (scale 1 and 2), for the
# README's and the manual's screenshots: <folder>/1x/*.png and <folder>/2x/*.png.
# Usage: scripts/render-dialogs.sh [folder] (default build/dialogs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
folder="${1:-$build/dialogs}"
cmake --build "$build" -j2 --target render_dialogs
status=0
for scale in 1 2; do
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale "$build/tools/render_dialogs/render_dialogs" "$folder/${scale}x" || status=1
done
exit $status

#!/usr/bin/env bash
# Renders the control blocks, strips and legends offscreen at device pixel ratio 1 and 2.
# Usage: scripts/render-blocks.sh [build-dir] [output-dir]   (default: build, build/renders)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$build/renders}
cmake --build "$build" -j2 --target render_blocks
mkdir -p "$out"
for scale in 1 2; do
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale "$build/tests/render_blocks" "$out"
done

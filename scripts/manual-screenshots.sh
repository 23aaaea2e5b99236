#!/usr/bin/env bash
# Takes the manual's screenshots from the offscreen programs at scale 2: the dialogs
# (scripts/render-dialogs.sh), the blocks and strips (scripts/render-blocks.sh) and the window
# of Corvane_Config, copied into docs/manual/images under the names the chapters use. The main
# window comes from docs/screenshots (ImageMagick crops it). Commit the images that changed;
# the build turns them into the PDF.
# Usage: scripts/manual-screenshots.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
images=$root/docs/manual/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The layout check of render_dialogs may complain; the pictures are still written.
BUILD_DIR=$build "$root/scripts/render-dialogs.sh" "$work/dialogs" || true
"$root/scripts/render-blocks.sh" "$build" "$work/blocks"

mkdir -p "$images"
take() { cp "$1" "$images/$2.png"; }
for d in scanning subnet_warning group_names create_new_zone thresholds save_presets startup_option \
  report_configuration report_viewer password_prompt manager_password_config message_no_amps config_amps; do
  take "$work/dialogs/2x/$d.png" "${d//_/-}"
done
take "$work/blocks/complete@2x.png" complete-blocks
take "$work/blocks/reduced@2x.png" reduced-blocks
take "$work/blocks/strips@2x.png" strips
# Corvane_Config's window after a scan of a simulated fleet on the fake link (its window test
# saves what it shows when CORVANE_SHOT_DIR is set).
cmake --build "$build" -j2 --target config_tool_tests
mkdir -p "$work/tool"
CORVANE_SHOT_DIR=$work/tool QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=offscreen \
  "$build/tests/config_tool_tests" --gtest_filter=ToolWindowTest.TableShowsRowsWithTheirColours >/dev/null
take "$work/tool/window@2.png" corvane-config
# The Ctrl+F search box over the window, from the window test that saves what it shows; the
# window is laid out on a screen large enough for it at scale 2 (Xvfb).
cmake --build "$build" -j2 --target ui_tests
mkdir -p "$work/window"
CORVANE_SHOT_DIR=$work/window QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2400x1800x24" env QT_QPA_PLATFORM=xcb \
  "$build/tests/ui_tests" --gtest_filter=WindowFind.CtrlF* >/dev/null
convert "$work/window/find_typed.png" -crop 2048x1100+0+0 +repage "$images/find-amplifier.png"
# The window is 1024 x 768 at scale 2; the screen around it stays black.
convert "$root/docs/screenshots/main-window-scale2.png" -crop 2048x1536+0+0 +repage "$images/main-window.png"
echo "manual-screenshots.sh: $(ls "$images" | wc -l) images in $images"

#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev qt6-charts-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth iproute2 util-linux python3
  ccache clang libclang-rt-14-dev x11-apps imagemagick
  tshark
  poppler-utils
  liblo-dev liblo-tools
  qt6-httpserver-dev qt6-websockets-dev
  chromium chromium-driver python3-selenium
  prometheus
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # tshark asks whether non-root users may capture: no, without a question.
  echo "wireshark-common wireshark-common/install-setuid boolean false" | "${sudo_cmd[@]}" debconf-set-selections
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

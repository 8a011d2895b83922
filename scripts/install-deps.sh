#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config git clang libclang-rt-14-dev
  # Qt 6 Widgets, its platform plugins (xcb, offscreen) and OpenGL headers its CMake files want
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxkbcommon-dev
  # sound and the update request
  libsdl2-dev libcurl4-openssl-dev
  # network play: UDP transport with reliable and unreliable channels
  libenet-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts: Comic Neue stands in for Comic Sans MS; DejaVu carries Cyrillic
  fonts-comic-neue fonts-dejavu-core fontconfig
  # end-to-end tests: a real X server, key presses, screenshots, window properties, sound checks
  xvfb xauth xdotool imagemagick x11-utils x11-xkb-utils sox python3
  # the desktop program: Wayland platform plugin and a compositor to test it under, Qt's own
  # translations of the standard buttons, and the tools that validate and package the install
  qt6-wayland weston qt6-translations-l10n desktop-file-utils appstream
  dpkg-dev fakeroot file lintian man-db bsdextrautils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libplist-dev libpugixml-dev libglib2.0-dev shared-mime-info libncurses-dev strace
  icnsutils tmux libpng-dev binutils
  libgtk-3-dev xvfb xdotool x11-xkb-utils
  dbus-daemon libglib2.0-bin thunar libthunarx-3-dev at-spi2-core libatspi2.0-dev util-linux
  libdbusmenu-glib-dev libx11-dev libxtst-dev
  nautilus libnautilus-extension-dev nemo libnemo-extension-dev caja libcaja-extension-dev
  dolphin libkf5kio-dev extra-cmake-modules qtbase5-dev
  dpkg-dev file lintian man-db python3-gi
  sway grim libwayland-dev libxkbcommon-dev xkb-data qtwayland5
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

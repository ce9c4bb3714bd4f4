#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev libgl-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick netpbm python3 python3-pil pigz gzip xauth
  qt6-qpa-plugins libqt6svg6 fonts-dejavu-core ccache
  xvfb openbox xdotool x11-utils dbus at-spi2-core python3-gi
  chromium chromium-driver python3-selenium
  libwmf-dev libwmf-bin libtiff-tools libvips-tools libmagickcore-6.q16-6-extra
  desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin
  clang libclang-rt-14-dev
  xclip
  inkscape
  libfile-mimeinfo-perl
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

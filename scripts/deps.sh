#!/bin/sh
# Installs the Debian packages Korvelin needs, only those that are missing.
set -e
PKGS="cmake g++ make pkg-config ccache qtbase5-dev qttools5-dev qttools5-dev-tools \
libtiff-dev libfftw3-dev libbenchmark-dev xvfb xauth fonts-ipafont-gothic \
qt5-image-formats-plugins clang libclang-rt-14-dev openbox"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "Installing missing packages:$missing"
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

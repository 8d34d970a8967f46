#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
# Run as root, or through sudo. Safe to run again: it installs what is missing.
set -eu

packages="
  build-essential cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  unicode-data locales
  fonts-arphic-uming
  xvfb xauth desktop-file-utils
  clang-14 libclang-rt-14-dev
  qt6-translations-l10n appstream
  manpages-zh fortunes-zh
"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

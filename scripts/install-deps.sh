#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
# Run as root, or through sudo. Safe to run again: it installs what is missing.
set -eu

packages="
  build-essential cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  unicode-data locales opencc libopencc-data
  manpages-zh fortunes-zh
  fonts-arphic-uming
  xvfb xauth desktop-file-utils openbox libxcb-xtest0-dev
  clang-14 libclang-rt-14-dev clang-format-14
  qt6-translations-l10n appstream
  debhelper dpkg-dev fakeroot lintian man-db bash-completion zsh
  acl attr gettext
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
  wine wine64 fonts-wine nsis osslsigncode openssl
  python3-dev python3-pybind11 pybind11-dev python3-pytest dh-python
  python3-distributed slurm-wlm munge parallel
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

# The command line's messages are tested in these locales.
locales_missing=""
for l in zh_CN zh_TW; do
  locale -a 2>/dev/null | grep -qix "$l.utf-\?8" || locales_missing="$locales_missing $l"
done
if [ -n "$locales_missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  for l in $locales_missing; do
    grep -qx "$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null ||
      echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen
fi

#!/bin/sh
# Builds the Debian package from the tree into build/package/ and checks it
# with lintian (errors fail; warnings are shown). With --install-check, and as
# root on a machine where ziqiao is not installed already, also installs the
# package with apt, checks what landed, and removes it again.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build/package"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# dpkg-buildpackage writes beside the source folder: build a copy of the
# committed tree (and the changes not yet committed), not the work tree's
# build folders.
mkdir -p "$work/ziqiao" "$out"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/ziqiao"
(cd "$work/ziqiao" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc 2>/dev/null || echo 2)" \
    dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) || {
  tail -40 "$work/build.log"
  exit 1
}
rm -f "$out"/ziqiao_*.deb
cp "$work"/ziqiao_*.deb "$out/"
deb=$(ls "$out"/ziqiao_*.deb)
echo "built $deb"

# --fail-on error: a tag of severity error fails the build.
lintian --fail-on error --info --display-level ">=warning" "$deb"
echo "lintian: no errors"

[ "${1:-}" = "--install-check" ] || exit 0
if [ "$(id -u)" -ne 0 ] || dpkg-query -W -f='${Status}' ziqiao 2>/dev/null | grep -q "ok installed"; then
  echo "install check skipped: needs root and a machine without ziqiao installed"
  exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L ziqiao)
for f in /usr/bin/ziqiao /usr/bin/ziqiao-cli /usr/share/man/man1/ziqiao-cli.1.gz \
  /usr/share/bash-completion/completions/ziqiao-cli /usr/share/doc/ziqiao/copyright; do
  [ -e "$f" ] || { echo "not installed: $f"; exit 1; }
done
man -w ziqiao-cli >/dev/null
ziqiao-cli --version
printf '\244\244\244\345\n' | ziqiao-cli -s | od -An -tx1
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ziqiao >/dev/null
for f in $files; do
  if [ -f "$f" ] || [ -L "$f" ]; then echo "left behind after removal: $f"; exit 1; fi
done
echo "installed, used and removed cleanly"

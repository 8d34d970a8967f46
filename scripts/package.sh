#!/bin/sh
# Builds the Debian packages of debian/control from the tree into
# build/package/ and checks them with lintian (errors fail; warnings are
# shown). With --install-check, and as root on a machine where none of them is
# installed already, also installs each package with apt, runs what it holds,
# and purges them all again, with whatever apt pulled in for them.
# ZIQIAO_JOBS limits the build's parallel jobs.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build/package"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

packages=$(sed -n 's/^Package: *//p' debian/control)
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb() { echo "$out/${1}_${version}_$arch.deb"; }

# dpkg-buildpackage writes beside the source folder: build a copy of the
# committed tree (and the changes not yet committed), not the work tree's
# build folders.
mkdir -p "$work/ziqiao" "$out"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/ziqiao"
(cd "$work/ziqiao" &&
  DEB_BUILD_OPTIONS="noautodbgsym parallel=${ZIQIAO_JOBS:-$(nproc 2>/dev/null || echo 2)}" \
    dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) || {
  tail -40 "$work/build.log"
  exit 1
}
rm -f "$out"/*.deb
debs=
for p in $packages; do
  cp "$work/${p}_${version}_$arch.deb" "$out/"
  debs="$debs $(deb "$p")"
  echo "built $(deb "$p")"
done

# --fail-on error: a tag of severity error fails the build.
# shellcheck disable=SC2086
lintian --fail-on error --info --display-level ">=warning" $debs
echo "lintian: no errors"

# A server takes the command line without the window's libraries.
cli_depends=$(dpkg-deb -f "$(deb ziqiao-cli)" Depends)
if echo "$cli_depends" | grep -Eiq 'qt|libx|libgl|libegl|libfontconfig|libfreetype'; then
  echo "ziqiao-cli depends on a library of the window: $cli_depends"
  exit 1
fi
echo "ziqiao-cli depends on: $cli_depends"

[ "${1:-}" = "--install-check" ] || exit 0
for p in $packages; do
  if [ "$(id -u)" -ne 0 ] || dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    echo "install check skipped: needs root and a machine without $p installed"
    exit 0
  fi
done

installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' | sed -n 's/^ii  *//p' | sort; }
before="$work/before"
installed >"$before"
apt() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends "$@" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    return 1
  }
}
# Whatever happens, the machine is left with the packages it had: ours and
# what apt installed for them (marked automatic) are purged again. A package
# that someone else installs meanwhile is theirs, and stays.
added() {
  installed | comm -13 "$before" - | sed 's/:.*//' | sort -u >"$work/new"
  { echo "$packages" | tr ' ' '\n'; apt-mark showauto; } | sort -u | comm -12 "$work/new" -
}
restore() {
  leftover=$(added)
  # shellcheck disable=SC2086
  [ -z "$leftover" ] || apt purge $leftover
}
trap 'restore; rm -rf "$work"' EXIT

# Each package on top of the ones before it, so that the command line is seen
# to work without the window. $1 is the package; the files it must hold follow.
install_one() {
  p=$1
  shift
  apt install "$(deb "$p")"
  for f in "$@"; do
    [ -e "$f" ] || {
      echo "$p did not install $f"
      exit 1
    }
  done
  dpkg -L "$p" >>"$work/files"
  echo "$p" >>"$work/checked"
  echo "installed $p"
}

install_one ziqiao-cli /usr/bin/ziqiao-cli /usr/share/man/man1/ziqiao-cli.1.gz \
  /usr/share/bash-completion/completions/ziqiao-cli /usr/share/zsh/vendor-completions/_ziqiao-cli \
  /usr/share/locale/zh_CN/LC_MESSAGES/ziqiao-cli.mo /usr/share/locale/zh_TW/LC_MESSAGES/ziqiao-cli.mo \
  /usr/share/doc/ziqiao-cli/copyright
[ ! -e /usr/bin/ziqiao ] || {
  echo "the window came with ziqiao-cli"
  exit 1
}
man -w ziqiao-cli >/dev/null
[ "$(ziqiao-cli --version)" = "ziqiao-cli $version" ] || {
  echo "ziqiao-cli --version says: $(ziqiao-cli --version)"
  exit 1
}
ziqiao-cli --help | grep -q -- '--from' || {
  echo "ziqiao-cli --help lists no --from"
  exit 1
}
# Real text through each installed converter, in and out through iconv:
# BIG5 in, GB2312 out, by words.
printf '頭髮、計算機、後來\n遊戲佈告欄，週末見。\n' | iconv -f UTF-8 -t BIG5 >"$work/sample.big5"
simplified='头发、计算机、后来
游戏布告栏，周末见。'
expect_simplified() {
  got=$(iconv -f GB2312 -t UTF-8 "$work/$2")
  [ "$got" = "$simplified" ] || {
    echo "$1 wrote: $got"
    exit 1
  }
}
ziqiao-cli -s "$work/sample.big5" >"$work/cli.gb"
expect_simplified "ziqiao-cli -s" cli.gb
# The installed catalogues are the ones the program finds.
said=$(LC_ALL=C.UTF-8 LANGUAGE=zh_CN ziqiao-cli -s "$work/none" 2>&1 >/dev/null || true)
echo "$said" | grep -q '无法打开' || {
  echo "ziqiao-cli spoke no simplified Chinese: $said"
  exit 1
}
echo "ziqiao-cli: version, help, a conversion and its messages"

install_one ziqiao /usr/bin/ziqiao /usr/share/man/man1/ziqiao.1.gz \
  /usr/share/applications/io.github.ziqiao.Ziqiao.desktop \
  /usr/share/metainfo/io.github.ziqiao.Ziqiao.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/io.github.ziqiao.Ziqiao.svg \
  /usr/share/ziqiao/ziqiao.html /usr/share/doc/ziqiao/copyright
man -w ziqiao >/dev/null
if ldd /usr/bin/ziqiao | grep -q 'not found'; then
  ldd /usr/bin/ziqiao
  exit 1
fi
# The window has no --version: it must come up on Qt's screenless platform and
# still be running when stopped (and end on SIGTERM).
status=0
QT_QPA_PLATFORM=offscreen timeout -k 5 3 ziqiao >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || {
  echo "the window ended with status $status before it was stopped:"
  cat "$work/window.log"
  exit 1
}
echo "ziqiao: the window came up"

install_one libziqiao1 /usr/lib/"$(dpkg-architecture -qDEB_HOST_MULTIARCH)"/libziqiao.so.1 \
  /usr/share/doc/libziqiao1/copyright
install_one libziqiao-dev /usr/include/ziqiao.h /usr/share/doc/libziqiao-dev/copyright
# A C program built as a user builds one, with the installed header, link and
# pkg-config file, must load the installed library and write what ziqiao-cli
# writes.
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/filter" "$root/tests/lib/ziqiao_filter.c" \
  $(pkg-config --cflags --libs ziqiao)
ldd "$work/filter" | grep -Eq "=> (/usr)?/lib/[^ ]*/libziqiao\.so\.1 " || {
  ldd "$work/filter"
  exit 1
}
"$work/filter" s - - <"$work/sample.big5" >"$work/c.gb" 2>"$work/c.err"
grep -q "^version $version: big5 to gb2312, 0 lost, 0 refused" "$work/c.err" || {
  cat "$work/c.err"
  exit 1
}
expect_simplified "a C program over libziqiao" c.gb
cmp "$work/cli.gb" "$work/c.gb"
echo "libziqiao-dev: a C program built with pkg-config converts as ziqiao-cli does"

install_one python3-ziqiao /usr/share/doc/python3-ziqiao/copyright
# Debian's Python, isolated from the environment and the current folder, so
# that the module found is the installed one.
/usr/bin/python3 -I -c 'import ziqiao; print(ziqiao.__file__)' | grep -q '^/usr/lib/python3/dist-packages/' || {
  echo "the installed module is not the one imported"
  exit 1
}
/usr/bin/python3 -I -c 'import sys, ziqiao; sys.stdout.buffer.write(ziqiao.convert(sys.stdin.buffer.read(), "s"))' \
  <"$work/sample.big5" >"$work/py.gb"
expect_simplified "ziqiao.convert" py.gb
cmp "$work/cli.gb" "$work/py.gb"
echo "python3-ziqiao: ziqiao.convert converts as ziqiao-cli does"

sort "$work/checked" >"$work/checked.sorted"
unchecked=$(echo "$packages" | sort | comm -23 - "$work/checked.sorted")
[ -z "$unchecked" ] || {
  echo "no install check for: $unchecked"
  exit 1
}
restore
sort -u "$work/files" | while read -r f; do
  if [ -f "$f" ] || [ -L "$f" ]; then
    echo "left behind after removal: $f"
    exit 1
  fi
done
removed=$(installed | comm -23 "$before" -)
leftover=$(added)
[ -z "$removed$leftover" ] || {
  echo "the check changed the machine: removed $removed, left $leftover"
  exit 1
}
echo "installed, used and purged cleanly"

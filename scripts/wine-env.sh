#!/bin/sh
# Runs a command (ctest, as a rule) with Wine made ready for the Windows
# build's tests, then stops Wine again:
#   sh scripts/wine-env.sh BUILD_DIR COMMAND [ARGUMENT...]
# The Wine prefix lies in BUILD_DIR/wine-prefix and is made on first use.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR COMMAND [ARGUMENT...]" >&2
  exit 2
fi

# Debian's wine64 has no preloader to hold Windows' fixed addresses before
# the kernel lays out a process, and the kernel starts the heap anywhere in
# the gigabyte above the loader: about one Wine start in 5000 finds the
# shared user data page taken and ends at once, saying so only on Wine's
# error channel. So the whole run, the prefix's own programs too, goes
# without address randomisation (scripts/wine-run.sh says more).
if read -r persona </proc/self/personality 2>/dev/null &&
  [ $((0x$persona & 0x0040000)) -eq 0 ]; then
  if setarch -R true 2>/dev/null; then
    exec setarch -R sh "$0" "$@"
  fi
  echo "$0: setarch -R is refused here: a Wine start may now and then fail" >&2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift

wine=$(command -v wine || true)
if [ -z "$wine" ] || ! command -v wineserver >/dev/null; then
  echo "$0: Wine is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# Wine takes each process's code page from its locale (zh_CN.UTF-8: 936)
# and turns file names into the system's through glibc's locale data:
# without zh_CN.UTF-8 installed, CreateFileW fails on a Chinese name.
# install-deps.sh generates it; where it could not, it is made here.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  LOCPATH="$build/locale"
  export LOCPATH
  if [ ! -d "$LOCPATH/zh_CN.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8"
  fi
fi
export LC_ALL=zh_CN.UTF-8

export WINEPREFIX="$build/wine-prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No offer to install Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

# One server for the whole run: without it each test pays Wine's cold start.
# It is stopped the way Wine means it to be, not by killing its processes.
# A server left by a run that was cut short is stopped first.
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
wineserver -p

# The first program starts the prefix's daemons, and they inherit its
# standard error: were that a pipe (ctest reading a test), whoever reads it
# would wait for ever. So the first program is this one, with nowhere to
# write to.
stamp="$WINEPREFIX/.made"
if [ ! -e "$stamp" ]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  touch "$stamp"
else
  "$wine" wineboot </dev/null >/dev/null 2>&1
fi

# The tests' windows are drawn by Wine's null display driver: they need no X
# server and disturb none, and the dialog manager works as with any other.
# The prefix's desktop started before the setting: it is started again.
if [ ! -e "$WINEPREFIX/.null-display" ]; then
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -p
  "$wine" wineboot </dev/null >/dev/null 2>&1
  touch "$WINEPREFIX/.null-display"
fi

# Wine's own fonts (Marlett draws the title bar's buttons) into the prefix,
# whose Fonts folder Debian's Wine leaves empty.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -e "$fonts/marlett.ttf" ]; then
  if [ ! -e /usr/share/wine/fonts/marlett.ttf ]; then
    echo "$0: Wine's fonts are missing (Debian package fonts-wine)" >&2
    exit 1
  fi
  mkdir -p "$fonts"
  for f in /usr/share/wine/fonts/*; do
    [ -e "$fonts/${f##*/}" ] || cp "$f" "$fonts/"
  done
fi

# The dialogs' fonts fall back to a Chinese one, so that a screenshot of a
# dialog under the prefix shows its Chinese labels.
if [ ! -e "$WINEPREFIX/.cjk-font" ]; then
  sh "$(dirname "$0")/wine-cjk-font.sh"
  touch "$WINEPREFIX/.cjk-font"
fi

status=0
"$@" || status=$?
exit "$status"

#!/bin/sh
# Gives the Wine prefix $WINEPREFIX a Chinese dialog font: a fresh prefix
# draws the Chinese labels of the common dialogs as empty boxes, for the
# face its dialogs ask for under a Chinese locale (SimSun, through MS Shell
# Dlg) is not there. Those faces are given AR PL UMing (Debian package
# fonts-arphic-uming) instead, as a Chinese Windows gives them SimSun.
#   WINEPREFIX=... sh scripts/wine-cjk-font.sh
set -eu
font=/usr/share/fonts/truetype/arphic/uming.ttc
if [ ! -e "$font" ]; then
  echo "$0: $font is missing (Debian package fonts-arphic-uming)" >&2
  exit 1
fi
: "${WINEPREFIX:?names the Wine prefix}"
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
[ -e "$fonts/uming.ttc" ] || ln -s "$font" "$fonts/uming.ttc"
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for face in 'SimSun' 'NSimSun' 'MS Shell Dlg' 'MS Shell Dlg 2'; do
  wine reg add "$key" /v "$face" /d 'AR PL UMing CN' /f </dev/null >/dev/null 2>&1
done

#!/bin/sh
# Cross-builds the Windows preset with mingw-w64 and runs its tests under
# Wine, in a prefix of the build tree (made on first use; ZIQIAO_FRESH_PREFIX=1
# makes it anew).
set -eu
cd "$(dirname "$0")/.."
jobs=${ZIQIAO_JOBS:-$(nproc 2>/dev/null || echo 2)}

echo "== windows"
# The Linux program of the default build (or ZIQIAO_LINUX_CLI), for the
# test that compares the two programs' bytes; without it that test is
# skipped.
linux_cli=${ZIQIAO_LINUX_CLI:-$PWD/build/default/bin/ziqiao-cli}
if [ -x "$linux_cli" ]; then
  cmake --preset windows -DZIQIAO_LINUX_CLI="$linux_cli" >/dev/null
else
  echo "$0: no $linux_cli (the default build): the same-bytes test is skipped" >&2
  cmake --preset windows -DZIQIAO_LINUX_CLI= >/dev/null
fi
cmake --build --preset windows -j "$jobs"
cmake --build --preset windows -j "$jobs" --target installer
# A prefix's server is found by the folder's inode: one left running by a
# run that was cut short would serve a new prefix that gets the same inode.
prefix="$PWD/build/windows/wine-prefix"
if [ "${ZIQIAO_FRESH_PREFIX:-0}" = 1 ] && [ -d "$prefix" ]; then
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
sh scripts/wine-env.sh build/windows ctest --preset windows -j "$jobs"

# The release zip, for whoever wants to try the programs on Windows.
cpack --config build/windows/CPackConfig.cmake >/dev/null
echo "windows package: $(ls build/windows/package/ziqiao-*-win64.zip)"
echo "windows installer: $(ls build/windows/package/ziqiao-*-win64-setup.exe)"

#!/bin/sh
# Cross-builds the Windows preset with mingw-w64 and runs its tests under
# Wine, in a prefix of the build tree (made on first use; ZIQIAO_FRESH_PREFIX=1
# makes it anew).
set -eu
cd "$(dirname "$0")/.."
jobs=${ZIQIAO_JOBS:-$(nproc 2>/dev/null || echo 2)}

echo "== windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
if [ "${ZIQIAO_FRESH_PREFIX:-0}" = 1 ]; then rm -rf build/windows/wine-prefix; fi
sh scripts/wine-env.sh build/windows ctest --preset windows -j "$jobs"

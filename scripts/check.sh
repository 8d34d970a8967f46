#!/bin/sh
# Builds and runs every test: the default build, the sanitizer build
# (AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors), the
# ThreadSanitizer build (the threaded conversion and the batch; any report
# fails the test) and the release build (-O3, warnings as errors), which the
# benchmarks use.
# Headless: the window's tests draw off screen.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

for preset in default debug-asan tsan release; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The Windows build (mingw-w64), its tests under Wine.
sh scripts/check-windows.sh

# The Debian packages: built, checked by lintian, and (as root, where they are
# not installed already) each installed and run, then purged.
sh scripts/package.sh --install-check

# Then a short fuzzing run of every target (ZIQIAO_FUZZ_SECONDS each).
sh scripts/fuzz.sh "${ZIQIAO_FUZZ_SECONDS:-60}"

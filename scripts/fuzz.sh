#!/bin/sh
# Builds the fuzz targets with clang and runs each over its seed corpus.
#   scripts/fuzz.sh [SECONDS_EACH]     (default 60)
# New inputs that raise coverage go to a scratch corpus under build/fuzz, so
# the committed seeds stay small; a crash leaves crash-* in build/fuzz/ and
# fails the script.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"

status=0
for target in build/fuzz/bin/fuzz_*; do
  name=$(basename "$target")
  seeds=fuzz/corpus/${name#fuzz_}
  scratch=build/fuzz/corpus/${name#fuzz_}
  mkdir -p "$scratch"
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix=build/fuzz/ -print_final_stats=1 "$scratch" "$seeds" 2>build/fuzz/$name.log; then
    status=1
    tail -n 40 build/fuzz/$name.log
  fi
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec)|Done [0-9]+ runs' build/fuzz/$name.log | tail -n 3
done
exit $status

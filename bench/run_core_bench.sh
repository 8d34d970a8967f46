#!/bin/sh
# Runs the core benchmarks: the split and the converters on 4 MB corpora,
# then the window's whole run on a 100 MB BIG5 file with its peak memory.
#   bench/run_core_bench.sh [BUILD_DIR]   (default: build/release)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
bin=$build/bin/ziqiao_core_bench
[ -x "$bin" ] || { echo "build $bin first: cmake --preset release && cmake --build --preset release" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_corpus.py" --encoding big5 --size 100000000 "$work/big.big5"

"$bin" --benchmark_filter='SplitLines|Convert' --benchmark_repetitions=5 \
       --benchmark_report_aggregates_only=true
# A fresh process, so its peak memory is the run's alone.
ZIQIAO_RUN_FILE="$work/big.big5" "$bin" --benchmark_filter=WholeRun

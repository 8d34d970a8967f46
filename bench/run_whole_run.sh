#!/bin/sh
# The window's whole run on 100 MB of each kind of input, each in a fresh
# process: real BIG5 text (Debian's manpages-zh, zh_TW, through iconv), and
# three synthetic kinds whose line list costs most per byte: 6-byte lines,
# "a" lines and empty lines. Prints input MB/s and peak memory / file size.
#   bench/run_whole_run.sh [BUILD_DIR] [SIZE_BYTES]   (default: build/release, 100000000)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
size=${2:-100000000}
bin=$build/bin/ziqiao_whole_run
[ -x "$bin" ] || { echo "build $bin first: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
[ -d /usr/share/man/zh_TW ] || { echo "install manpages-zh for the real text" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Repeats the bytes of $1 into $2 until it holds exactly $size bytes
# (doubling, so a seed of one byte is as quick as a big one).
fill() {
    cp "$1" "$2"
    while [ "$(stat -c %s "$2")" -lt "$size" ]; do
        cat "$2" "$2" > "$2.next" && mv "$2.next" "$2"
    done
    truncate -s "$size" "$2"
}

find /usr/share/man/zh_TW -name '*.gz' | sort | xargs zcat | iconv -c -f UTF-8 -t BIG5 > "$work/seed.real"
fill "$work/seed.real" "$work/real.big5"
printf '\244\244\244\345a\n' > "$work/seed.six"        # 中文a: 6 bytes with the line feed
fill "$work/seed.six" "$work/six.big5"
printf 'a\n' > "$work/seed.a"
fill "$work/seed.a" "$work/a.big5"
printf '\n' > "$work/seed.empty"
fill "$work/seed.empty" "$work/empty.big5"

for kind in real six a empty; do
    printf '%-6s ' "$kind"
    "$bin" "$work/$kind.big5" "$work/out"
done

#!/usr/bin/env python3
"""Times ziqiao-cli against other converters on the same corpus, in one run.

Builds a corpus of each set with make_corpus.py (100 MB by default, kept in
the work folder, never committed), then runs every tool on it side by side:
ziqiao-cli in both directions, with --raw and with -o, glibc iconv's table
conversion, Debian's cconv, the phrase-level pipeline iconv | opencc |
iconv, and cat and dd as the floor. Each reads the corpus from the page
cache and writes a file in the work folder. Prints MB/s (10^6 bytes of
input per second) and peak resident memory, each as a ratio to ziqiao-cli
in the same direction, the medians of the runs; then ziqiao-cli's peak
memory at 10 MB, 100 MB and 1 GB, and the targets.

  compare_peers.py [--cli PATH] [--size BYTES] [--runs N] [--work DIR]

Tools that are not installed are left out (apt-get install cconv opencc
time); /usr/bin/time is needed for the memory figures.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIME = "/usr/bin/time"
# A tool slower than this per run is timed fewer times.
SLOW_SECONDS = 10.0
SLOW_RUNS = 3


def sh_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


def measure(command, runs, scratch, must_succeed=True, output=None):
    """Runs a shell command `runs` times; (median seconds, median peak KiB, runs).
    iconv -c exits with 1 when it dropped characters, so a peer's status is
    not held against it; what it wrote is checked instead."""
    seconds, peaks = [], []
    report = os.path.join(scratch, "time.txt")
    for i in range(runs):
        # Cutting the last run's output to zero would be timed too.
        if output and os.path.exists(output):
            os.remove(output)
        argv = [TIME, "-f", "%M", "-o", report, "sh", "-c", command]
        start = time.perf_counter()
        done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if must_succeed and done.returncode != 0:
            sys.exit(f"failed ({done.returncode}): {command}\n{done.stderr.decode(errors='replace')}")
        with open(report) as f:
            peaks.append(int(f.read().split()[-1]))
        seconds.append(elapsed)
        if i == 0 and elapsed > SLOW_SECONDS:
            runs = min(runs, SLOW_RUNS)
        if len(seconds) >= runs:
            break
    return statistics.median(seconds), statistics.median(peaks), len(seconds)


def make_corpus(path, encoding, size, seed):
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    print(f"generating {path} ({size / 1e6:.0f} MB {encoding})", file=sys.stderr)
    subprocess.run([sys.executable, os.path.join(HERE, "make_corpus.py"), "--encoding", encoding,
                    "--size", str(size), "--seed", str(seed), path], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "release", "bin", "ziqiao-cli"))
    ap.add_argument("--size", type=int, default=100_000_000, help="corpus bytes (default 100 MB)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", help="folder for the corpora and outputs (default: a temporary one)")
    args = ap.parse_args()

    if not os.access(args.cli, os.X_OK):
        sys.exit(f"no ziqiao-cli at {args.cli}: build it first, or give --cli")
    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is needed for the memory figures (package time)")
    work = args.work or tempfile.mkdtemp(prefix="ziqiao-peers-")
    os.makedirs(work, exist_ok=True)
    try:
        run(args, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


def run(args, work):
    big5 = os.path.join(work, "corpus.big5")
    gb = os.path.join(work, "corpus.gb2312")
    make_corpus(big5, "big5", args.size, 1)
    make_corpus(gb, "gb2312", args.size, 2)
    out = os.path.join(work, "out")
    cli = sh_quote(args.cli)
    b, g, o = sh_quote(big5), sh_quote(gb), sh_quote(out)

    # (direction, name, command, input): ours first in each direction.
    tools = [
        ("BIG5 > GB2312", "ziqiao-cli -s", f"{cli} -s {b} > {o}", big5),
        ("BIG5 > GB2312", "ziqiao-cli -s --raw", f"{cli} -s --raw {b} > {o}", big5),
        ("BIG5 > GB2312", "ziqiao-cli -s -o FILE (synced, renamed)", f"{cli} -s -o {o} {b}", big5),
    ]
    if shutil.which("iconv"):
        tools.append(("BIG5 > GB2312", "glibc iconv -f BIG5 -t EUC-CN -c",
                      f"iconv -f BIG5 -t EUC-CN -c {b} > {o}", big5))
    if shutil.which("cconv"):
        tools.append(("BIG5 > GB2312", "cconv -f BIG5 -t GB2312", f"cconv -f BIG5 -t GB2312 {b} > {o}",
                      big5))
    if shutil.which("opencc") and shutil.which("iconv"):
        tools.append(("BIG5 > GB2312", "iconv | opencc -c t2s.json | iconv",
                      f"iconv -f BIG5 -t UTF-8 -c {b} | opencc -c t2s.json | "
                      f"iconv -f UTF-8 -t EUC-CN -c > {o}", big5))
    tools += [
        ("BIG5 > GB2312", "cat (in-kernel copy_file_range)", f"cat {b} > {o}", big5),
        ("BIG5 > GB2312", "dd bs=256K (read and write)", f"dd if={b} of={o} bs=256K status=none",
         big5),
        ("GB2312 > BIG5", "ziqiao-cli -t", f"{cli} -t {g} > {o}", gb),
    ]
    if shutil.which("iconv"):
        tools.append(("GB2312 > BIG5", "glibc iconv -f EUC-CN -t BIG5 -c",
                      f"iconv -f EUC-CN -t BIG5 -c {g} > {o}", gb))
    if shutil.which("cconv"):
        tools.append(("GB2312 > BIG5", "cconv -f GB2312 -t BIG5", f"cconv -f GB2312 -t BIG5 {g} > {o}",
                      gb))
    if shutil.which("opencc") and shutil.which("iconv"):
        tools.append(("GB2312 > BIG5", "iconv | opencc -c s2t.json | iconv",
                      f"iconv -f EUC-CN -t UTF-8 -c {g} | opencc -c s2t.json | "
                      f"iconv -f UTF-8 -t BIG5 -c > {o}", gb))

    # Into the page cache, so that every tool reads from memory.
    for path in (big5, gb):
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass

    results = []
    for direction, name, command, source in tools:
        seconds, peak, runs = measure(command, args.runs, work, name.startswith("ziqiao-cli"), out)
        # A converter that gave up early would look fast: such a figure is no figure.
        written = os.path.getsize(out)
        note = "" if written * 2 >= os.path.getsize(source) else \
            f"stopped early: wrote {written:,} bytes of {os.path.getsize(source):,}"
        results.append((direction, name, os.path.getsize(source) / seconds / 1e6, peak / 1024, runs,
                        note))
        print(f"  {name}: {results[-1][2]:.0f} MB/s {note}", file=sys.stderr)

    size_mb = os.path.getsize(big5) / 1e6
    print(f"\nCorpus: {size_mb:.0f} MB of BIG5 and {os.path.getsize(gb) / 1e6:.0f} MB of GB2312 from "
          f"bench/make_corpus.py, read from the page cache, written to a file.")
    print(f"Figures are medians of {args.runs} runs ({SLOW_RUNS} for a tool slower than "
          f"{SLOW_SECONDS:.0f} s a run); ratios are to ziqiao-cli in the same direction.\n")
    header = f"{'direction':14} {'tool':40} {'MB/s':>8} {'x ours':>7} {'peak MiB':>9} {'x ours':>7} {'runs':>4}"
    print(header)
    print("-" * len(header))
    ours = {}
    for direction, name, speed, peak, runs, note in results:
        if name in ("ziqiao-cli -s", "ziqiao-cli -t"):
            ours[direction] = (speed, peak)
        base_speed, base_peak = ours[direction]
        if note:
            print(f"{direction:14} {name:40} {'-':>8} {'-':>7} {peak:9.1f} {peak / base_peak:7.2f} "
                  f"{runs:4}  {note}")
            continue
        print(f"{direction:14} {name:40} {speed:8.0f} {speed / base_speed:7.2f} {peak:9.1f} "
              f"{peak / base_peak:7.2f} {runs:4}")

    # Memory against input size: the same corpus, a tenth of it and ten times it.
    tenth = os.path.join(work, "tenth.big5")
    tenfold = os.path.join(work, "tenfold.big5")
    with open(big5, "rb") as f, open(tenth, "wb") as t:
        t.write(f.read(os.path.getsize(big5) // 10))
    with open(tenfold, "wb") as t:
        for _ in range(10):
            with open(big5, "rb") as f:
                shutil.copyfileobj(f, t, 1 << 24)
    print("\nziqiao-cli -s, peak resident memory against input size (output to /dev/null):")
    memory = []
    for path in (tenth, big5, tenfold):
        seconds, peak, runs = measure(f"{cli} -s {sh_quote(path)} > /dev/null", min(args.runs, 3), work)
        memory.append(peak / 1024)
        print(f"  {os.path.getsize(path) / 1e6:7.0f} MB: {peak / 1024:6.1f} MiB, "
              f"{os.path.getsize(path) / seconds / 1e6:.0f} MB/s")
    os.remove(tenfold)
    os.remove(tenth)

    print("\nTargets (same run):")
    named = {name: (speed, peak) for _, name, speed, peak, _, note in results if not note}
    ours_s = named["ziqiao-cli -s"][0]
    checks = []
    if "glibc iconv -f BIG5 -t EUC-CN -c" in named:
        checks.append(("throughput >= 4 x glibc iconv", ours_s / named["glibc iconv -f BIG5 -t EUC-CN -c"][0], 4.0))
    checks.append(("throughput >= 0.5 x cat", ours_s / named["cat (in-kernel copy_file_range)"][0], 0.5))
    checks.append(("throughput >= 0.5 x dd (a copy through user space)",
                   ours_s / named["dd bs=256K (read and write)"][0], 0.5))
    for label, ratio, target in checks:
        print(f"  {label:55} {ratio:6.2f}  {'met' if ratio >= target else 'NOT met'}")
    flat = max(memory) <= 16 and max(memory) <= 1.25 * min(memory)
    print(f"  {'peak memory flat in input size, <= 16 MiB at 1 GB':55} "
          f"{memory[0]:.1f} / {memory[1]:.1f} / {memory[2]:.1f} MiB  {'met' if flat else 'NOT met'}")


if __name__ == "__main__":
    main()

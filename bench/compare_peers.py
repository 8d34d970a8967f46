#!/usr/bin/env python3
"""Times ziqiao-cli against other converters on the same corpora, in one run.

Four corpora of each set, 100 MB by default, kept in the work folder and
never committed: real text (make_real_corpus.py: Debian's Chinese manual
pages and fortunes through iconv), its hanzi alone, its mostly-ASCII lines,
and synthetic text (make_corpus.py).
Every tool reads a corpus from the page cache and writes a file in the work
folder; the tools take turns, one run each in round-robin, so a drift in
the machine's speed falls on all of them alike. Prints, per corpus and
direction, each tool's MB/s (10^6 bytes of input per second, the median of
the runs), its ratio to glibc iconv and to dd bs=256K in the same turn, and
its peak resident memory; -o FILE, which syncs its temporary file before
renaming it, is set beside dd with conv=fsync. Then the targets, and with
--memory ziqiao-cli's peak memory at a tenth, once and ten times the size.
With --load N, N busy loops run beside the tools all the while (started and
stopped by the benchmark), as on a machine that others share; the load
average is printed.

  compare_peers.py [--cli PATH] [--size BYTES] [--runs N] [--work DIR] [--memory] [--opencc]
                   [--load N]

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


def measure_once(command, scratch, must_succeed, output):
    """Runs a shell command once; (seconds, peak KiB). iconv -c exits with 1
    when it dropped characters, so a peer's status is not held against it;
    what it wrote is checked instead."""
    report = os.path.join(scratch, "time.txt")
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
        return elapsed, int(f.read().split()[-1])


def measure(command, runs, scratch, must_succeed=True, output=None):
    """`runs` runs of one command; (median seconds, median peak KiB, runs)."""
    seconds, peaks = [], []
    for _ in range(runs):
        elapsed, peak = measure_once(command, scratch, must_succeed, output)
        seconds.append(elapsed)
        peaks.append(peak)
    return statistics.median(seconds), statistics.median(peaks), runs


def make_corpus(path, script, encoding, size, seed=None, kind=None):
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    print(f"generating {path} ({size / 1e6:.0f} MB {encoding})", file=sys.stderr)
    argv = [sys.executable, os.path.join(HERE, script), "--encoding", encoding, "--size", str(size)]
    if seed is not None:
        argv += ["--seed", str(seed)]
    if kind is not None:
        argv += ["--kind", kind]
    if script == "make_real_corpus.py" and encoding == "big5":
        argv.append("--plain-big5")  # -s refuses code page 950's codes, rightly
    subprocess.run(argv + [path], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "release", "bin", "ziqiao-cli"))
    ap.add_argument("--size", type=int, default=100_000_000, help="corpus bytes (default 100 MB)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", help="folder for the corpora and outputs (default: a temporary one)")
    ap.add_argument("--opencc", action="store_true",
                    help="also the phrase-level pipeline iconv | opencc | iconv (slow)")
    ap.add_argument("--memory", action="store_true",
                    help="also peak memory against input size (writes a 10 x corpus)")
    ap.add_argument("--load", type=int, default=0,
                    help="busy loops to run beside the tools, as others' work would")
    args = ap.parse_args()

    if not os.access(args.cli, os.X_OK):
        sys.exit(f"no ziqiao-cli at {args.cli}: build it first, or give --cli")
    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is needed for the memory figures (package time)")
    work = args.work or tempfile.mkdtemp(prefix="ziqiao-peers-")
    os.makedirs(work, exist_ok=True)
    loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
             for _ in range(args.load)]
    try:
        run(args, work)
    finally:
        for loop in loops:
            loop.terminate()
            loop.wait()
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


def tools_for(cli, source, out, simplified, opencc):
    """(name, command) of every tool in one direction; ours first."""
    d = "-s" if simplified else "-t"
    b, o = sh_quote(source), sh_quote(out)
    src, dst = ("BIG5", "EUC-CN") if simplified else ("EUC-CN", "BIG5")
    c = f"{d} --chars"
    tools = [
        (f"ziqiao-cli {d}", f"{cli} {d} {b} > {o}"),
        (f"ziqiao-cli {d} -j 1", f"{cli} {d} -j 1 {b} > {o}"),
        (f"ziqiao-cli {c}", f"{cli} {c} {b} > {o}"),
        (f"ziqiao-cli {c} --force", f"{cli} {c} --force {b} > {o}"),
        (f"ziqiao-cli {c} -j 1", f"{cli} {c} -j 1 {b} > {o}"),
        (f"ziqiao-cli {d} --window-format", f"{cli} {d} --window-format {b} > {o}"),
        (f"ziqiao-cli {c} -o FILE", f"{cli} {c} -o {o} {b}"),
        (f"cat | ziqiao-cli {c} | cat", f"cat {b} | {cli} {c} | cat > {o}"),
    ]
    if shutil.which("iconv"):
        tools.append(("iconv -c", f"iconv -f {src} -t {dst} -c {b} > {o}"))
    if shutil.which("cconv"):
        c_src, c_dst = ("BIG5", "GB2312") if simplified else ("GB2312", "BIG5")
        tools.append(("cconv", f"cconv -f {c_src} -t {c_dst} {b} > {o}"))
    if opencc and shutil.which("opencc") and shutil.which("iconv"):
        conf = "t2s.json" if simplified else "s2t.json"
        tools.append((f"iconv | opencc {conf} | iconv",
                      f"iconv -f {src} -t UTF-8 -c {b} | opencc -c {conf} | "
                      f"iconv -f UTF-8 -t {dst} -c > {o}"))
    tools += [
        ("dd bs=256K", f"dd if={b} of={o} bs=256K status=none"),
        ("dd bs=256K conv=fsync", f"dd if={b} of={o} bs=256K conv=fsync status=none"),
    ]
    return tools


def run(args, work):
    corpora = []
    for kind, script, text in (("real", "make_real_corpus.py", None),
                               ("hanzi", "make_real_corpus.py", "hanzi"),
                               ("ascii", "make_real_corpus.py", "mostly-ascii"),
                               ("synthetic", "make_corpus.py", None)):
        for encoding, simplified, seed in (("big5", True, 1), ("gb2312", False, 2)):
            path = os.path.join(work, f"{kind}.{encoding}")
            make_corpus(path, script, encoding, args.size, seed if kind == "synthetic" else None,
                        text)
            corpora.append((kind, "BIG5 > GB2312" if simplified else "GB2312 > BIG5", path,
                            simplified))
    out = os.path.join(work, "out")
    cli = sh_quote(args.cli)
    verbose = subprocess.run([args.cli, "--version", "--verbose"], stdout=subprocess.PIPE,
                             text=True).stdout.strip().splitlines()

    # Every (corpus, tool), timed in turns: one run of each, then again.
    entries = []
    for kind, direction, path, simplified in corpora:
        for name, command in tools_for(cli, path, out, simplified, args.opencc):
            entries.append({"kind": kind, "direction": direction, "path": path, "name": name,
                            "command": command, "seconds": [], "peaks": [], "note": ""})
    for path in {e["path"] for e in entries}:
        with open(path, "rb") as f:  # into the page cache
            while f.read(1 << 24):
                pass
    loads = []
    for turn in range(args.runs):
        print(f"turn {turn + 1} of {args.runs}", file=sys.stderr)
        loads.append(os.getloadavg()[0])
        for e in entries:
            if e["note"]:
                continue
            ours = e["name"].startswith("ziqiao-cli")
            seconds, peak = measure_once(e["command"], work, ours, out)
            # A converter that gave up early would look fast: such a figure is no figure.
            written = os.path.getsize(out) if os.path.exists(out) else 0
            if written * 2 < os.path.getsize(e["path"]):
                e["note"] = f"stopped early: wrote {written:,} bytes"
            e["seconds"].append(seconds)
            e["peaks"].append(peak)

    cpu = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    print(f"\n{cpu}, {os.cpu_count()} processors; {'; '.join(verbose)}")
    print(f"Load average (1 min) at the turns: {min(loads):.1f} to {max(loads):.1f}"
          + (f", with {args.load} busy loops beside" if args.load else ""))
    print(f"Corpora of {args.size / 1e6:.0f} MB, from the page cache to a file; medians of "
          f"{args.runs} runs taken in turns; x iconv and x dd are to glibc iconv -c and to "
          f"dd bs=256K on the same corpus.\n")
    header = (f"{'corpus':9} {'direction':14} {'tool':34} {'MB/s':>7} {'x iconv':>8} {'x dd':>6} "
              f"{'peak MiB':>9}")
    print(header)
    print("-" * len(header))
    figures = {}
    for e in entries:
        size = os.path.getsize(e["path"])
        e["speed"] = size / statistics.median(e["seconds"]) / 1e6
        e["peak"] = statistics.median(e["peaks"]) / 1024
        figures[(e["kind"], e["direction"], e["name"])] = e
    for e in entries:
        key = (e["kind"], e["direction"])
        iconv = figures.get(key + ("iconv -c",))
        dd = figures.get(key + ("dd bs=256K",))
        if "-o FILE" in e["name"]:
            dd = figures.get(key + ("dd bs=256K conv=fsync",))
        x_iconv = f"{e['speed'] / iconv['speed']:8.2f}" if iconv and not iconv["note"] else f"{'-':>8}"
        x_dd = f"{e['speed'] / dd['speed']:6.2f}" if dd else f"{'-':>6}"
        if e["note"]:
            print(f"{e['kind']:9} {e['direction']:14} {e['name']:34} {'-':>7} {'-':>8} {'-':>6} "
                  f"{e['peak']:9.1f}  {e['note']}")
            continue
        print(f"{e['kind']:9} {e['direction']:14} {e['name']:34} {e['speed']:7.0f} {x_iconv} {x_dd} "
              f"{e['peak']:9.1f}")
    print("(-o FILE is set against dd conv=fsync: both sync the file they wrote.)")

    print("\nTargets (the check, the threads and the pipes by characters, the default by words):")

    def target(label, ratio, goal, at_most=False):
        met = ratio <= goal if at_most else ratio >= goal
        print(f"  {label:62} {ratio:6.2f}  {'met' if met else 'NOT met'}")

    for kind in ("real", "hanzi", "ascii"):
        for direction, d in (("BIG5 > GB2312", "-s"), ("GB2312 > BIG5", "-t")):
            c = f"{d} --chars"
            f = {name: figures.get((kind, direction, name)) for name in (
                f"ziqiao-cli {d}", f"ziqiao-cli {d} -j 1", f"ziqiao-cli {c}",
                f"ziqiao-cli {c} --force", f"ziqiao-cli {c} -j 1", "iconv -c",
                f"cat | ziqiao-cli {c} | cat")}
            chars, words, iconv = f[f"ziqiao-cli {c}"], f[f"ziqiao-cli {d}"], f["iconv -c"]
            where = f"{kind}, {direction}:"
            target(f"{where} time of {c} / of {c} --force <= 1.15",
                   f[f"ziqiao-cli {c} --force"]["speed"] / chars["speed"], 1.15, at_most=True)
            target(f"{where} {c} / {c} -j 1 >= 1 (never slower)",
                   chars["speed"] / f[f"ziqiao-cli {c} -j 1"]["speed"], 1.0)
            target(f"{where} {d} / {d} -j 1 >= 1 (never slower)",
                   words["speed"] / f[f"ziqiao-cli {d} -j 1"]["speed"], 1.0)
            target(f"{where} pipes / file >= 0.8",
                   f[f"cat | ziqiao-cli {c} | cat"]["speed"] / chars["speed"], 0.8)
            if iconv and not iconv["note"]:
                target(f"{where} {c} >= 2 x iconv", chars["speed"] / iconv["speed"], 2.0)
                if kind == "hanzi" and d == "-t":
                    target(f"{where} {c} >= 3 x iconv", chars["speed"] / iconv["speed"], 3.0)
                if kind == "real":
                    target(f"{where} {d} (words) >= 2 x iconv",
                           words["speed"] / iconv["speed"], 2.0)
            for e, name in ((words, d), (chars, c)):
                target(f"{where} {name} peak <= 16 MiB", e["peak"], 16, at_most=True)

    print("\nTargets of the previous round (real text):")
    for direction, d in (("BIG5 > GB2312", "-s"), ("GB2312 > BIG5", "-t")):
        iconv = figures.get(("real", direction, "iconv -c"))
        dd = figures[("real", direction, "dd bs=256K")]
        for name in (f"ziqiao-cli {d} --window-format", f"ziqiao-cli {d} --chars"):
            ours = figures[("real", direction, name)]
            if iconv:
                target(f"{name} >= 4 x iconv", ours["speed"] / iconv["speed"], 4.0)
            target(f"{name} >= 0.5 x dd", ours["speed"] / dd["speed"], 0.5)

    if not args.memory:
        return
    real = os.path.join(work, "real.big5")
    tenth = os.path.join(work, "tenth.big5")
    tenfold = os.path.join(work, "tenfold.big5")
    with open(real, "rb") as f, open(tenth, "wb") as t:
        t.write(f.read(os.path.getsize(real) // 10))
    with open(tenfold, "wb") as t:
        for _ in range(10):
            with open(real, "rb") as f:
                shutil.copyfileobj(f, t, 1 << 24)
    print("\nziqiao-cli -s, peak resident memory against input size (output to /dev/null):")
    for path in (tenth, real, tenfold):
        seconds, peak, _ = measure(f"{cli} -s {sh_quote(path)} > /dev/null", min(args.runs, 3), work)
        print(f"  {os.path.getsize(path) / 1e6:7.0f} MB: {peak / 1024:6.1f} MiB, "
              f"{os.path.getsize(path) / seconds / 1e6:.0f} MB/s")
    os.remove(tenfold)
    os.remove(tenth)


if __name__ == "__main__":
    main()

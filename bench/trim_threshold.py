#!/usr/bin/env python3
"""Times one call over many files with and without glibc's trim threshold.

A Dask cluster puts MALLOC_TRIM_THRESHOLD_=65536 into the environment of
what it starts; glibc then returns freed memory to the system at once, so
a program that takes large buffers afresh for every file maps, faults and
unmaps them every time. This writes FILES files of real text (sizes drawn
with a fixed seed from 1 KB to MOST KB, each cut at a line end; the default
mean is about 190 KB), then times in turns, median of RUNS each:

  ziqiao-cli ARGS -r -d OUT SRC                         (a clean environment)
  MALLOC_TRIM_THRESHOLD_=65536 ziqiao-cli ARGS -r -d OUT SRC

and prints the ratio, then, from one more run of each, the minor page
faults (/usr/bin/time -v) and the mmap and munmap calls (strace -c -f,
when strace is installed).

With --before PATH, another build of the program is timed too, in the
same turns.

  trim_threshold.py --cli PATH --work DIR [--files 5000] [--most 380]
                    [--runs 5] [--encoding big5|gb2312] [--before PATH]
                    [-- ARGS...]

ARGS default to "-t --no-sync" (gb2312, the default) or "-s --no-sync"
(big5; BIG5 made by iconv holds code page 950's 裏, which -s refuses).
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TRIM = {"MALLOC_TRIM_THRESHOLD_": "65536"}


def make_files(work, encoding, count, most):
    corpus = os.path.join(work, "corpus")
    subprocess.run([sys.executable, os.path.join(HERE, "make_real_corpus.py"),
                    "--encoding", encoding, "--size", str(64 << 20), corpus], check=True)
    with open(corpus, "rb") as f:
        text = f.read()
    os.unlink(corpus)
    src = os.path.join(work, "src")
    rng = random.Random(23)
    total = 0
    for i in range(count):
        folder = os.path.join(src, "d%02d" % (i % 20))
        os.makedirs(folder, exist_ok=True)
        size = rng.randint(1024, most * 1024)
        at = text.find(b"\n", rng.randrange(len(text) - size - 1)) + 1
        end = text.find(b"\n", at + size)
        end = len(text) if end < 0 else end + 1
        with open(os.path.join(folder, "f%05d.txt" % i), "wb") as f:
            f.write(text[at:end])
        total += end - at
    return src, total


def fresh(out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)


def environment(extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("MALLOC_")}
    env.update(extra)
    return env


def timed(command, out, env):
    fresh(out)
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode not in (0, 1):
        sys.exit("failed (%d): %s" % (done.returncode, command))
    return elapsed


def faults(command, out, env):
    fresh(out)
    done = subprocess.run(["/usr/bin/time", "-v"] + command, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Minor \(reclaiming a frame\) page faults: (\d+)", done.stderr)
    return int(found.group(1)) if found else None


def mmaps(command, out, env):
    if shutil.which("strace") is None:
        return None
    fresh(out)
    with tempfile.NamedTemporaryFile("r") as log:
        subprocess.run(["strace", "-c", "-f", "-o", log.name] + command, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = log.read()
    counts = {}
    for call in ("mmap", "munmap", "brk"):
        found = re.search(r"^\s*\S+\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?%s$" % call, text, re.M)
        counts[call] = int(found.group(1)) if found else 0
    return counts


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--files", type=int, default=5000)
    ap.add_argument("--most", type=int, default=380, help="largest file, KB")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--encoding", choices=("big5", "gb2312"), default="gb2312")
    ap.add_argument("--before")
    ap.add_argument("args", nargs="*")
    args = ap.parse_args()
    extra = args.args or ["-s" if args.encoding == "big5" else "-t", "--no-sync"]

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    src, total = make_files(args.work, args.encoding, args.files, args.most)
    out = os.path.join(args.work, "out")
    turns = []
    for label, cli in (("", args.cli), ("before: ", args.before)):
        if cli:
            command = [cli] + extra + ["-r", "-d", out, src]
            turns += [(label + "clean environment", environment({}), command),
                      (label + "MALLOC_TRIM_THRESHOLD_=65536", environment(TRIM), command)]
    times = {name: [] for name, _, _ in turns}
    for _ in range(args.runs):
        for name, env, command in turns:
            times[name].append(timed(command, out, env))
    print("%d files, %.1f MB, ziqiao-cli %s -r -d, median of %d runs in turns, "
          "load average %.1f" % (args.files, total / 1e6, " ".join(extra), args.runs,
                                 os.getloadavg()[0]))
    print("| environment | median s | min s | max s | x clean | minor faults "
          "| mmap | munmap | brk |")
    print("|---|---|---|---|---|---|---|---|---|")
    for at, (name, env, command) in enumerate(turns):
        clean = statistics.median(times[turns[at - at % 2][0]])
        t = times[name]
        m = statistics.median(t)
        f = faults(command, out, env)
        calls = mmaps(command, out, env) or {}
        print("| %s | %.3f | %.3f | %.3f | %.2f | %s | %s | %s | %s |" %
              (name, m, min(t), max(t), m / clean, f, calls.get("mmap", "-"),
               calls.get("munmap", "-"), calls.get("brk", "-")))
    shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()

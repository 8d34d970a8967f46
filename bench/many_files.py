#!/usr/bin/env python3
"""Times one call over many small files against a shell loop of iconv.

Writes FILES files of 1 to 20 KB (sizes drawn with a fixed seed, each cut
at a line end) from the real corpus of make_real_corpus.py, spread over a
few folders, then times, in turns, with the median of RUNS each:

  ziqiao-cli -s|-t -r -d OUT SRC          (synced once per batch)
  ziqiao-cli -s|-t -r -d OUT SRC --no-sync
  ziqiao-cli -s|-t -r -d OUT SRC -j 1     (when the program has -j for files)
  for f in ...; do iconv -c -f X -t Y "$f" > OUT/...; done   (one process each)
  the same through xargs -P N, N the processors             (N at once)

The work folder should be on the disk the files would live on (syncs cost
nothing on tmpfs); it is emptied first.

With --before PATH, another build of the program (one without -r) is timed
too, given the files as arguments with -d into one folder.

  many_files.py --cli PATH --work DIR [--files 10000] [--runs 5]
                [--encoding big5|gb2312] [--before PATH]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ICONV = {"big5": ("BIG5", "GB2312", "-s"), "gb2312": ("GB2312", "BIG5", "-t")}


def make_files(work, encoding, count):
    corpus = os.path.join(work, "corpus")
    # Enough text for the largest draw; the corpus repeats itself.
    # Plain BIG5: code page 950's additions, which glibc's BIG5 writes, are
    # rightly refused by -s and would time a refusal.
    plain = ["--plain-big5"] if encoding == "big5" else []
    subprocess.run([sys.executable, os.path.join(HERE, "make_real_corpus.py"),
                    "--encoding", encoding, "--size", str(count * 21 * 1024)] + plain + [corpus],
                   check=True)
    with open(corpus, "rb") as f:
        text = f.read()
    os.unlink(corpus)
    src = os.path.join(work, "src")
    rng = random.Random(12)
    at = 0
    total = 0
    for i in range(count):
        folder = os.path.join(src, "d%02d" % (i % 20))
        os.makedirs(folder, exist_ok=True)
        size = rng.randint(1024, 20 * 1024)
        end = text.find(b"\n", at + size)
        end = len(text) if end < 0 else end + 1
        if end - at > 21 * 1024 or end >= len(text):
            at = 0
            end = text.find(b"\n", size) + 1
        with open(os.path.join(folder, "f%05d.txt" % i), "wb") as f:
            f.write(text[at:end])
        total += end - at
        at = end
    return src, total


def timed(command, out, shell=False):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run(["sync"], check=True)
    start = time.perf_counter()
    done = subprocess.run(command, shell=shell, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode not in (0, 1):
        sys.exit("failed (%d): %s" % (done.returncode, command))
    return elapsed


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--files", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--encoding", choices=sorted(ICONV), default="big5")
    ap.add_argument("--before")
    args = ap.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    src, total = make_files(args.work, args.encoding, args.files)
    out = os.path.join(args.work, "out")
    source, target, flag = ICONV[args.encoding]
    loop = ('cd %s && for f in */*; do mkdir -p "%s/${f%%/*}"; '
            'iconv -c -f %s -t %s "$f" > "%s/$f"; done' % (src, out, source, target, out))
    help_text = subprocess.run([args.cli, "--help"], capture_output=True, text=True).stdout
    commands = [
        ("ziqiao-cli %s -r -d" % flag, [args.cli, flag, "-r", "-d", out, src], False),
        ("ziqiao-cli %s -r -d --no-sync" % flag,
         [args.cli, flag, "-r", "-d", out, src, "--no-sync"], False),
    ]
    if "files at once" in help_text:
        commands.append(("ziqiao-cli %s -r -d -j 1" % flag,
                         [args.cli, flag, "-r", "-d", out, src, "-j", "1"], False))
    if args.before:
        # Every file under one name: 20 folders of distinct names, so one -d holds them.
        flat = ('%s %s -d "%s" %s/*/*' % (args.before, flag, out, src))
        commands.append(("before: ziqiao-cli %s -d (files as arguments)" % flag, flat, True))
    commands.append(("shell loop of iconv -c", loop, True))
    jobs = os.cpu_count() or 1
    # The folders made first, as the loop makes them, then N iconv at once.
    parallel = ('cd %s && for d in */; do mkdir -p "%s/$d"; done && '
                'ls -d */* | xargs -P %d -I{} sh -c \'iconv -c -f %s -t %s "$1" > "%s/$1"\' '
                'sh {}' % (src, out, jobs, source, target, out))
    commands.append(("xargs -P %d iconv -c" % jobs, parallel, True))

    times = {name: [] for name, _, _ in commands}
    for _ in range(args.runs):
        for name, command, shell in commands:
            times[name].append(timed(command, out, shell))
    loop_median = statistics.median(times["shell loop of iconv -c"])
    xargs_median = statistics.median(times["xargs -P %d iconv -c" % jobs])
    print("%d files, %.1f MB, %s, median of %d runs, load average %.1f" %
          (args.files, total / 1e6, args.encoding, args.runs, os.getloadavg()[0]))
    print("| command | median s | min s | max s | x loop | speed x xargs |")
    print("|---|---|---|---|---|---|")
    for name, _, _ in commands:
        t = times[name]
        m = statistics.median(t)
        print("| %s | %.2f | %.2f | %.2f | %.2f | %.2f |" %
              (name, m, min(t), max(t), m / loop_median, xargs_median / m))
    shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Times ziqiao-cli --words against iconv | opencc | iconv on real text, and
counts the characters on which the two choose differently.

The corpora are Debian's own Chinese text: the manual pages of manpages-zh
(zh_TW for BIG5, zh_CN for GB2312; gzipped troff in UTF-8) and, for GB2312,
the fortunes of fortunes-zh, converted with iconv -c and repeated to the
size asked for (100 MB by default; kept in the work folder, never
committed). Both commands read the same corpus from the page cache and write
a file; the figures are the medians of the runs. The comparison runs both
on the text once, unrepeated, and counts the characters of the output
that differ, out of all characters that are not ASCII, where OpenCC's
character is one the output set can write; apart from those it counts the
characters OpenCC writes in a form the output set lacks (iconv -c drops
them; ziqiao-cli writes another form or the filler).

  compare_words.py [--cli PATH] [--size BYTES] [--runs N] [--work DIR]
"""
import argparse
import difflib
import glob
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# direction flag, source set, output set, OpenCC configuration, text
DIRECTIONS = [
    ("-s", "big5", "gb2312", "t2s.json", ["/usr/share/man/zh_TW"], []),
    ("-t", "gb2312", "big5", "s2t.json", ["/usr/share/man/zh_CN"],
     ["/usr/share/games/fortunes/" + n for n in ("chinese", "tang300", "song100")]),
]
MISSING = "\uFFFF"  # stands for a character of OpenCC's that the output set lacks


def real_text(man_dirs, plain_files):
    parts = []
    for d in man_dirs:
        for path in sorted(glob.glob(os.path.join(d, "**", "*.gz"), recursive=True)):
            with gzip.open(path, "rb") as f:
                parts.append(f.read().decode("utf-8", errors="ignore"))
    for path in plain_files:
        if os.path.exists(path):
            with open(path, "rb") as f:
                parts.append(f.read().decode("utf-8", errors="ignore"))
    return "\n".join(parts)


def encode_c(text, encoding):
    """As iconv -c: what the set cannot write is left out."""
    done = subprocess.run(["iconv", "-f", "utf-8", "-t", encoding, "-c"],
                          input=text.encode("utf-8"), capture_output=True)
    return done.stdout


def writable(ch, encoding):
    try:
        ch.encode(encoding)
        return True
    except UnicodeEncodeError:
        return False


def timed(command, runs, output):
    seconds = []
    for _ in range(runs):
        if os.path.exists(output):
            os.remove(output)
        start = time.perf_counter()
        subprocess.run(["sh", "-c", command], check=False, stderr=subprocess.DEVNULL)
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


def q(s):
    return "'" + s.replace("'", "'\\''") + "'"


def differences(ours, theirs):
    """Characters of `ours` that differ from `theirs`, line by line, and
    those where `theirs` has a character the output set lacks."""
    differ = missing = written = 0
    pairs = Counter()
    for a, b in zip(ours.split("\n"), theirs.split("\n")):
        if a == b:
            continue
        if len(a) == len(b):
            for x, y in zip(a, b):
                if y == MISSING:
                    missing += 1
                    written += x != "\u3000"  # not the filler
                elif x != y:
                    differ += 1
                    pairs[(x, y)] += 1
            continue
        for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
            if op != "equal":
                differ += max(i2 - i1, j2 - j1)
                pairs[(a[i1:i2], b[j1:j2])] += 1
    return differ, missing, written, pairs


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "release", "bin", "ziqiao-cli"))
    ap.add_argument("--size", type=int, default=100_000_000, help="corpus bytes (default 100 MB)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", help="folder for the corpora and outputs (default: a temporary one)")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        work = args.work or scratch
        os.makedirs(work, exist_ok=True)
        for flag, source, output, config, man_dirs, plain in DIRECTIONS:
            text = real_text(man_dirs, plain)
            sample_bytes = encode_c(text, source)
            if not sample_bytes:
                print(f"{flag}: no text of {source} found; install manpages-zh", file=sys.stderr)
                continue
            sample = os.path.join(work, f"sample.{source}")
            corpus = os.path.join(work, f"corpus.{source}")
            with open(sample, "wb") as f:
                f.write(sample_bytes)
            with open(corpus, "wb") as f:
                written = 0
                while written < args.size:
                    f.write(sample_bytes)
                    written += len(sample_bytes)
            size = os.path.getsize(corpus)

            out = os.path.join(work, "out")
            pipeline = (f"iconv -f {source} -t utf-8 {q(corpus)} | opencc -c {config} | "
                        f"iconv -f utf-8 -t {output} -c > {q(out)}")
            words = f"{q(args.cli)} {flag} --words --raw -q -o {q(out)} {q(corpus)}"
            chars = f"{q(args.cli)} {flag} --chars -q -o {q(out)} {q(corpus)}"
            t_pipe = timed(pipeline, args.runs, out)
            t_words = timed(words, args.runs, out)
            t_chars = timed(chars, args.runs, out)
            print(f"{flag} ({source} -> {output}), {size / 1e6:.0f} MB of real text "
                  f"({len(sample_bytes) / 1e6:.1f} MB repeated), medians of {args.runs} runs:")
            for name, t in (("iconv | opencc | iconv", t_pipe), ("ziqiao-cli --words", t_words),
                            ("ziqiao-cli (tables)", t_chars)):
                print(f"  {name:24} {t:7.2f} s  {size / 1e6 / t:8.1f} MB/s  "
                      f"{t_pipe / t:6.1f} x the pipeline")

            ours = subprocess.run([args.cli, flag, "--words", "--raw", "-q", sample],
                                  capture_output=True).stdout.decode(output, errors="replace")
            utf8 = subprocess.run(f"iconv -f {source} -t utf-8 {q(sample)} | opencc -c {config}",
                                  shell=True, capture_output=True).stdout.decode("utf-8")
            table = {ch: (ch if ch.isascii() or writable(ch, output) else MISSING)
                     for ch in set(utf8)}
            theirs = "".join(table[ch] for ch in utf8)
            total = sum(1 for ch in ours if not ch.isascii())
            differ, missing, written, pairs = differences(ours, theirs)
            print(f"  differing characters: {differ} of {total} ({100.0 * differ / total:.4f} %); "
                  f"besides, {missing} where OpenCC's form is not in {output} "
                  f"(ziqiao-cli writes another form for {written})")
            for (a, b), n in pairs.most_common(8):
                print(f"    {n:6} x  ours {a!r} OpenCC {b!r}")


if __name__ == "__main__":
    main()

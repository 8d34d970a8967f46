#!/usr/bin/env python3
"""Times `ziqiao-cli --from X --to Y` against glibc's `iconv -f X -t Y -c`
for pairs of sets, and `ziqiao-cli -s`/`-t` on UTF-8 against `opencc`, on
real text: Debian's Chinese manual pages (manpages-zh) and fortunes
(fortunes-zh) in UTF-8, repeated to the size asked, then converted with
iconv -c into each set. Runs are taken in turns and the medians printed;
nothing is asserted.

The BIG5 text is written by ziqiao-cli itself: glibc's BIG5 is code page
950, whose extra codes BIG5 refuses.

    compare_sets.py --cli build/release/bin/ziqiao-cli [--size MB] [--runs N]
                    [--pairs gb2312:gbk,big5:cp950] [--no-opencc]
"""
import argparse
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SETS = {"big5": "BIG5", "cp950": "BIG5", "big5-hkscs": "BIG5-HKSCS", "gb2312": "GB2312",
        "gbk": "GBK", "gb18030": "GB18030", "utf-8": "UTF-8", "utf-16": "UTF-16"}
PAIRS = [("gbk", "big5"), ("gbk", "utf-8"), ("utf-8", "gbk"), ("gb18030", "utf-8"),
         ("utf-8", "gb18030"), ("cp950", "utf-8"), ("utf-8", "cp950"), ("big5-hkscs", "utf-8"),
         ("utf-8", "utf-16"), ("utf-16", "utf-8"), ("gb2312", "gbk"), ("big5", "cp950"),
         ("gb2312", "gb18030"), ("gbk", "gb18030"), ("big5", "big5-hkscs"),
         ("cp950", "big5-hkscs"), ("gbk", "gbk")]


def real_text():
    parts = []
    for root in ("/usr/share/man/zh_CN", "/usr/share/man/zh_TW"):
        for folder, _, files in sorted(os.walk(root)):
            for name in sorted(files):
                path = os.path.join(folder, name)
                if name.endswith(".gz") and not os.path.islink(path):
                    with gzip.open(path, "rb") as f:
                        parts.append(f.read())
    for name in ("chinese.u8", "song100.u8", "tang300.u8"):
        path = os.path.join("/usr/share/games/fortunes", name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                parts.append(f.read())
    text = b"".join(parts).decode("utf-8", "ignore").encode("utf-8")
    if not text:
        sys.exit("no real text: install manpages-zh and fortunes-zh")
    return text


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--size", type=int, default=100, help="MB of UTF-8 text (default 100)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--pairs", help="only these, as from:to,from:to")
    ap.add_argument("--no-opencc", action="store_true")
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    work = tempfile.mkdtemp(prefix="ziqiao-sets-")
    try:
        text = real_text()
        size = args.size * 1000 * 1000
        utf8 = os.path.join(work, "utf-8.txt")
        with open(utf8, "wb") as f:
            written = 0
            while written < size:
                piece = text[: size - written]
                piece = piece[: piece.rfind(b"\n") + 1] or piece
                f.write(piece)
                written += len(piece)
        files = {"utf-8": utf8}
        for name, glibc in SETS.items():
            if name == "big5":
                files[name] = os.path.join(work, name + ".txt")
                subprocess.run([cli, "-q", "--from", "utf-8", "--to", "big5", utf8, "-o",
                                files[name]], check=False, stderr=subprocess.DEVNULL)
            elif name != "utf-8":
                files[name] = os.path.join(work, name + ".txt")
                subprocess.run(f"iconv -f UTF-8 -t {glibc} -c {utf8} > {files[name]}",
                               shell=True, check=False, stderr=subprocess.DEVNULL)
        out = os.path.join(work, "out")
        tools = []
        pairs = PAIRS
        if args.pairs:
            pairs = [tuple(p.split(":")) for p in args.pairs.split(",")]
        for source, target in pairs:
            tools.append((f"{source} -> {target}", "ziqiao-cli",
                          f"{cli} -q --force --from {source} --to {target} "
                          f"{files[source]} -o {out}", files[source]))
            tools.append((f"{source} -> {target}", "iconv -c",
                          f"iconv -f {SETS[source]} -t {SETS[target]} -c {files[source]} > {out}",
                          files[source]))
        if shutil.which("opencc") and not args.no_opencc:
            for flag, config in (("-s", "t2s.json"), ("-t", "s2t.json")):
                tools.append((f"utf-8 {flag}", "ziqiao-cli",
                              f"{cli} -q {flag} --from utf-8 {utf8} -o {out}", utf8))
                tools.append((f"utf-8 {flag}", f"opencc -c {config}",
                              f"opencc -c {config} -i {utf8} -o {out}", utf8))
        times = {i: [] for i in range(len(tools))}
        for _ in range(args.runs):
            for i, (_, _, command, _) in enumerate(tools):
                times[i].append(timed(command))
        print(f"{args.size} MB of real UTF-8 text, in each set; medians of {args.runs} runs "
              "taken in turns")
        print(f"{'pair':22} {'tool':22} {'MB/s':>8} {'x peer':>7}")
        for i in range(0, len(tools), 2):
            pair, name, _, source = tools[i]
            mb = os.path.getsize(source) / 1e6
            ours = mb / statistics.median(times[i])
            peer = mb / statistics.median(times[i + 1])
            print(f"{pair:22} {name:22} {ours:8.1f} {ours / peer:7.2f}")
            print(f"{'':22} {tools[i + 1][1]:22} {peer:8.1f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

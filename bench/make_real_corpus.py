#!/usr/bin/env python3
"""Writes a corpus of real Chinese text in BIG5 or GB2312.

The text is Debian's Chinese manual pages (package manpages-zh: zh_TW for
BIG5, zh_CN for GB2312), gzipped troff in UTF-8, and its Chinese fortunes
(package fortunes-zh), taken in a fixed order, converted with iconv -c
(characters the set lacks are dropped) and repeated until the size is
reached; the last piece ends at a line end, filled up with line ends to
the size.

  make_real_corpus.py --encoding big5|gb2312 --size BYTES [--kind KIND]
                      [--plain-big5] OUT

KIND is the whole text (mixed, the default), its hanzi alone (hanzi: every
other character dropped, the lines kept), or its lines that are at least
nine tenths ASCII (mostly-ascii). --plain-big5 drops code page 950's
additions too, which glibc's BIG5 writes and -s refuses (the tests keep
them: real text holds them).
"""
import argparse
import gzip
import os
import re
import subprocess
import sys

MAN = {"big5": "/usr/share/man/zh_TW", "gb2312": "/usr/share/man/zh_CN"}
FORTUNES = "/usr/share/games/fortunes"
ICONV = {"big5": "BIG5", "gb2312": "GB2312"}


def sources(encoding):
    texts = []
    for root, _, files in sorted(os.walk(MAN[encoding])):
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith(".gz") and not os.path.islink(path):
                with gzip.open(path, "rb") as f:
                    texts.append(f.read())
    for name in ("chinese", "song100", "tang300"):
        path = os.path.join(FORTUNES, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                texts.append(f.read())
    return b"".join(texts)


def select(text, kind):
    if kind == "mixed":
        return text
    lines = text.decode("utf-8", errors="replace").split("\n")
    if kind == "hanzi":
        kept = ("".join(c for c in line if "\u4e00" <= c <= "\u9fff") for line in lines)
    else:
        kept = (line for line in lines
                if line and sum(ord(c) < 0x80 for c in line) * 10 >= 9 * len(line))
    return "".join(line + "\n" for line in kept if line).encode("utf-8")


# glibc's BIG5 is code page 950: its additions (the euro and the ETEN row
# 0xF9D6..0xF9FE, 裏 among them) are not BIG5, and -s refuses them; for a
# benchmark of -s they are dropped as iconv -c drops what a set lacks. The pattern walks the
# text pair by pair, as a reader of BIG5 does.
BIG5_PAIR = re.compile(rb"[\x81-\xfe][\x40-\x7e\xa1-\xfe]")


def without_cp950(block):
    def keep(m):
        pair = m.group()
        return b"" if pair == b"\xa3\xe1" or (pair[0] == 0xF9 and pair[1] >= 0xD6) else pair
    return BIG5_PAIR.sub(keep, block)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--encoding", choices=sorted(MAN), required=True)
    ap.add_argument("--size", type=int, required=True)
    ap.add_argument("--kind", choices=["mixed", "hanzi", "mostly-ascii"], default="mixed")
    ap.add_argument("--plain-big5", action="store_true")
    ap.add_argument("out")
    args = ap.parse_args()
    text = sources(args.encoding)
    if not text:
        sys.exit(f"no text under {MAN[args.encoding]}: install manpages-zh and fortunes-zh")
    text = select(text, args.kind)
    # iconv -c exits with 1 when it dropped something; what it wrote is kept.
    done = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", ICONV[args.encoding]],
                          input=text, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    block = done.stdout
    if args.encoding == "big5" and args.plain_big5:
        block = without_cp950(block)
    if not block:
        sys.exit("iconv wrote nothing")
    with open(args.out, "wb") as f:
        left = args.size
        while left > 0:
            piece = block[:left]
            if len(piece) < len(block):
                # Cut at a line end, not inside a character, and filled up with line ends.
                piece = piece[:piece.rfind(b"\n") + 1]
                piece += b"\n" * (left - len(piece))
            f.write(piece)
            left -= len(piece)


if __name__ == "__main__":
    main()

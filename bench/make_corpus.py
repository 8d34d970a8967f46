#!/usr/bin/env python3
"""Writes a corpus of real-looking Chinese text for the benchmarks.

Mostly hanzi with a skewed frequency (a few characters are very common, as
in real text), full-width punctuation, some ASCII words and numbers, lines
of 20 to 200 bytes ending in CR LF or LF, a tab now and then. The same seed
gives the same bytes.

  make_corpus.py --encoding big5|gb2312 --size BYTES [--seed N] OUTPUT
"""
import argparse
import random
import sys


def hanzi(encoding):
    """The encoded hanzi of the set, most common first by code order."""
    out = []
    if encoding == "big5":
        # The commonly used hanzi 0xA440-0xC67E, ordered roughly by frequency.
        rows = range(0xA4, 0xC7)
        trails = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
    else:
        # Level-1 hanzi 0xB0A1-0xD7F9, ordered by pronunciation; level 2 after.
        rows = range(0xB0, 0xF8)
        trails = list(range(0xA1, 0xFF))
    for lead in rows:
        for trail in trails:
            code = bytes([lead, trail])
            try:
                if len(code.decode(encoding)) == 1:
                    out.append(code)
            except UnicodeDecodeError:
                pass
    return out


def punctuation(encoding):
    chars = "，。、；：？！「」（）"
    return [c.encode(encoding) for c in chars if _encodable(c, encoding)]


def _encodable(c, encoding):
    try:
        c.encode(encoding)
        return True
    except UnicodeEncodeError:
        return False


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--encoding", choices=["big5", "gb2312"], required=True)
    ap.add_argument("--size", type=int, required=True, help="bytes to write, at least")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("output")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    chars = hanzi(args.encoding)
    # A skewed pick: weight 1/(rank+10), so the first few hundred dominate.
    weights = [1.0 / (i + 10) for i in range(len(chars))]
    pool = rng.choices(chars, weights=weights, k=200_000)
    punct = punctuation(args.encoding)
    words = [b"Qt", b"2024", b"http", b"OK", b"PDF", b"3.14", b"USB", b"A4", b"IBM", b"v2"]

    written = 0
    pick = 0
    with open(args.output, "wb") as f:
        chunk = []
        while written < args.size:
            target = rng.randint(20, 200)
            line = bytearray()
            if rng.random() < 0.05:
                line += b"\t"
            while len(line) < target:
                r = rng.random()
                if r < 0.86:
                    line += pool[pick % len(pool)]
                    pick += 1
                elif r < 0.95:
                    line += rng.choice(punct)
                else:
                    line += b" " + rng.choice(words) + b" "
            line += b"\r\n" if rng.random() < 0.6 else b"\n"
            chunk.append(bytes(line))
            written += len(line)
            if len(chunk) >= 4096:
                f.write(b"".join(chunk))
                chunk.clear()
        f.write(b"".join(chunk))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the program's icon, IDI_APP, as PNG images of every size it installs.

The 16 x 16 and 32 x 32 pictures are drawn below, one character per pixel,
in the 16 colours of the old standard palette; "." is transparent. The
larger sizes are those pictures with each pixel made a square block, so they
keep the same crisp 16-colour look. The committed PNGs are
this script's output; after changing a picture, run it again:

    python3 share/icons/make_icons.py            # rewrites the committed images
    python3 share/icons/make_icons.py --out DIR  # writes them under DIR instead

The scalable SVG beside them is drawn by hand after the same design: the
character 字 on a blue tile above a red arch bridge over water.
"""

import argparse
import os
import struct
import zlib

APP_ID = "io.github.ziqiao.Ziqiao"

# The standard 16-colour palette.
PALETTE = {
    "K": (0x00, 0x00, 0x00), "M": (0x80, 0x00, 0x00), "g": (0x00, 0x80, 0x00),
    "O": (0x80, 0x80, 0x00), "N": (0x00, 0x00, 0x80), "P": (0x80, 0x00, 0x80),
    "T": (0x00, 0x80, 0x80), "S": (0xC0, 0xC0, 0xC0), "G": (0x80, 0x80, 0x80),
    "R": (0xFF, 0x00, 0x00), "L": (0x00, 0xFF, 0x00), "Y": (0xFF, 0xFF, 0x00),
    "B": (0x00, 0x00, 0xFF), "F": (0xFF, 0x00, 0xFF), "C": (0x00, 0xFF, 0xFF),
    "W": (0xFF, 0xFF, 0xFF),
}
KEYS = list(PALETTE) + ["."]  # the last entry is the transparent one

ICON_32 = """
................................
..NNNNNNNNNNNNNNNNNNNNNNNNNNNN..
.NBBBBBBBBBBBBBBBBBBBBBBBBBBBBN.
.NBBBBBBBBBBBBBWWBBBBBBBBBBBBBN.
.NBBBBBBBBBBBBBWWBBBBBBBBBBBBBN.
.NBBBBBBBBBBBBBBBBBBBBBBBBBBBBN.
.NBBBBWWWWWWWWWWWWWWWWWWWWBBBBN.
.NBBBBWWWWWWWWWWWWWWWWWWWWBBBBN.
.NBBBBWWBBBBBBBBBBBBBBBBWWBBBBN.
.NBBBBWWBBBBBBBBBBBBBBBBWWBBBBN.
.NBBBBBBBBWWWWWWWWWWWWBBBBBBBBN.
.NBBBBBBBBWWWWWWWWWWWWBBBBBBBBN.
.NBBBBBBBBBBBBBBBBBBWWBBBBBBBBN.
.NBBBBBBBBBBBBBBBBWWWBBBBBBBBBN.
.NBBBBBBBBBBBBBWWWWBBBBBBBBBBBN.
.NBBBBBBBBBBBBBWWBBBBBBBBBBBBBN.
.NBBBWWWWWWWWWWWWWWWWWWWWWWBBBN.
.NBBBWWWWWWWWWWWWWWWWWWWWWWBBBN.
.NBBBBBBBBBBBBBWWBBBBBBBBBBBBBN.
.NBBBBBBBBBBWBBWWBBBBBBBBBBBBBN.
.NBBBBBBBBBBBWWWWBBBBBBBBBBBBBN.
.NBBMBBBMBBBMBBBMBBBMBBBMBBBMBN.
.NRRRRRRRRRRRRRRRRRRRRRRRRRRRRN.
.NRRRRRRRRRRRRRRRRRRRRRRRRRRRRN.
.NRRRRRRRRRBBBBBBBBBBRRRRRRRRRN.
.NRRRRRRBBBBBBBBBBBBBBBBRRRRRRN.
.NRRRRBBBBBBBBBBBBBBBBBBBBRRRRN.
.NRRRBBBBBBBBBBBBBBBBBBBBBBRRRN.
.NRRRCCCCTCCCCTCCCCTCCCCTCCRRRN.
.NRRRCCTCCCCTCCCCTCCCCTCCCCRRRN.
..NNNNNNNNNNNNNNNNNNNNNNNNNNNN..
................................
"""

ICON_16 = """
.NNNNNNNNNNNNNN.
NBBBBBBWWBBBBBBN
NBBBBBBBBBBBBBBN
NBWWWWWWWWWWWWBN
NBWBBBBBBBBBBWBN
NBBBWWWWWWWWBBBN
NBBBBBBBBWWBBBBN
NBBBBBBWWBBBBBBN
NBWWWWWWWWWWWWBN
NBBBBBBWWBBBBBBN
NBBBBBWWWBBBBBBN
NRRRRRRRRRRRRRRN
NRRRRBBBBBBRRRRN
NRRBBBBBBBBBBRRN
NRRTCCTCCTCCTRRN
.NNNNNNNNNNNNNN.
"""


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


# Size in pixels: the drawn picture and how many times each pixel repeats.
SIZES = {16: (ICON_16, 1), 32: (ICON_32, 1), 48: (ICON_16, 3), 64: (ICON_32, 2),
         128: (ICON_32, 4), 256: (ICON_32, 8)}


def scaled(picture, factor):
    rows = picture.strip("\n").split("\n")
    return ["".join(c * factor for c in row)
            for row in rows for _ in range(factor)]


def png(rows):
    size = len(rows)
    assert all(len(row) == size for row in rows), "a picture must be square"
    palette = b"".join(bytes(PALETTE[k]) for k in KEYS[:-1]) + bytes(3)
    alpha = bytes([255] * (len(KEYS) - 1) + [0])
    raw = b"".join(b"\0" + bytes(KEYS.index(c) for c in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", palette)
            + chunk(b"tRNS", alpha)
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)),
                        help="folder to write hicolor/<size>/apps/ under")
    args = parser.parse_args()
    for size, (picture, factor) in SIZES.items():
        rows = scaled(picture, factor)
        assert len(rows) == size
        folder = os.path.join(args.out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, APP_ID + ".png"), "wb") as f:
            f.write(png(rows))


if __name__ == "__main__":
    main()

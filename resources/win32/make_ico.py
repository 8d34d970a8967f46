#!/usr/bin/env python3
"""Writes the program's icon file (IDI_APP) from its committed PNG images.

    make_ico.py OUT.ico IMAGE.png...

Each image is an 8-bit palette PNG of share/icons (drawn by
share/icons/make_icons.py in the 16 standard colours, the last palette entry
transparent); each becomes one 16-colour entry of the icon, its transparent
pixels masked out.
"""

import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if depth != 8 or colour != 3 or interlace != 0:
        raise SystemExit(f"{path}: not an 8-bit palette PNG")
    palette = [tuple(chunks[b"PLTE"][i:i + 3]) for i in range(0, len(chunks[b"PLTE"]), 3)]
    alpha = chunks.get(b"tRNS", b"")
    raw = zlib.decompress(idat)
    rows, previous = [], bytes(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[x] = (row[x] + pred) & 0xFF
        rows.append(bytes(row))
        previous = row
    transparent = {i for i, a in enumerate(alpha) if a == 0}
    return width, height, palette, transparent, rows


def padded(row_bytes):
    return row_bytes + bytes(-len(row_bytes) % 4)


def icon_entry(path):
    width, height, palette, transparent, rows = read_png(path)
    colours = [c for i, c in enumerate(palette) if i not in transparent]
    if len(colours) > 16:
        raise SystemExit(f"{path}: more than 16 colours")
    colours += [(0, 0, 0)] * (16 - len(colours))
    index = {}
    for i, c in enumerate(palette):
        if i not in transparent:
            index[i] = colours.index(c)
    xor, mask = b"", b""
    for row in reversed(rows):  # bottom-up, as a DIB
        nibbles = [index.get(p, 0) for p in row]
        if len(nibbles) % 2:
            nibbles.append(0)
        xor += padded(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2)))
        bits = [1 if p in transparent else 0 for p in row]
        bits += [0] * (-len(bits) % 8)
        mask += padded(bytes(sum(b << (7 - j) for j, b in enumerate(bits[i:i + 8]))
                             for i in range(0, len(bits), 8)))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    return width, height, header + table + xor + mask


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    out, images = sys.argv[1], [icon_entry(p) for p in sys.argv[2:]]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for width, height, image in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4,
                                 len(image), offset + len(body))
        body += image
    with open(out, "wb") as f:
        f.write(directory + body)


if __name__ == "__main__":
    main()

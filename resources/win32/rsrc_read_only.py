#!/usr/bin/env python3
"""Makes the resource section (.rsrc) of a linked PE image read-only.

    rsrc_read_only.py PROGRAM.exe

GNU ld marks .rsrc writable; the code tables are resources, and must lie in
read-only pages as any other constant data. Only the section header's
characteristics change (the write flag goes); the image has no checksum to
keep. Fails when the image has no .rsrc section.
"""

import struct
import sys

IMAGE_SCN_MEM_WRITE = 0x80000000


def main():
    path = sys.argv[1]
    with open(path, "r+b") as f:
        image = bytearray(f.read())
        (pe,) = struct.unpack_from("<I", image, 0x3C)
        if image[pe:pe + 4] != b"PE\0\0":
            raise SystemExit(f"{path}: not a PE image")
        sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
        table = pe + 24 + optional_size
        for i in range(sections):
            header = table + 40 * i
            if image[header:header + 8].rstrip(b"\0") == b".rsrc":
                (flags,) = struct.unpack_from("<I", image, header + 36)
                if flags & IMAGE_SCN_MEM_WRITE:
                    struct.pack_into("<I", image, header + 36, flags & ~IMAGE_SCN_MEM_WRITE)
                    f.seek(header + 36)
                    f.write(image[header + 36:header + 40])
                return
    raise SystemExit(f"{path}: no .rsrc section")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Regenerates the code tables into a scratch folder and compares them byte for
byte with the committed ones. Fails on the first difference and names the
table entry (or line) where it lies."""

import argparse
import os
import shutil
import subprocess
import sys

FILES = ("BIGTOGB.bin", "GBTOBIG.bin", "TraditionalCandidates.inc")


def where(name, offset, data):
    if name == "BIGTOGB.bin":
        entry = offset // 2
        return f"entry of BIG5 {0xA1 + entry // 191:02X}{0x40 + entry % 191:02X}"
    if name == "GBTOBIG.bin":
        entry = offset // 2
        row = entry // 94
        lead = row + 0xA1 if row < 9 else row + 0xA7
        return f"entry of GB2312 {lead:02X}{0xA1 + entry % 94:02X}"
    line = data.count(b"\n", 0, offset) + 1
    return f"line {line}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--generator", required=True)
    parser.add_argument("--committed", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--files", nargs="*", default=None,
                        help="the files to compare (default: those of the code tables); "
                        "with none named, every file the generator writes")
    args = parser.parse_args()

    # A stale file from an earlier run must not stand in for a missing one.
    shutil.rmtree(args.work, ignore_errors=True)
    result = subprocess.run([sys.executable, args.generator, "--out", args.work])
    if result.returncode != 0:
        print("the generator failed", file=sys.stderr)
        return 1

    files = FILES if args.files is None else (args.files or sorted(os.listdir(args.work)))
    failed = False
    if args.files is not None and sorted(os.listdir(args.work)) != sorted(
            f for f in os.listdir(args.committed) if f.endswith(".inc")):
        print("the generator writes other files than are committed", file=sys.stderr)
        failed = True
    for name in files:
        with open(os.path.join(args.committed, name), "rb") as f:
            committed = f.read()
        with open(os.path.join(args.work, name), "rb") as f:
            fresh = f.read()
        if committed == fresh:
            print(f"{name}: identical, {len(fresh):,} bytes")
            continue
        failed = True
        offset = next((i for i, (a, b) in enumerate(zip(committed, fresh)) if a != b),
                      min(len(committed), len(fresh)))
        print(f"{name}: differs at byte {offset:,} ({where(name, offset, committed)}); "
              f"committed {len(committed):,} bytes, regenerated {len(fresh):,}",
              file=sys.stderr)
    if failed:
        generator = os.path.basename(args.generator)
        folder = os.path.relpath(args.committed, os.path.dirname(os.path.dirname(
            os.path.dirname(os.path.abspath(args.generator)))))
        print(f"regenerate with: python3 convert/gen/{generator} --out {folder}",
              file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

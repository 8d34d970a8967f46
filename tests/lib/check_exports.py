#!/usr/bin/env python3
"""The shared library exports the calls of ziqiao.h and nothing else, under
a SONAME of major version 1."""
import re
import subprocess
import sys

HEADER_CALL = re.compile(r"^ZIQIAO_API\s+[^(]*?\b(ziqiao_\w+)\s*\(", re.M)


def main() -> int:
    library, header = sys.argv[1], sys.argv[2]
    symbols = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True,
                             text=True, timeout=60, check=True).stdout.split("\n")
    names = sorted(line.split()[-1] for line in symbols if line.strip())
    declared = sorted(HEADER_CALL.findall(open(header, encoding="utf-8").read()))
    dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, text=True,
                             timeout=60, check=True).stdout
    soname = re.search(r"\(SONAME\)\s+Library soname: \[(.*)\]", dynamic)
    faults = []
    if not declared:
        faults.append("no calls found in the header")
    if names != declared:
        faults.append(f"exported {names}, declared {declared}")
    if not soname or soname[1] != "libziqiao.so.1":
        faults.append(f"SONAME {soname[1] if soname else None}, not libziqiao.so.1")
    for fault in faults:
        print(fault)
    print(f"{len(names)} symbols exported, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

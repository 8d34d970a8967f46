#!/usr/bin/env python3
"""ziqiao-cli.exe under Wine on paths of more than 300 characters, in
folders whose names alone pass MAX_PATH: one output file (-o), a folder
of outputs (-d), a tree (-r -d) and a file replaced in place (--in-place),
each giving the bytes the window gives (the fixtures) and leaving no
temporary file behind.

  long_paths.py WINE ZIQIAO_CLI_EXE TEST_DATA_DIR
"""
import os
import pathlib
import subprocess
import sys
import tempfile

DEEP = ["长路径" + "d" * 90 + str(i) for i in range(3)]


def windows(path):
    """The name Wine's Z: drive gives a folder of this system."""
    return "Z:" + str(path).replace("/", "\\")


def main():
    wine, exe, data = sys.argv[1], os.path.abspath(sys.argv[2]), pathlib.Path(sys.argv[3])
    source = (data / "taohuayuan-gb2312.txt").read_bytes()
    expected = (data / "taohuayuan-gb2312.window-big5.txt").read_bytes()
    faults = []
    with tempfile.TemporaryDirectory() as top:
        deep = pathlib.Path(top).joinpath(*DEEP)

        def case(title, args, outputs, make):
            folder = deep / title
            folder.mkdir(parents=True)
            for name in make:
                (folder / name).parent.mkdir(parents=True, exist_ok=True)
                (folder / name).write_bytes(source)
            # "@name" is that name in the case's folder.
            args = [windows(folder / a[1:]) if a.startswith("@") else a for a in args]
            longest = max(len(a) for a in args)
            if longest <= 300:
                faults.append(f"{title}: the longest path is only {longest} characters")
            result = subprocess.run([wine, exe, "-t", "--window-format", *args],
                                    capture_output=True, timeout=120)
            if result.returncode != 0:
                faults.append(f"{title}: status {result.returncode}: "
                              f"{result.stderr.decode(errors='replace')}")
            for name in outputs:
                path = folder / name
                if not path.is_file() or path.read_bytes() != expected:
                    faults.append(f"{title}: {name} is not the expected result")
            left = [p.name for p in folder.rglob(".ziqiao-*")]
            if left:
                faults.append(f"{title}: temporary files left: {left}")

        case("o", ["-o", "@结果.txt", "@源.txt"], ["结果.txt"], ["源.txt"])
        case("d", ["-d", "@出", "@源.txt"], ["出/源.txt"], ["源.txt", "出/.keep"])
        case("r", ["-r", "-d", "@出", "@树"], ["出/树/a.txt", "出/树/下/b.txt"],
             ["树/a.txt", "树/下/b.txt", "出/.keep"])
        case("in-place", ["--in-place", "@源.txt"], ["源.txt"], ["源.txt"])
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

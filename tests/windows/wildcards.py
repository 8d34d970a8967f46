#!/usr/bin/env python3
"""ziqiao-cli.exe run by cmd, which leaves wildcards to the program: each
pattern among the file operands becomes the files it names, in its folder,
Chinese names too; one that names nothing is an error that names it, and
the other operands are still converted. Each converted file is compared
with what the program makes of that file named alone.

  wildcards.py WINE ZIQIAO_CLI_EXE
"""
import os
import pathlib
import subprocess
import sys
import tempfile

BIG5_TEXT = b"\xa4\xa4\xa4\xe5 "  # 中文, then the file's own number

FILES = ["a.txt", "b.txt", "中文.txt", "c.dat", "sub/d.txt", "sub/e.dat"]

# operands after "-s -d out"; the files expected in out/; the status; what
# standard error says (LANGUAGE=zh_CN; a usage error, how it starts).
CASES = [
    (["*.txt"], ["a.txt", "b.txt", "中文.txt"], 0, ""),
    (["sub\\*.txt"], ["d.txt"], 0, ""),
    (["sub/*.dat", "c.*"], ["c.dat", "e.dat"], 0, ""),
    (["??.txt"], ["中文.txt"], 0, ""),
    (["?.txt", "a.txt"], None, 2, "ziqiao-cli: 同一文件夹有两个名为“a.txt”的输入\n"),
    (["*.none", "a.txt"], ["a.txt"], 1, "ziqiao-cli: *.none: 没有文件与此模式相符\n"),
    (["no*\\a.txt"], [], 1, "ziqiao-cli: no*\\a.txt: 没有文件与此模式相符\n"),
]


def run(wine, args, cwd, env):
    return subprocess.run([wine, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)


def main():
    wine, exe = sys.argv[1], os.path.abspath(sys.argv[2])
    env = dict(os.environ, LANGUAGE="zh_CN")
    faults = []
    with tempfile.TemporaryDirectory() as top:
        folder = pathlib.Path(top)
        (folder / "sub").mkdir()
        for number, name in enumerate(FILES):
            (folder / name).write_bytes(BIG5_TEXT + str(number).encode() + b"\n")
        alone = {}
        for name in FILES:
            r = run(wine, [exe, "-s", "-o", "-", name], folder, env)
            alone[pathlib.Path(name).name] = r.stdout
            if r.returncode != 0 or not r.stdout:
                faults.append(f"{name} alone: status {r.returncode}, {r.stderr!r}")
        for operands, expected, status, said in CASES:
            out = folder / "out"
            out.mkdir()
            r = run(wine, ["cmd", "/c", exe, "-s", "-d", "out", *operands], folder, env)
            made = sorted(p.name for p in out.iterdir())
            err = r.stderr.decode("utf-8", "replace")
            shown = " ".join(operands)
            if r.returncode != status:
                faults.append(f"{shown}: status {r.returncode}, not {status}: {err!r}")
            if status == 2:
                if not err.startswith(said):
                    faults.append(f"{shown}: said {err!r}, not {said!r}")
            elif err != said:
                faults.append(f"{shown}: said {err!r}, not {said!r}")
            if expected is not None and made != sorted(expected):
                faults.append(f"{shown}: made {made}, not {sorted(expected)}")
            for name in made:
                if (out / name).read_bytes() != alone[name]:
                    faults.append(f"{shown}: {name} differs from the file converted alone")
            for p in out.iterdir():
                p.unlink()
            out.rmdir()
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

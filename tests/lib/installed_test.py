#!/usr/bin/env python3
"""The library as a user gets it: the build installed into a fresh prefix, a C
program compiled there by pkg-config's flags alone, and its output, status
and places against ziqiao-cli's on real text."""
import argparse
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

TIMEOUT = 120


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=TIMEOUT, **kw)


def report_places(report: str):
    """--report's places as the program prints them, without the character."""
    places = []
    for line in report.splitlines():
        m = re.match(r"^.*:(\d+):(\d+): (?:.* )?(0x[0-9A-F]+|U\+[0-9A-F]+) -> (filler|not .*)$", line)
        if m:
            places.append((m[1], m[2], "lost" if m[4] == "filler" else "refused"))
    return sorted(places)


def filter_places(stderr: str):
    return sorted(tuple(line.split()[0].split(":") + [line.split()[1]])
                  for line in stderr.splitlines() if re.match(r"^\d+:\d+ ", line))


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--cc", required=True)
    parser.add_argument("--cflags", default="")
    parser.add_argument("--source", required=True)
    parser.add_argument("inputs", nargs="+")
    options = parser.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        installed = run(["cmake", "--install", options.build, "--prefix", prefix])
        if installed.returncode != 0:
            print(installed.stdout.decode(), installed.stderr.decode())
            return 1
        pcs = glob.glob(os.path.join(prefix, "**", "pkgconfig", "ziqiao.pc"), recursive=True)
        if len(pcs) != 1 or not os.path.isfile(os.path.join(prefix, "include", "ziqiao.h")):
            print("installed: no single ziqiao.pc or no include/ziqiao.h:", pcs)
            return 1
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pcs[0]))
        flags = run(["pkg-config", "--cflags", "--libs", "ziqiao"], env=env, text=True)
        libdir = run(["pkg-config", "--variable=libdir", "ziqiao"], env=env, text=True).stdout.strip()
        if flags.returncode != 0 or not os.path.realpath(libdir).startswith(os.path.realpath(prefix)):
            print("pkg-config:", flags.stdout, flags.stderr, libdir)
            return 1
        if not os.path.islink(os.path.join(libdir, "libziqiao.so.1")):
            print("no libziqiao.so.1 in", libdir, os.listdir(libdir))
            return 1
        program = os.path.join(scratch, "ziqiao_filter")
        # Out of the build tree: the installed header and library alone.
        compiled = run([options.cc, "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror",
                        *shlex.split(options.cflags), options.source, "-o", program,
                        *shlex.split(flags.stdout)], cwd=scratch, text=True)
        if compiled.returncode != 0:
            print("compiling:", compiled.stdout, compiled.stderr)
            return 1
        env["LD_LIBRARY_PATH"] = libdir
        cases = [(["-s"], ["s", "-", "-"]), (["-s", "--chars"], ["s", "-", "-", "chars"]),
                 (["-t"], ["t", "-", "-"]), (["-s", "--force"], ["s", "-", "-", "force"]),
                 (["-t", "--to", "utf-8"], ["t", "gb2312", "utf-8"]),
                 (["-s", "--strict"], ["s", "-", "-", "strict"])]
        for path in options.inputs:
            for cli_args, filter_args in cases:
                target = os.path.join(scratch, "cli.out")
                if os.path.exists(target):
                    os.remove(target)
                cli = run([options.cli, *cli_args, "--report", "-o", target, path], text=True)
                with open(path, "rb") as source:
                    mine = run([program, *filter_args], stdin=source, env=env)
                expected = open(target, "rb").read() if os.path.exists(target) else None
                stderr = mine.stderr.decode("utf-8", "replace")
                name = f"{os.path.basename(path)} {' '.join(cli_args)}"
                problems = []
                if mine.returncode != cli.returncode:
                    problems.append(f"status {mine.returncode}, ziqiao-cli {cli.returncode}")
                if expected is not None and mine.stdout != expected:
                    problems.append(f"output of {len(mine.stdout)} bytes differs from ziqiao-cli's {len(expected)}")
                if filter_places(stderr) != report_places(cli.stderr):
                    problems.append("places differ from --report's")
                if "version " not in stderr:
                    problems.append("no counts line")
                if problems:
                    problems.append("its standard error:\n" + stderr[-4000:])
                print(f"{name}: {'; '.join(problems) or 'as ziqiao-cli'}")
                failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

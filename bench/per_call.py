#!/usr/bin/env python3
"""The cost of converting one short string: through the Python module, through
the C interface (lib_per_call), and by starting ziqiao-cli per string, in µs
per call (medians of 7 rounds), with the ratios.

    python3 bench/per_call.py --build build/release
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

BIG5 = "頭髮、計算機、後來\n".encode("big5")
GB = "头发、计算机、后来\n".encode("gb2312")


def median_us(call, calls):
    rounds = []
    for _ in range(7):
        start = time.perf_counter()
        for _ in range(calls):
            call()
        rounds.append((time.perf_counter() - start) / calls * 1e6)
    return statistics.median(rounds)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--calls", type=int, default=20000)
    parser.add_argument("--processes", type=int, default=300)
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(options.build, "python"))
    import ziqiao

    cli = os.path.join(options.build, "bin", "ziqiao-cli")
    figures = {}
    for script, text in (("s", BIG5), ("t", GB)):
        expected = subprocess.run([cli, "-" + script], input=text, capture_output=True,
                                  check=True, timeout=60).stdout
        if ziqiao.convert(text, script) != expected:
            print(f"-{script}: the module's output differs from ziqiao-cli's")
            return 1
        module = median_us(lambda: ziqiao.convert(text, script), options.calls)
        process = median_us(lambda: subprocess.run([cli, "-" + script], input=text,
                                                   capture_output=True, check=True, timeout=60),
                            options.processes // 7 + 1)
        figures[script] = (module, process)
        print(f"-{script}: module {module:.2f} us per call, ziqiao-cli per string "
              f"{process:.0f} us per call: {process / module:.0f} x")
    per_call = os.path.join(options.build, "bin", "lib_per_call")
    if os.path.exists(per_call):
        run = subprocess.run([per_call], capture_output=True, text=True, timeout=600)
        print(run.stdout, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""ziqiao-cli.exe under Wine, interrupted while its temporary file is open:
the console's control handler removes the file, the target keeps its old
bytes, and the program ends as an interrupted one (STATUS_CONTROL_C_EXIT,
whose low byte Wine gives as the exit status). Wine hands SIGINT to the
console's control handlers as Ctrl-C.

  interrupt.py WINE ZIQIAO_CLI_EXE
"""
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time

STATUS_CONTROL_C_EXIT = 0xC000013A
PREFIX = 1024 * 1024  # read before the output is opened


def temporaries(folder):
    return [p.name for p in folder.iterdir() if p.name.startswith(".ziqiao-")]


def main():
    wine, exe = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as top:
        folder = pathlib.Path(top)
        (folder / "out.txt").write_bytes(b"old")
        child = subprocess.Popen([wine, exe, "-t", "-o", "out.txt"], cwd=folder,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        # Standard input stays open: the program waits for more, its
        # temporary file open.
        child.stdin.write(b"a" * (PREFIX + 4096))
        child.stdin.flush()
        deadline = time.monotonic() + 30
        while not temporaries(folder) and time.monotonic() < deadline:
            time.sleep(0.05)
        faults = []
        if not temporaries(folder):
            faults.append("no temporary file while the program runs")
        os.kill(child.pid, signal.SIGINT)
        try:
            status = child.wait(30)
        except subprocess.TimeoutExpired:
            child.kill()
            status = child.wait()
            faults.append("the interrupt did not end the program")
        if status != STATUS_CONTROL_C_EXIT & 0xFF:
            faults.append(f"exit status {status}, not {STATUS_CONTROL_C_EXIT & 0xFF}")
        if temporaries(folder):
            faults.append(f"left behind: {temporaries(folder)}")
        if (folder / "out.txt").read_bytes() != b"old":
            faults.append("the target was changed")
        child.stdin.close()
        child.stderr.close()
    for fault in faults:
        print(fault)
    print("interrupted cleanly" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

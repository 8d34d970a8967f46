#!/usr/bin/env python3
"""scripts/wine-run.sh, the Windows tests' emulator, run with a stand-in for
Wine that answers as Wine does: the program's bytes and exit status pass
through, Wine's own lines are kept apart, a program that failed without a
word leaves what Wine said beside ctest's log, and only a start that Wine
itself gave up on (a message with no thread number yet) is made again, once.

  wine_run_test.py SOURCE_DIR
"""
import os
import pathlib
import subprocess
import sys
import tempfile

EARLY = "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"

# Each attempt of the stand-in prints its stdout and stderr and ends with a
# status; past the last one listed, the last is repeated.
FAKE_WINE = r"""#!/bin/sh
n=$(($(cat "$FAKE_DIR/count" 2>/dev/null || echo 0) + 1))
echo $n >"$FAKE_DIR/count"
echo "$WINEDEBUG" >"$FAKE_DIR/winedebug"
cat /proc/self/personality >"$FAKE_DIR/personality"
[ -e "$FAKE_DIR/$n.out" ] || n=last
cat "$FAKE_DIR/$n.out"
cat "$FAKE_DIR/$n.err" >&2
exit $(cat "$FAKE_DIR/$n.status")
"""

# name, attempts as (stdout, stderr, status), runs expected, status expected,
# stdout expected, stderr lines expected (exactly, in order, but for the
# wrapper's notes), whether a log is kept, the notes expected on stderr.
CASES = [
    ("talks and fails", [(b"out\r\nlast", "0024:err:module:import_dll noise\nerr text\n", 3)],
     1, 3, b"out\r\nlast", ["err text"], False, []),
    ("says nothing and succeeds", [(b"", "", 0)], 1, 0, b"", [], False, []),
    ("started, then failed without a word",
     [(b"", "0024:err:seh:dispatch boom\n", 5)], 1, 5, b"", [], True, ["wrote nothing"]),
    ("Wine gave up once", [(b"", EARLY + "\n", 1), (b"ran\n", "", 0)],
     2, 0, b"ran\n", [], True, ["could not start"]),
    ("Wine gave up twice", [(b"", EARLY + "\n", 1), (b"", EARLY + "\n", 1), (b"third\n", "", 0)],
     2, 1, b"", [], True, ["could not start", "wrote nothing"]),
    ("the program wrote to stdout only", [(b"Running main()\n", EARLY + "\n", 1)],
     1, 1, b"Running main()\n", [], False, []),
    ("Wine's loader spoke", [(b"", "wine: could not load kernel32.dll\n", 1)],
     1, 1, b"", ["wine: could not load kernel32.dll"], False, []),
]


def run_case(wrapper, top, case):
    name, attempts, runs, status, stdout, stderr_lines, kept, notes = case
    fake = top / name.replace(" ", "_").replace(",", "")
    logs = fake / "logs"
    fake.mkdir()
    for i, (out, err, code) in enumerate(attempts, 1):
        key = str(i) if i < len(attempts) else "last"
        (fake / (key + ".out")).write_bytes(out)
        (fake / (key + ".err")).write_text(err)
        (fake / (key + ".status")).write_text(str(code))
    wine = fake / "wine"
    wine.write_text(FAKE_WINE)
    wine.chmod(0o755)
    env = dict(os.environ, FAKE_DIR=str(fake), WINEDEBUG="-all")
    result = subprocess.run(["sh", str(wrapper), str(logs), str(wine), "prog.exe", "--gtest_filter=A/B.C/0"],
                            env=env, capture_output=True, timeout=60)
    faults = []
    ran = int((fake / "count").read_text())
    if ran != runs:
        faults.append("ran %d times, not %d" % (ran, runs))
    if result.returncode != status:
        faults.append("status %d, not %d" % (result.returncode, status))
    if result.stdout != stdout:
        faults.append("stdout %r, not %r" % (result.stdout, stdout))
    lines = result.stderr.decode().splitlines()
    own = [l for l in lines if not l.startswith(str(wrapper) + ":")]
    if own != stderr_lines:
        faults.append("stderr %r, not %r" % (own, stderr_lines))
    said = [l for l in lines if l.startswith(str(wrapper) + ":")]
    if len(said) != len(notes) or not all(n in s for n, s in zip(notes, said)):
        faults.append("notes %r, not %r" % (said, notes))
    found = sorted(logs.glob("wine-*.log")) if logs.exists() else []
    if kept != bool(found):
        faults.append("log kept: %r" % [p.name for p in found])
    if found:
        text = found[0].read_text()
        if found[0].name != "wine-prog.exe_--gtest_filter=A_B.C_0.log":
            faults.append("log named %s" % found[0].name)
        if (EARLY if EARLY in attempts[0][1] else attempts[0][1].strip()) not in text:
            faults.append("the log lacks what Wine said: %r" % text)
        if not all(str(found[0]) in s for s in said if "wrote nothing" in s):
            faults.append("the note does not name the log")
    if (fake / "winedebug").read_text().strip() != "-all,err+all":
        faults.append("WINEDEBUG=%s" % (fake / "winedebug").read_text().strip())
    # No address randomisation where the system lets setarch say so.
    if subprocess.run(["setarch", "-R", "true"], capture_output=True).returncode == 0:
        if int((fake / "personality").read_text(), 16) & 0x0040000 == 0:
            faults.append("Wine ran with address randomisation")
    return ["%s: %s" % (name, f) for f in faults]


def main():
    wrapper = pathlib.Path(sys.argv[1]) / "scripts" / "wine-run.sh"
    with tempfile.TemporaryDirectory() as top:
        faults = [f for case in CASES for f in run_case(wrapper, pathlib.Path(top), case)]
    for f in faults:
        print("FAIL: " + f)
    if faults:
        sys.exit(1)
    print("%d cases passed" % len(CASES))


if __name__ == "__main__":
    main()

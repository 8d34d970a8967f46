#!/usr/bin/env python3
"""ziqiao-cli.exe under Wine and the Linux ziqiao-cli on the same inputs and
options: the exit status, standard error, standard output and every file
they leave must be the same bytes.

Each program runs in a folder of its own holding the same files, and is
given the same relative names, so that nothing needs normalising: both
name themselves "ziqiao-cli" and name files as they were given. Most cases
are in English: the Linux program under C.UTF-8, the Windows one told
LANGUAGE=en; a few are in each Chinese language, both programs under its
locale. Both write UTF-8 to the terminal. A message that ends in the
system's own words for an error is compared up to them: each system words
a cause its own way.

  same_bytes.py WINE ZIQIAO_CLI_EXE LINUX_ZIQIAO_CLI TEST_DATA_DIR

An empty LINUX_ZIQIAO_CLI skips the test (status 77).
"""
import locale
import os
import pathlib
import subprocess
import sys
import tempfile

FA = b"\xB7\xA2"          # 发, whose traditional form depends on the word
DIAERESIS = b"\xA1\xA7"   # ¨, which BIG5 lacks
JI = b"\xC9\x4E"          # 冇 in BIG5, which the tables leave empty
BAD_GB = b"\xD6\xD0\x81\x40\xCE\xC4\n"  # 中 文 around a pair that is not GB2312


def cases(data):
    gb = (data / "taohuayuan-gb2312.txt").read_bytes()
    big5 = (data / "taohuayuan-big5.txt").read_bytes()
    loss = FA + FA + b"\n" + DIAERESIS + b"\tend"
    files = {"gb.txt": gb, "big5.txt": big5, "loss.txt": loss,
             "lossb.txt": b"a" + JI + b"\n", "bad.txt": BAD_GB * 3}
    tree = {"tree/a.txt": gb, "tree/sub/b.txt": gb, "out/.keep": b""}
    return [
        ("to traditional", ["-t", "gb.txt"], files, None),
        ("to simplified", ["-s", "big5.txt"], files, None),
        ("window format, to traditional", ["-t", "--window-format", "gb.txt"], files, None),
        ("window format, to simplified", ["-s", "--window-format", "big5.txt"], files, None),
        ("report of a loss", ["-t", "--report", "loss.txt"], files, None),
        ("report of all", ["-t", "--report=all", "loss.txt"], files, None),
        ("report, to simplified", ["-s", "--report=all", "lossb.txt"], files, None),
        ("a loss without a report", ["-t", "loss.txt"], files, None),
        ("strict", ["-t", "--strict", "loss.txt"], files, None),
        ("strict in place", ["-t", "--strict", "--in-place", "loss.txt"], files, None),
        ("an invalid byte", ["-t", "bad.txt"], files, None),
        ("an invalid byte, reported", ["-t", "--report", "-o", "out.txt", "bad.txt"], files, None),
        ("an invalid byte, forced", ["-t", "--force", "bad.txt"], files, None),
        ("standard input", ["-s"], files, big5),
        ("standard input from a file", ["-s", "--report"], files, "big5.txt"),
        ("in place, two files", ["-t", "--in-place", "gb.txt", "loss.txt"], files, None),
        ("output file", ["-s", "--window-format", "-o", "out.txt", "big5.txt"], files, None),
        ("output folder, tree", ["-t", "-r", "-d", "out", "tree"], tree, None),
        ("by words", ["-t", "--words", "gb.txt"], files, None),
        ("names beyond ASCII", ["-t", "-o", "桃花源記.txt", "gb.txt"], files, None),
        ("no such file", ["-t", "none.txt", "gb.txt"], files, None),
        # Quoted, in names that Windows can hold (no control character below 32).
        ("names quoted", ["-t", "it's \x7f.txt", "缺.txt"], files, None),
        ("an unknown option", ["-t", "--bogus"], files, None),
        ("no direction", ["gb.txt"], files, None),
        ("help", ["--help"], {}, None),
        ("version", ["--version"], {}, None),
    ]


def chinese_cases(data):
    english = {title: (args, files, stdin) for title, args, files, stdin in cases(data)}
    chosen = ["report of all", "strict in place", "an invalid byte, reported",
              "an invalid byte", "an unknown option", "no direction", "in place, two files",
              "no such file"]
    return [(f"{title}, {locale}", *english[title], locale)
            for locale in ("zh_CN.UTF-8", "zh_TW.UTF-8") for title in chosen]


# Standard output that is the input, as the shell opens it: appended to
# (>>) or opened to be read and written (1<>); then through cmd's own >>,
# which holds the file while the program runs; and standard input that is
# the output. Each must be refused and the file left as it was, as the
# Linux program does under the shell's redirections.
def redirect_cases(data):
    gb = {"gb.txt": (data / "taohuayuan-gb2312.txt").read_bytes()}
    return [
        ("standard output appends to the input", ["-t", "gb.txt"], gb, ("ab", "gb.txt")),
        ("standard output reads and writes the input", ["-t", "gb.txt"], gb, ("r+b", "gb.txt")),
        ("cmd's >> onto the input", ["-t", "gb.txt"], gb, ("cmd", "gb.txt")),
        ("-o the file that standard input is", ["-t", "-o", "gb.txt"], gb, "gb.txt"),
    ]


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def run(command, folder, files, stdin, env=None):
    for name, data in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    if isinstance(stdin, tuple):  # standard output onto a file: (how, name)
        how, name = stdin
        if how == "cmd":
            line = " ".join([windows_path(command[1])] + command[2:]) + " >> " + name
            done = subprocess.run([command[0], "cmd", "/c", line], cwd=folder,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                                  env=env)
        else:
            with open(folder / name, how) as out:
                done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.PIPE, timeout=120, env=env)
    elif isinstance(stdin, str):  # the file of that name
        with open(folder / stdin, "rb") as source:
            done = subprocess.run(command, cwd=folder, stdin=source, capture_output=True,
                                  timeout=120, env=env)
    else:
        done = subprocess.run(command, cwd=folder, input=stdin if stdin is not None else b"",
                              capture_output=True, timeout=120, env=env)
    left = {str(p.relative_to(folder)): p.read_bytes()
            for p in sorted(folder.rglob("*")) if p.is_file()}
    return done.returncode, done.stderr, done.stdout or b"", left


def system_words(name):
    """Every cause that the C library words under the locale `name`."""
    before = locale.setlocale(locale.LC_ALL)
    try:
        try:
            locale.setlocale(locale.LC_ALL, name)
        except locale.Error:  # not generated here: the program speaks English too
            locale.setlocale(locale.LC_ALL, "C.UTF-8")
        return {os.strerror(err).encode() for err in range(1, 200)}
    finally:
        locale.setlocale(locale.LC_ALL, before)


def same_errors(windows, linux, causes):
    """Standard error alike line by line; where the Linux line ends in the
    C library's words for a cause, the Windows one has words of its own
    there, after the same bytes."""
    w_lines, l_lines = windows.split(b"\n"), linux.split(b"\n")
    if len(w_lines) != len(l_lines):
        return False
    for w, l in zip(w_lines, l_lines):
        if w == l:
            continue
        head, colon, cause = l.rpartition(b": ")
        if not colon or cause not in causes:
            return False
        if not w.startswith(head + b": ") or len(w) == len(head) + 2:
            return False
    return True


def main():
    wine, exe, linux, data = sys.argv[1:5]
    if not linux:
        print("no Linux ziqiao-cli named (ZIQIAO_LINUX_CLI): skipped")
        return 77
    exe, linux, data = os.path.abspath(exe), os.path.abspath(linux), pathlib.Path(data)
    all_cases = ([case + (None,) for case in cases(data) + redirect_cases(data)]
                 + chinese_cases(data))
    failures = 0
    for title, args, files, stdin, locale in all_cases:
        if locale is None:
            linux_env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", LANGUAGE="")
            wine_env = dict(os.environ, LANGUAGE="en")
        else:
            # Wine takes its code page from the locale too: both Chinese ones give 936 or 950.
            linux_env = dict(os.environ, LC_ALL=locale, LANG=locale, LANGUAGE="")
            wine_env = dict(os.environ, LC_ALL=locale, LANG=locale, LANGUAGE="")
        with tempfile.TemporaryDirectory() as top:
            top = pathlib.Path(top)
            (top / "w").mkdir()
            (top / "l").mkdir()
            windows = run([wine, exe] + args, top / "w", files, stdin, wine_env)
            # The Linux program under the shell's >> stands for cmd's.
            native_stdin = ("ab", stdin[1]) if isinstance(stdin, tuple) and stdin[0] == "cmd" \
                else stdin
            native = run([linux] + args, top / "l", files, native_stdin, linux_env)
        causes = system_words(linux_env["LC_ALL"])
        for what, w, l in zip(("status", "standard error", "standard output", "files"),
                              windows, native):
            alike = same_errors(w, l, causes) if what == "standard error" else w == l
            if not alike:
                failures += 1
                print(f"{title} ({' '.join(args)}): {what} differs\n"
                      f"  Windows: {w!r:.600}\n  Linux:   {l!r:.600}")
    print(f"{len(all_cases)} cases, {failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

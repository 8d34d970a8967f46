#!/usr/bin/env python3
"""The records of --report-format=json, read back with Python's json module
and checked against the program's own words, its statuses without records,
and Python's codecs for the characters.

    check_report_json.py CLI DATA_DIR
"""

import json
import os
import subprocess
import sys
import tempfile

CLI, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(args, stdin=b"", cwd=None):
    r = subprocess.run([CLI] + args, input=stdin, capture_output=True, cwd=cwd, timeout=60)
    return r.returncode, r.stdout, r.stderr


def records(data, what):
    """Every line a JSON object: nothing else may be there."""
    out = []
    for line in data.split(b"\n")[:-1]:
        try:
            out.append(json.loads(line))
        except ValueError:
            failures.append("%s: not a JSON line: %r" % (what, line))
    check(data == b"" or data.endswith(b"\n"), what + ": the last record unended")
    return out


def of(found, kind):
    return [r for r in found if r["record"] == kind]


def name_bytes(record):
    return record["file"].encode("utf-8", "surrogateescape")


with tempfile.TemporaryDirectory() as tmp:
    os.chmod(tmp, 0o700)
    os.chdir(tmp)
    text = open(os.path.join(DATA, "taohuayuan-big5.txt"), "rb").read()
    # 冇 0xC94E and 峯 0xAE70... : codes of BIG5 that GB2312 cannot write.
    lost = text + b"\xc9\x4e\n\xa4\xa4\xc9\x4e\xc9\x4e\n"
    files = {
        "clean.txt": text,
        "lost.txt": lost,
        "refused.txt": b"ab\n\xff\xfe cd \x81\x40\n",
    }
    for name, data in files.items():
        open(name, "wb").write(data)
    os.mkdir("words")

    # Each kind of file on its own: the record, the words and the status
    # without records agree.
    cases = [
        # name, status, lost, refused, retry, error part
        ("clean.txt", 0, 0, 0, False, None),
        ("lost.txt", 0, 3, 0, False, None),
        ("refused.txt", 4, 0, 2, False, "not clean BIG5"),
        ("missing.txt", 1, 0, 0, False, "cannot open"),
    ]
    for name, status, nlost, nrefused, retry, error in cases:
        plain = run(["-s", "--report", name, "-o", "words/" + name])
        code, _, err = run(["-s", "--report-format=json", name, "-o", "out-" + name])
        found = records(err, name)
        check(code == status == plain[0], "%s: status %d, %d in words" % (name, code, plain[0]))
        files_of = of(found, "file")
        check(len(files_of) == 1 and found[-1] is files_of[0], name + ": one file record, last")
        f = files_of[0] if files_of else {}
        check(f.get("file") == name, name + ": named")
        check((f.get("status"), f.get("lost"), f.get("refused"), f.get("retry"))
              == (status, nlost, nrefused, retry), "%s: record %r" % (name, f))
        if error is None:
            check(f.get("error") is None, name + ": an error where none was")
        else:
            check(error in (f.get("error") or ""), "%s: error %r" % (name, f.get("error")))
        if status == 0:
            out = open("out-" + name, "rb").read()
            check(out == open("words/" + name, "rb").read(), name + ": output differs")
            check(f.get("bytes_in") == len(files[name]) and f.get("bytes_out") == len(out),
                  "%s: bytes %r" % (name, f))
        else:
            check(not os.path.exists("out-" + name), name + ": a target made")
        # Each place as --report lists it, the character as Python's codecs read it.
        places = of(found, "place")
        check(len(places) == nlost + nrefused, "%s: %d places" % (name, len(places)))
        listed = [l for l in plain[2].decode("utf-8", "replace").splitlines()
                  if l.startswith(name + ":") and ("-> filler" in l or "-> not BIG5" in l)]
        check(len(listed) == len(places), "%s: %d lines in words" % (name, len(listed)))
        for place, line in zip(places, listed):
            check(line.startswith("%s:%d:%d: " % (name, place["line"], place["column"])),
                  "%s: %r against %r" % (name, place, line))
            check(place["code"] in line, "%s: code %r not in %r" % (name, place["code"], line))
            code_bytes = bytes.fromhex(place["code"][2:])
            if place["kind"] == "lost":
                check(place["char"] == code_bytes.decode("big5"), "%s: char %r" % (name, place))
            else:
                check(place["kind"] == "refused" and place["char"] is None, "%s: %r" % (name, place))

    # Several files at once: the same records as one after another, in
    # the order of the inputs.
    inputs = ["clean.txt", "lost.txt", "refused.txt", "missing.txt"] + [
        "copy%d.txt" % i for i in range(8)]
    for i in range(8):
        open("copy%d.txt" % i, "wb").write(lost if i % 2 else text)
    seen = {}
    for jobs in ("1", "4"):
        code, _, err = run(["-s", "-j", jobs, "--report-format=json", "-d", "jobs"] + inputs)
        check(code == 1, "-j %s: status %d" % (jobs, code))
        found = records(err, "-j " + jobs)
        check([r["file"] for r in of(found, "file")] == inputs, "-j %s: order" % jobs)
        seen[jobs] = [r for r in found if r["record"] != "message"]
    check(seen["1"] == seen["4"], "-j 4 wrote other records than -j 1")

    # Standard input under its label, in records and in words alike.
    code, _, err = run(["-s", "--report-format=json", "--label", "chunk 7"], b"x\xff\xfe\n")
    found = records(err, "--label")
    check(code == 4, "stdin refused: status %d" % code)
    check({r["file"] for r in found if "file" in r} == {"chunk 7"}, "--label: %r" % found)
    check(any(r["record"] == "message" and "chunk 7" in r["text"] for r in found),
          "--label: no message names it")
    code, _, err = run(["-s", "--label", "chunk 7"], b"x\xff\xfe\n")
    check(err.startswith(b"ziqiao-cli: chunk 7: not clean BIG5"), "--label in words: %r" % err)

    # A full disk may pass on a rerun; a full report file fails the run.
    code, _, err = run(["-s", "--report-format=json", "-o", "/dev/full", "clean.txt"])
    f = of(records(err, "ENOSPC"), "file")
    check(code == 1 and len(f) == 1 and f[0]["status"] == 1 and f[0]["retry"] is True
          and os.strerror(28) in f[0]["error"], "ENOSPC: %d %r" % (code, f))
    code, _, err = run(["-s", "--report-format=json", "--report-file", "/dev/full",
                        "-o", "full.txt", "clean.txt"])
    check(code == 1 and err == b"ziqiao-cli: /dev/full: cannot write: "
          + os.strerror(28).encode() + b"\n", "a full report file: %d %r" % (code, err))

    # --report-file: the records there, the words on standard error.
    code, _, err = run(["-s", "--report-format=json", "--report-file", "r.json", "-d", "rf",
                        "clean.txt", "refused.txt"])
    found = records(open("r.json", "rb").read(), "--report-file")
    check(code == 4 and not of(found, "message"), "--report-file: %r" % found)
    check([r["file"] for r in of(found, "file")] == ["clean.txt", "refused.txt"],
          "--report-file: files")
    check(err.startswith(b"ziqiao-cli: refused.txt: not clean BIG5"), "words: %r" % err)
    code, _, err = run(["-s", "--report-file", "r.json", "clean.txt"])
    check(code == 2, "--report-file without json: status %d" % code)

    # -u: what is up to date is said skipped, the rest converted.
    os.utime("lost.txt", (1000, 1000))
    run(["-s", "-d", "upd", "clean.txt", "lost.txt"])
    os.utime("clean.txt", None)
    os.utime("upd/clean.txt", (1000, 1000))
    code, _, err = run(["-s", "-u", "--report-format=json", "-d", "upd", "clean.txt", "lost.txt"])
    found = of(records(err, "-u"), "file")
    check(code == 0 and [(r["file"], r["skipped"], r["bytes_in"]) for r in found]
          == [("clean.txt", False, len(text)), ("lost.txt", True, 0)], "-u: %r" % found)

    # A report file that is an input or the output is refused before it
    # would empty it.
    for args in (["-o", "o.txt", "clean.txt"], ["-o", "clean.txt", "lost.txt"]):
        code, _, err = run(["-s", "--report-format=json", "--report-file", "./clean.txt"] + args)
        check(code == 2 and b"the report file is clean.txt" in err, "%r: %d %r" % (args, code, err))
        check(open("clean.txt", "rb").read() == text, "%r: the input emptied" % args)

    # A name that is not UTF-8 comes back byte for byte.
    for name in (b"\xb6\xa4\xaa\xe1.txt", b"a\xed\xa0\x80b", b"q\"\\\x01\xc0\xaf"):
        open(name, "wb").write(text)
        code, _, err = run(["-s", "--report-format=json", "-o", "out.txt", os.fsdecode(name)])
        f = of(records(err, repr(name)), "file")
        check(code == 0 and len(f) == 1 and name_bytes(f[0]) == name
              and bytes.fromhex(f[0]["file_bytes"]) == name, "%r: %r" % (name, f))
    code, _, err = run(["-s", "--report-format=json", "-o", "out.txt", "clean.txt"])
    check("file_bytes" not in of(records(err, "utf-8"), "file")[0], "file_bytes for UTF-8")

for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)

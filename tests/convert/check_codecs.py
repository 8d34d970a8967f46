#!/usr/bin/env python3
"""Every two-byte code of every legacy set, read by `ziqiao-cli --from SET
--to utf-8`, against Python's codec of that set. They may differ only in the
places listed here, which are documented: Python's codecs follow other
tables than glibc's, which the program's sets follow.

    check_codecs.py CLI
"""

import subprocess
import sys

# Python's big5 reads these symbols otherwise (the tables take code page
# 950's reading), and lacks the two ETEN codes the tables write.
BIG5_READINGS = {0xA145, 0xA14E, 0xA1C2, 0xA1E3, 0xA1F2, 0xA1F3, 0xA241, 0xA242, 0xA244, 0xA246,
                 0xA247}


def big5(code, ours, python):
    return code in BIG5_READINGS or (code in (0xF9DA, 0xF9FE) and python is None)


def hkscs(code, ours, python):
    # Python's big5hkscs is HKSCS-2004: it lacks HKSCS-2008's additions,
    # and reads seven BIG5 codes that glibc's HKSCS-2008 leaves out.
    return (python is None and ours is not None) or (
        ours is None and code in {0xA15A, 0xA1C3, 0xA1C5, 0xA1FE, 0xA240, 0xA2CC, 0xA2CE})


def gb18030(code, ours, python):
    # Python keeps the private-use characters GB 18030-2005 had where
    # Unicode has since encoded them; glibc takes the encoded ones.
    return python is not None and 0xE000 <= ord(python[0]) <= 0xF8FF and ours is not None


def same(code, ours, python):
    return False


SETS = [("big5", "big5", big5), ("cp950", "cp950", same), ("big5-hkscs", "big5hkscs", hkscs),
        ("gb2312", "gb2312", same), ("gbk", "gbk", same), ("gb18030", "gb18030", gb18030)]


def main():
    cli = sys.argv[1]
    codes = [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF)
             if trail != 0x7F]
    data = b"\n".join(codes) + b"\n"
    failed = False
    for ours_name, python_name, known in SETS:
        run = subprocess.run([cli, "--from", ours_name, "--to", "utf-8", "--force", "-q"],
                             input=data, capture_output=True, timeout=120)
        lines = run.stdout.decode("utf-8").split("\n")
        if len(lines) != len(codes) + 1:
            print(f"{ours_name}: {len(lines) - 1} lines for {len(codes)} codes")
            failed = True
            continue
        differ = listed = 0
        for raw, line in zip(codes, lines):
            code = raw[0] << 8 | raw[1]
            try:
                python = raw.decode(python_name)
            except UnicodeDecodeError:
                python = None
            ours = None if "\ufffd" in line else line
            if ours == python:
                continue
            if known(code, ours, python):
                listed += 1
                continue
            differ += 1
            if differ <= 5:
                print(f"{ours_name} 0x{code:04X}: ours {ours!r}, Python's {python_name} {python!r}")
        print(f"{ours_name}: {len(codes) - differ - listed:,} codes as Python's {python_name}, "
              f"{listed} documented differences, {differ} others")
        failed = failed or differ > 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

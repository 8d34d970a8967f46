#!/usr/bin/env python3
"""Measures the code tables against OpenCC's character conversion.

    python3 convert/gen/measure_fidelity.py [--check]

1. Agreement: every hanzi of one set is converted alone by the opencc
   program (t2s for BIG5; s2t, then s2tw, for GB2312). Where OpenCC gives
   one character of the output set, the table's entry should be that
   character. Hanzi that the output set holds themselves keep their own
   code by design (後 stays 後); the agreement that counts is over the
   others. Each disagreement is named with the reason its hand list gives.
2. Real text: the Chinese manual pages (Debian package manpages-zh, zh_TW
   and zh_CN) and fortunes (package fortunes-zh), converted to BIG5 and
   GB2312 with iconv -c, run through the tables pair by pair as the line
   converters do. Counted: the characters that become the filler although
   OpenCC gives them a form in the output set.

With --check it fails unless agreement is at least 99.8 % in each direction,
every disagreement has a reason, and no character of the texts is lost
where OpenCC has a form. Needs the packages opencc, manpages-zh and
fortunes-zh; standard library otherwise.
"""

import argparse
import collections
import glob
import gzip
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET_AGREEMENT = 99.8
GB_FILLER = 0xA1A1
BIG5_FILLER = 0xA140
TRADITIONAL_TEXTS = ["/usr/share/man/zh_TW/*/*.gz"]
SIMPLIFIED_TEXTS = ["/usr/share/man/zh_CN/*/*.gz", "/usr/share/games/fortunes/chinese",
                    "/usr/share/games/fortunes/tang300", "/usr/share/games/fortunes/song100"]


class Failure(Exception):
    pass


def pair(code):
    return bytes([code >> 8, code & 0xFF])


def decode(code, codec):
    try:
        text = pair(code).decode(codec)
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def encode(char, codec):
    """The two-byte code of a character in a set, or None."""
    try:
        data = char.encode(codec)
    except UnicodeEncodeError:
        return None
    return data[0] << 8 | data[1] if len(data) == 2 and data[0] >= 0xA1 else None


class Tables:
    def __init__(self, folder):
        with open(os.path.join(folder, "BIGTOGB.bin"), "rb") as f:
            self.big5_to_gb = f.read()
        with open(os.path.join(folder, "GBTOBIG.bin"), "rb") as f:
            self.gb_to_big5 = f.read()

    def simplified(self, code):
        offset = 2 * (((code >> 8) - 0xA1) * 191 + (code & 0xFF) - 0x40)
        return self.big5_to_gb[offset] << 8 | self.big5_to_gb[offset + 1]

    def traditional(self, code):
        lead = code >> 8
        row = lead - 0xA1 if lead <= 0xAF else lead - 0xA7
        offset = 2 * (row * 94 + (code & 0xFF) - 0xA1)
        return self.gb_to_big5[offset] << 8 | self.gb_to_big5[offset + 1]


def opencc(config, chars):
    """What the opencc program gives for each character alone."""
    try:
        result = subprocess.run(["opencc", "-c", config], input="\n".join(chars) + "\n",
                                capture_output=True, text=True, check=False)
    except FileNotFoundError:
        raise Failure("opencc not found (Debian package opencc)")
    lines = result.stdout.split("\n")[:len(chars)]
    if result.returncode != 0 or len(lines) != len(chars):
        raise Failure(f"opencc -c {config} failed: {result.stderr.strip()}")
    return dict(zip(chars, lines))


def reasons(*names):
    """{hanzi: reason} from the lines of hand lists."""
    out = {}
    for name in names:
        with open(os.path.join(HERE, name), encoding="utf-8") as f:
            lines = f.readlines()
        for line in lines:
            fields, _, note = line.partition("#")
            fields = fields.split()
            if len(fields) == 2:  # hanzi, form
                out[fields[0]] = f"{name}: {fields[0]} {fields[1]}, {note.strip()}"
            elif len(fields) == 4:  # code, character, code, character
                out[fields[1]] = f"{name}: {fields[1]} {fields[3]}, {note.strip()}"
    return out


def big5_hanzi():
    codes = []
    for first, last in ((0xA440, 0xC67E), (0xC940, 0xF9D5)):
        for code in range(first, last + 1):
            trail = code & 0xFF
            if 0x40 <= trail <= 0x7E or 0xA1 <= trail <= 0xFE:
                codes.append(code)
    return {code: decode(code, "big5") for code in codes}


def gb_hanzi():
    codes = [lead << 8 | trail for lead in range(0xB0, 0xF8) for trail in range(0xA1, 0xFF)]
    return {code: char for code in codes if (char := decode(code, "gb2312"))}


def agreement(name, hanzi, forms, entry_of, out_codec, listed):
    """Prints the agreement of one table; returns (percent, disagreements
    without a reason)."""
    own = other = own_same = other_same = 0
    disagreements = []
    for code, char in sorted(hanzi.items()):
        form = forms(char)
        if form is None:
            continue
        # cp950 reads the additions at 0xF9D6.. that big5 leaves undefined.
        written = decode(entry_of(code), out_codec) or decode(entry_of(code), "cp950")
        kept = encode(char, out_codec) is not None
        if kept:
            own += 1
            own_same += written == form
        else:
            other += 1
            if written == form:
                other_same += 1
            else:
                disagreements.append((code, char, written, form))
    percent = 100.0 * other_same / other
    print(f"{name}: {other:,} hanzi that the output set lacks and OpenCC gives one character "
          f"of it for: {other_same:,} agree, {percent:.2f} %")
    print(f"  (hanzi the output set holds, kept by design: {own:,}, of which OpenCC writes "
          f"{own - own_same:,} otherwise; over all {own + other:,}: "
          f"{100.0 * (own_same + other_same) / (own + other):.2f} %)")
    unexplained = 0
    for code, char, written, form in disagreements:
        reason = listed.get(char)
        if reason is None:
            unexplained += 1
        shown = "filler" if written in (None, "\u3000") else written
        print(f"  0x{code:04X} {char}: table {shown}, OpenCC {form}; "
              f"{reason or 'NO REASON LISTED'}")
    return percent, unexplained


def read_texts(patterns):
    text, files = [], 0
    for pattern in patterns:
        for path in sorted(glob.glob(pattern)):
            opener = gzip.open if path.endswith(".gz") else open
            with opener(path, "rb") as f:
                text.append(f.read())
            files += 1
    if not files:
        raise Failure("no texts found at " + " ".join(patterns)
                      + " (Debian packages manpages-zh and fortunes-zh)")
    return b"\n".join(text), files


def iconv(data, charset):
    result = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", charset], input=data,
                            capture_output=True, check=False)
    if not result.stdout:
        raise Failure(f"iconv to {charset} gave nothing: {result.stderr.decode().strip()}")
    return result.stdout


def real_text(name, patterns, charset, pair_pattern, entry_of, filler, in_codec, forms):
    """Prints the losses of one direction on real text; returns the count of
    characters lost although OpenCC has a form."""
    utf8, files = read_texts(patterns)
    data = iconv(utf8, charset)
    codes = collections.Counter(m.group() for m in re.finditer(pair_pattern, data))
    total = sum(codes.values())
    lost = collections.Counter()
    for raw, count in codes.items():
        code = raw[0] << 8 | raw[1]
        char = decode(code, in_codec)
        if char and char != "\u3000" and entry_of(code) == filler:
            lost[char] += count
    formed = {c: n for c, n in lost.items() if forms(c)}
    print(f"{name}: {files} files, {len(utf8) / 1e6:.1f} MB of UTF-8, {len(data) / 1e6:.1f} MB "
          f"as {charset}, {total:,} two-byte characters: {sum(lost.values()):,} become the "
          f"filler ({len(lost):,} different), {sum(formed.values()):,} of them although "
          "OpenCC has a form")
    if lost:
        print("  most frequent lost: " + " ".join(
            f"{c}{'*' if c in formed else ''}×{n}" for c, n in lost.most_common(12)))
    for char, count in sorted(formed.items(), key=lambda item: -item[1]):
        print(f"  lost although OpenCC gives {forms(char)}: {char} ×{count}")
    return sum(formed.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tables", default=os.path.join(os.path.dirname(HERE), "tables"),
                        help="folder of BIGTOGB.bin and GBTOBIG.bin (default: the committed)")
    parser.add_argument("--check", action="store_true", help="fail unless the targets are met")
    args = parser.parse_args()

    try:
        tables = Tables(args.tables)
        traditional, simplified = big5_hanzi(), gb_hanzi()
        t2s = opencc("t2s.json", sorted(set(traditional.values())))
        s2t = opencc("s2t.json", sorted(set(simplified.values())))
        s2tw = opencc("s2tw.json", sorted(set(simplified.values())))

        def to_gb(char):
            form = t2s.get(char)
            if form is None:
                form = opencc("t2s.json", [char])[char]
            return form if len(form) == 1 and encode(form, "gb2312") else None

        def to_big5(char):
            for table in (s2t, s2tw):
                form = table.get(char)
                if form is None:
                    form = opencc("s2t.json" if table is s2t else "s2tw.json", [char])[char]
                if len(form) == 1 and encode(form, "big5"):
                    return form
            return None

        failures = []
        percent, unexplained = agreement("BIGTOGB", traditional, to_gb, tables.simplified,
                                         "gb2312", reasons("simplified_choices.txt"))
        if percent < TARGET_AGREEMENT or unexplained:
            failures.append(f"BIGTOGB agrees {percent:.2f} %, {unexplained} without a reason")
        percent, unexplained = agreement("GBTOBIG", simplified, to_big5, tables.traditional,
                                         "big5",
                                         reasons("traditional_choices.txt", "additions.txt"))
        if percent < TARGET_AGREEMENT or unexplained:
            failures.append(f"GBTOBIG agrees {percent:.2f} %, {unexplained} without a reason")

        lost = real_text("BIG5 -> GB2312", TRADITIONAL_TEXTS, "BIG5",
                         rb"[\xA1-\xFE][\x40-\xFE]", tables.simplified, GB_FILLER, "big5",
                         to_gb)
        if lost:
            failures.append(f"BIG5 text: {lost} characters lost although OpenCC has a form")
        lost = real_text("GB2312 -> BIG5", SIMPLIFIED_TEXTS, "GB2312",
                         rb"[\xA1-\xFE][\xA1-\xFE]", tables.traditional, BIG5_FILLER, "gb2312",
                         to_big5)
        if lost:
            failures.append(f"GB2312 text: {lost} characters lost although OpenCC has a form")
    except (Failure, OSError) as error:
        print(f"measure_fidelity.py: error: {error}", file=sys.stderr)
        return 1
    if args.check and failures:
        for failure in failures:
            print(f"measure_fidelity.py: target missed: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

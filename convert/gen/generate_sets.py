#!/usr/bin/env python3
"""Generates the code tables of the character sets --from and --to read and
write (convert/sets/tables/*.inc), and the character data of the script
stage (convert/sets/tables/script.inc).

    python3 convert/gen/generate_sets.py --out convert/sets/tables

Data: glibc's charmaps BIG5, BIG5-HKSCS, GB2312, GBK and GB18030 (package
locales), Python's big5 codec for the block 0xC6A1..0xC7FC that the BIG5
reading takes from it, OpenCC's character dictionaries (packages opencc and
libopencc1.1), at the versions pinned in versions.txt; and
hkscs_sequences.txt beside this script. Standard library only.
"""

import argparse
import os
import sys

import generate_tables as base

HERE = os.path.dirname(os.path.abspath(__file__))

# The two codes of the ETEN row that the window's GB2312 -> BIG5 table writes
# (恒, 〓): BIG5 reads them too, so that its output reads back.
BIG5_WRITTEN = (0xF9DA, 0xF9FE)

# Code page 950's additions to the BIG5 reading: the euro and the ETEN row.
CP950_ADDED = [0xA3E1] + base.big5_run(0xF9D6, 0xF9FE)

# The four-byte codes of GB18030 beyond the BMP run in order from U+10000.
GB18030_SUPPLEMENTARY = 189000  # linear index of 0x90308130


def read_charmap(name, charmap_dir):
    return base.read_charmap_codes(os.path.join(charmap_dir, name + ".gz"))


def linear(data):
    return (((data[0] - 0x81) * 10 + data[1] - 0x30) * 126 + data[2] - 0x81) * 10 + data[3] - 0x30


def read_sequences(path):
    """hkscs_sequences.txt: 'CODE U+XXXX U+YYYY' lines."""
    out = {}
    for where, parts in base.hand_list_lines(path):
        if len(parts) != 3:
            raise base.DataError(f"{where}: not 'CODE U+XXXX U+YYYY'")
        out[base.parse_code(parts[0], where)] = "".join(chr(int(p[2:], 16)) for p in parts[1:])
    return out


class Set:
    """A double-byte set: its single bytes above ASCII, its two-byte codes,
    and the codes that are read but never written."""

    def __init__(self, ident, note, single, double, decode_only=(), sequences=None):
        self.ident, self.note = ident, note
        self.single = dict(sorted(single.items()))
        self.double = dict(sorted(double.items()))
        self.decode_only = sorted(decode_only)
        self.sequences = sequences or {}


def split(table):
    single, double = {}, {}
    for data, char in table.items():
        if len(data) == 1 and data[0] >= 0x80:
            single[data[0]] = char
        elif len(data) == 2:
            double[data[0] << 8 | data[1]] = char
    return single, double


def build_sets(charmap_dir):
    python_big5, digest = base.read_python_big5()
    glibc_big5, big5_irreversible, _ = read_charmap("BIG5", charmap_dir)
    _, glibc_double = split(glibc_big5)
    big5_gone = {d[0] << 8 | d[1] for d in big5_irreversible}

    # Today's reading: glibc's, but Python's in the block where glibc has
    # private-use characters.
    reading = {}
    for code in python_big5:
        if base.BIG5_BLOCK[0] <= code <= base.BIG5_BLOCK[1]:
            reading[code] = python_big5[code]
        else:
            reading[code] = glibc_double[code]
    reading = dict(reading)
    for code in BIG5_WRITTEN:
        reading[code] = glibc_double[code]
    big5 = Set("Big5", "BIG5 as the code tables read it, and 0xF9DA, 0xF9FE", {}, reading,
               [c for c in big5_gone if c in reading])
    cp950_codes = {c: ch for c, ch in reading.items()}
    for code in CP950_ADDED:
        cp950_codes[code] = glibc_double[code]
    cp950 = Set("Cp950", "code page 950: the BIG5 reading, the euro and the ETEN row", {},
                cp950_codes, [c for c in big5_gone if c in cp950_codes])

    hk_table, hk_irreversible, _ = read_charmap("BIG5-HKSCS", charmap_dir)
    hk_single, hk_double = split(hk_table)
    sequences = read_sequences(os.path.join(HERE, "hkscs_sequences.txt"))
    for code in sequences:
        if code in hk_double:
            raise base.DataError(f"hkscs_sequences.txt: {code:04X} is in the charmap")
    hkscs = Set("Big5Hkscs", "Big5-HKSCS (HKSCS-2008)", hk_single, hk_double,
                [d[0] << 8 | d[1] for d in hk_irreversible if len(d) == 2], sequences)

    sets = [big5, cp950, hkscs]
    for ident, name, note in (("Gb2312", "GB2312", "GB2312 (EUC-CN)"),
                              ("Gbk", "GBK", "GBK (code page 936)")):
        table, irreversible, _ = read_charmap(name, charmap_dir)
        single, double = split(table)
        sets.append(Set(ident, note, single, double,
                        [d[0] << 8 | d[1] for d in irreversible if len(d) == 2]))

    gb18030_table, irreversible, ranges = read_charmap("GB18030", charmap_dir)
    single, double = split(gb18030_table)
    if irreversible:
        raise base.DataError("GB18030: irreversible codes, which its tables cannot hold")
    gb18030 = Set("Gb18030", "GB18030, its one- and two-byte codes", single, double)
    four = sorted((linear(d), ord(c)) for d, c in gb18030_table.items() if len(d) == 4)
    runs = []
    for index, char in four:
        if char > 0xFFFF:
            if index - GB18030_SUPPLEMENTARY != char - 0x10000:
                raise base.DataError(f"GB18030: U+{char:X} is out of order")
            continue
        if runs and runs[-1][0] + runs[-1][2] == index and runs[-1][1] + runs[-1][2] == char:
            runs[-1][2] += 1
        else:
            runs.append([index, char, 1])
    for data, first, last in ranges:
        if linear(data) - GB18030_SUPPLEMENTARY != first - 0x10000 or first < 0x10000:
            raise base.DataError(f"GB18030: the range at {data.hex()} is not in order from "
                                 "U+10000")
    if not ranges:
        raise base.DataError("GB18030: no four-byte ranges beyond the BMP")
    sets.append(gb18030)
    return sets, runs, digest


def hexes(values, width):
    out, line = [], "   "
    for value in values:
        item = f" 0x{value:0{width}X},"
        if len(line) + len(item) > 99:
            out.append(line)
            line = "   "
        line += item
    if line.strip():
        out.append(line)
    return "\n".join(out)


HEADER = ("// Generated by convert/gen/generate_sets.py from glibc's charmaps ({})\n"
          "// and the lists beside it; do not edit.\n")


def write_set(out, s, packages):
    runs, chars = [], []
    for code, char in s.double.items():
        if runs and runs[-1][0] + runs[-1][1] == code:
            runs[-1][1] += 1
        else:
            runs.append([code, 1])
        chars.append(ord(char))
    text = HEADER.format("locales " + packages["locales"])
    text += f"// {s.note}: {len(s.double):,} two-byte codes.\n"
    text += f"inline constexpr std::array<SingleCode, {len(s.single)}> k{s.ident}Single{{{{\n"
    text += "".join(f"    {{0x{b:02X}, 0x{ord(c):04X}}},\n" for b, c in s.single.items())
    text += "}};\n"
    text += f"inline constexpr std::array<CodeRun, {len(runs)}> k{s.ident}Runs{{{{\n"
    text += "".join(f"    {{0x{a:04X}, {n}}},\n" for a, n in runs)
    text += "}};\n"
    text += f"inline constexpr std::array<char32_t, {len(chars)}> k{s.ident}Chars{{{{\n"
    text += hexes(chars, 4) + "\n}};\n"
    text += "// Read, never written: the set writes these characters at another code.\n"
    text += (f"inline constexpr std::array<std::uint16_t, {len(s.decode_only)}> "
             f"k{s.ident}DecodeOnly{{{{\n")
    if s.decode_only:
        text += hexes(s.decode_only, 4) + "\n"
    text += "}};\n"
    if s.sequences:
        text += "// Codes that stand for two characters.\n"
        text += (f"inline constexpr std::array<CodeSequence, {len(s.sequences)}> "
                 f"k{s.ident}Sequences{{{{\n")
        text += "".join(f"    {{0x{c:04X}, 0x{ord(v[0]):04X}, 0x{ord(v[1]):04X}}},\n"
                        for c, v in sorted(s.sequences.items()))
        text += "}};\n"
    with open(os.path.join(out, s.ident.lower() + ".inc"), "w", encoding="utf-8") as f:
        f.write(text)


USER_BLOCK = (0xC6A1, 0xC8FE)


def equivalents(sets):
    """Characters the sets of one family read at the same code: where one set
    lacks a character, it writes the other's at that code (GB2312's ・ U+30FB
    at 0xA1A4 is GBK's · U+00B7)."""
    families = [[s for s in sets if s.ident in ("Big5", "Cp950", "Big5Hkscs")],
                [s for s in sets if s.ident in ("Gb2312", "Gbk", "Gb18030")]]
    pairs = set()
    for family in families:
        for a in family:
            for b in family:
                for code, char in a.double.items():
                    other = b.double.get(code)
                    # Not the block BIG5's sets fill each with characters
                    # of their own, nor a private-use character.
                    if (other is None or other == char or USER_BLOCK[0] <= code <= USER_BLOCK[1]
                            or any(0xE000 <= ord(c) <= 0xF8FF for c in (char, other))):
                        continue
                    pairs.add((ord(char), ord(other)))
    return sorted(pairs)


def write_equivalents(out, pairs, packages):
    text = HEADER.format("locales " + packages["locales"])
    text += ("// Characters that two sets of one family read at the same code, each with\n"
             "// the other: what a set writes for a character it lacks.\n")
    text += f"inline constexpr std::array<Equivalent, {len(pairs)}> kEquivalents{{{{\n"
    text += "".join(f"    {{0x{a:04X}, 0x{b:04X}}},\n" for a, b in pairs)
    text += "}};\n"
    with open(os.path.join(out, "equivalents.inc"), "w", encoding="utf-8") as f:
        f.write(text)


def write_four_byte(out, runs, packages):
    text = HEADER.format("locales " + packages["locales"])
    text += ("// GB18030's four-byte codes in the BMP: runs of linear index (from\n"
             "// 0x81308130) and character.\n")
    text += f"inline constexpr std::array<FourByteRun, {len(runs)}> kGb18030FourByte{{{{\n"
    text += "".join(f"    {{{i}, 0x{c:04X}, {n}}},\n" for i, c, n in runs)
    text += "}};\n"
    with open(os.path.join(out, "gb18030_four.inc"), "w", encoding="utf-8") as f:
        f.write(text)


def write_script(out, opencc, packages):
    """Each character's forms in the other script, OpenCC's choice first;
    Taiwan's form follows the standard one."""
    text = ("// Generated by convert/gen/generate_sets.py from OpenCC's character\n"
            f"// dictionaries (opencc {packages['opencc']}); do not edit.\n")
    for name, entries, extra in (("ToSimplified", opencc["TSCharacters"], {}),
                                 ("ToTraditional", opencc["STCharacters"],
                                  opencc["TWVariants"])):
        keys, offsets, forms = [], [], []
        for key in sorted(entries, key=ord):
            values = list(entries[key])
            for value in list(values):
                for taiwan in extra.get(value, []):
                    if taiwan not in values:
                        values.append(taiwan)
            keys.append(ord(key))
            offsets.append(len(forms))
            forms.extend(ord(v) for v in values)
        offsets.append(len(forms))
        text += f"inline constexpr std::array<char32_t, {len(keys)}> k{name}Keys{{{{\n"
        text += hexes(keys, 4) + "\n}};\n"
        text += (f"inline constexpr std::array<std::uint16_t, {len(offsets)}> "
                 f"k{name}Offsets{{{{\n")
        text += hexes(offsets, 4) + "\n}};\n"
        text += f"inline constexpr std::array<char32_t, {len(forms)}> k{name}Forms{{{{\n"
        text += hexes(forms, 4) + "\n}};\n"
    with open(os.path.join(out, "script.inc"), "w", encoding="utf-8") as f:
        f.write(text)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="folder to write the tables into")
    parser.add_argument("--charmap-dir", default="/usr/share/i18n/charmaps")
    parser.add_argument("--opencc-dir", default="/usr/share/opencc")
    parser.add_argument("--any-version", action="store_true",
                        help="accept data of other versions than versions.txt pins")
    args = parser.parse_args(argv)
    try:
        packages, codecs = base.read_versions(os.path.join(HERE, "versions.txt"))
        sets, four, digest = build_sets(args.charmap_dir)
        if not args.any_version:
            base.check_versions(packages, codecs, digest)
        opencc = base.read_opencc(args.opencc_dir)
        os.makedirs(args.out, exist_ok=True)
        for s in sets:
            write_set(args.out, s, packages)
            print(f"{s.ident}: {len(s.single)} single bytes, {len(s.double):,} two-byte "
                  f"codes, {len(s.decode_only)} read only, {len(s.sequences)} sequences")
        write_four_byte(args.out, four, packages)
        pairs = equivalents(sets)
        write_equivalents(args.out, pairs, packages)
        print(f"{len(pairs)} characters read at one code as another by a set of the family")
        print(f"Gb18030: {sum(r[2] for r in four):,} four-byte codes in the BMP, "
              f"{len(four)} runs")
        write_script(args.out, opencc, packages)
    except (base.DataError, OSError, KeyError) as error:
        print(f"generate_sets.py: error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

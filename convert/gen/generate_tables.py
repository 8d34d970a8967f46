#!/usr/bin/env python3
"""Generates the code tables BIGTOGB.bin and GBTOBIG.bin, and the list of
GB2312 hanzi whose traditional form depends on the word,
TraditionalCandidates.inc.

    python3 convert/gen/generate_tables.py --out convert/tables

Data: OpenCC's character dictionaries (Debian packages opencc and
libopencc1.1, exported to text by its opencc_dict), Unihan (package
unicode-data), glibc's charmaps BIG5, GB2312 and GBK (package locales) and
Python's big5 codec, at the versions pinned in versions.txt; and the hand
lists beside this script for what the data cannot give. Standard library
only. The output depends on nothing but these.

It prints how many entries each rule filled, and every entry that differs
from the tables committed in convert/tables.
"""

import argparse
import bz2
import collections
import fnmatch
import gzip
import hashlib
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
COMMITTED = os.path.join(os.path.dirname(HERE), "tables")

# OpenCC's character dictionaries: traditional to simplified (t2s), simplified
# to traditional (s2t), and the Taiwan forms s2tw applies after s2t.
OPENCC_DICTIONARIES = ("TSCharacters", "STCharacters", "TWVariants")

# Layouts, as convert/ConversionTable.h has them.
BIG5_TO_GB_LEADS = range(0xA1, 0xFF)
BIG5_TO_GB_TRAILS = range(0x40, 0xFF)  # 191 columns, 0x7F..0xA0 included
GB_TO_BIG5_LEADS = [*range(0xA1, 0xAA), *range(0xB0, 0xFF)]  # 88 rows
GB_TO_BIG5_TRAILS = range(0xA1, 0xFF)  # 94 columns
BIG5_TO_GB_SIZE = 35908
GB_TO_BIG5_SIZE = 16544
GB_FILLER = 0xA1A1  # ideographic space of GB2312, the filler of BIGTOGB
BIG5_FILLER = 0xA140  # ideographic space of BIG5, the filler of GBTOBIG

# The BIG5 reading both tables share: these runs of codes, nothing else.
BIG5_SYMBOLS = (0xA140, 0xA3BF)
BIG5_HANZI = ((0xA440, 0xC67E), (0xC940, 0xF9D5))
BIG5_BLOCK = (0xC6A1, 0xC7FC)
BIG5_READING_SIZE = 13710

# Where glibc's BIG5 charmap (code page 950) and Python's big5 codec read a
# symbol differently; the tables take code page 950's reading (⊕ at 0xA1F2,
# ～ ⊙ ￠ ￡ ￥ ...).
CP950_READINGS = {0xA145, 0xA14E, 0xA1C2, 0xA1E3, 0xA1F2, 0xA1F3,
                  0xA241, 0xA242, 0xA244, 0xA246, 0xA247}

# GB2312 0xFAA1..0xFDFE (376 codes, empty in GB2312 and user-defined in GBK)
# go in order onto the BIG5 user-defined codes from 0xFA40 on. Computed, not
# listed; these anchors are checked.
USER_DEFINED_ANCHORS = {0xFAA1: 0xFA40, 0xFADF: 0xFA7E, 0xFAE0: 0xFAA1,
                        0xFBA1: 0xFAC0, 0xFDFE: 0xFC7D}
# GB2312 0xFEA1..0xFEFE: all filler (our choice; GB2312 leaves the row empty).


class DataError(Exception):
    pass


def big5_trails():
    return [*range(0x40, 0x7F), *range(0xA1, 0xFF)]


def big5_run(first, last):
    """Codes from first to last in BIG5 order."""
    out = []
    for lead in range(first >> 8, (last >> 8) + 1):
        for trail in big5_trails():
            code = lead << 8 | trail
            if first <= code <= last:
                out.append(code)
    return out


def gb_run(first, last):
    """Codes from first to last in GB2312 order (trail bytes 0xA1..0xFE)."""
    out = []
    for lead in range(first >> 8, (last >> 8) + 1):
        for trail in range(0xA1, 0xFF):
            code = lead << 8 | trail
            if first <= code <= last:
                out.append(code)
    return out


def is_big5_hanzi(code):
    return any(a <= code <= b for a, b in BIG5_HANZI)


def is_gb_hanzi(code):
    return code >= 0xB0A1


def hexcode(code):
    return f"0x{code:04X}"


# --- versions ---------------------------------------------------------------

def read_versions(path):
    packages, codecs = {}, {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) == 3 and line[0] == "package":
                packages[line[1]] = line[2]
            elif len(line) == 3 and line[0] == "codec":
                codecs[line[1]] = line[2]
            else:
                raise DataError(f"{path}:{number}: cannot read this line")
    return packages, codecs


def installed_version(package):
    try:
        result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                capture_output=True, text=True, check=False)
    except FileNotFoundError:
        raise DataError(f"cannot check the version of {package}: dpkg-query "
                        "not found (--any-version skips the check)")
    if result.returncode != 0 or not result.stdout:
        raise DataError(f"package {package} is not installed")
    return result.stdout.strip()


def check_versions(packages, codecs, big5_codec_digest):
    for package, wanted in packages.items():
        have = installed_version(package)
        if not fnmatch.fnmatchcase(have, wanted):
            raise DataError(f"{package} is {have}, versions.txt pins {wanted} "
                            "(--any-version accepts it)")
    if codecs.get("big5") != big5_codec_digest:
        raise DataError("Python's big5 codec differs from the one pinned in "
                        "versions.txt (--any-version accepts it)")


# --- data -------------------------------------------------------------------

# A code, or a range of characters from a first code on (GB18030 beyond the BMP).
CHARMAP_LINE = re.compile(r"<U([0-9A-Fa-f]{4,8})>(?:\.\.<U([0-9A-Fa-f]{4,8})>)?\s+"
                          r"((?:/x[0-9a-fA-F]{2})+)\s")


def read_charmap_codes(path):
    """{bytes: char} of a glibc charmap, the codes it marks irreversible, and
    its ranges as (first bytes, first char, last char)."""
    table, irreversible, ranges = {}, set(), []
    inside = False
    with gzip.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("CHARMAP"):
                inside = True
                continue
            if line.startswith("END CHARMAP"):
                break
            if not inside:
                continue
            marked = line.startswith("%IRREVERSIBLE%")
            if marked:
                line = line[len("%IRREVERSIBLE%"):]
            match = CHARMAP_LINE.match(line)
            if not match:
                continue
            data = bytes(int(x, 16) for x in match.group(3).split("/x")[1:])
            first = int(match.group(1), 16)
            if match.group(2):
                ranges.append((data, first, int(match.group(2), 16)))
                continue
            if data in table and table[data] == chr(first):
                continue  # GB18030 lists a few codes twice
            if data in table:
                raise DataError(f"{path}: {data.hex()} appears twice")
            table[data] = chr(first)
            if marked:
                irreversible.add(data)
    if not table:
        raise DataError(f"{path}: no codes found")
    return table, irreversible, ranges


def read_charmap(path):
    """Two-byte codes of a glibc charmap: {code: char}, and the codes it marks
    irreversible (decoded, never encoded)."""
    codes, marked, _ = read_charmap_codes(path)
    table = {d[0] << 8 | d[1]: c for d, c in codes.items() if len(d) == 2}
    if not table:
        raise DataError(f"{path}: no two-byte codes found")
    return table, {d[0] << 8 | d[1] for d in marked if len(d) == 2}


def read_python_big5():
    table = {}
    digest = hashlib.sha256()
    for lead in range(0xA1, 0xFF):
        for trail in big5_trails():
            try:
                text = bytes([lead, trail]).decode("big5")
            except UnicodeDecodeError:
                continue
            if len(text) != 1:
                raise DataError(f"Python's big5 codec reads {lead:02X}{trail:02X} "
                                "as several characters")
            table[lead << 8 | trail] = text
            digest.update(f"{lead:02X}{trail:02X} {ord(text):04X}\n".encode())
    return table, digest.hexdigest()


def read_unihan(path, fields):
    """{field: {char: value}} for the fields asked for."""
    out = {field: {} for field in fields}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            codepoint, field, value = line.rstrip("\n").split("\t", 2)
            if field in out:
                out[field][chr(int(codepoint[2:], 16))] = value
    return out


def unihan_chars(value):
    """"U+53D1 U+9AEE<kSource" -> ['发', '髮']"""
    return [chr(int(item.split("<", 1)[0][2:], 16)) for item in value.split()]


def read_opencc(opencc_dir):
    """{dictionary: {char: [candidates, OpenCC's choice first]}}, exported by
    opencc_dict into a scratch folder; nothing of it is kept."""
    out = {}
    with tempfile.TemporaryDirectory() as scratch:
        for name in OPENCC_DICTIONARIES:
            text = os.path.join(scratch, name + ".txt")
            command = ["opencc_dict", "-i", os.path.join(opencc_dir, name + ".ocd2"),
                       "-o", text, "-f", "ocd2", "-t", "text"]
            try:
                result = subprocess.run(command, capture_output=True, text=True, check=False)
            except FileNotFoundError:
                raise DataError("opencc_dict not found (Debian package opencc)")
            if result.returncode != 0:
                raise DataError(f"opencc_dict cannot export {name}: "
                                + (result.stderr.strip() or result.stdout.strip()))
            entries = {}
            with open(text, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    key, _, values = line.rstrip("\n").partition("\t")
                    values = values.split(" ")
                    if len(key) != 1 or any(len(v) != 1 for v in values):
                        raise DataError(f"OpenCC {name}:{number}: not one character "
                                        "to characters")
                    entries[key] = values
            if not entries:
                raise DataError(f"OpenCC {name} is empty")
            out[name] = entries
    return out


class Data:
    def __init__(self, unihan_dir, charmap_dir, opencc_dir):
        glibc_big5, self.big5_irreversible = read_charmap(
            os.path.join(charmap_dir, "BIG5.gz"))
        gb, _ = read_charmap(os.path.join(charmap_dir, "GB2312.gz"))
        gbk, _ = read_charmap(os.path.join(charmap_dir, "GBK.gz"))
        python_big5, self.big5_codec_digest = read_python_big5()
        self.glibc_big5 = glibc_big5
        self.gb = gb
        self.gbk = gbk

        variants = read_unihan(os.path.join(unihan_dir, "Unihan_Variants.txt.bz2"),
                               ["kSimplifiedVariant", "kTraditionalVariant"])
        mappings = read_unihan(os.path.join(unihan_dir, "Unihan_OtherMappings.txt.bz2"),
                               ["kBigFive", "kGB0"])
        sources = read_unihan(os.path.join(unihan_dir, "Unihan_IRGSources.txt.bz2"),
                              ["kCompatibilityVariant"])
        dictionary = read_unihan(
            os.path.join(unihan_dir, "Unihan_DictionaryLikeData.txt.bz2"), ["kFrequency"])

        self.block = read_block(os.path.join(HERE, "big5_block.txt"), python_big5, gb)
        self.big5 = self._reading(glibc_big5, python_big5)

        # Simplified and traditional forms, each field completed by the other.
        self.simplified = collections.defaultdict(set)
        self.traditional = collections.defaultdict(set)
        for char, value in variants["kSimplifiedVariant"].items():
            for other in unihan_chars(value):
                if other != char:
                    self.simplified[char].add(other)
                    self.traditional[other].add(char)
        for char, value in variants["kTraditionalVariant"].items():
            for other in unihan_chars(value):
                if other != char:
                    self.traditional[char].add(other)
                    self.simplified[other].add(char)
        self.compatibility = {char: unihan_chars(value)[0] for char, value
                              in sources["kCompatibilityVariant"].items()}
        self.frequency = {char: int(value) for char, value
                          in dictionary["kFrequency"].items()}

        self.gb_code = {}
        for code, char in gb.items():
            if char in self.gb_code:
                raise DataError(f"GB2312 holds {char} twice")
            self.gb_code[char] = code
        # The BIG5 code of a character: reversible codes first, the lower
        # code of two (0xA461 兀, not its duplicate 0xC94A).
        self.big5_code = {}
        for code in sorted(self.big5, key=lambda c: (c in self.big5_irreversible, c)):
            self.big5_code.setdefault(self.big5[code], code)

        self._cross_check(mappings)

        opencc = read_opencc(opencc_dir)
        self.opencc_t2s = opencc["TSCharacters"]
        self.opencc_s2t = opencc["STCharacters"]
        self.opencc_taiwan = opencc["TWVariants"]

    def _reading(self, glibc_big5, python_big5):
        codes = big5_run(*BIG5_SYMBOLS) + big5_run(*BIG5_BLOCK)
        for run in BIG5_HANZI:
            codes += big5_run(*run)
        codes.sort()
        if len(codes) != BIG5_READING_SIZE:
            raise DataError(f"the BIG5 reading has {len(codes)} codes")
        if sorted(python_big5) != codes:
            raise DataError("Python's big5 codec does not hold exactly the codes "
                            "of the BIG5 reading")
        reading = {}
        differences = set()
        for code in codes:
            if BIG5_BLOCK[0] <= code <= BIG5_BLOCK[1]:
                reading[code] = python_big5[code]
                continue
            char = glibc_big5.get(code)
            if char is None or 0xE000 <= ord(char) <= 0xF8FF:
                raise DataError(f"glibc's BIG5 charmap has no character at {hexcode(code)}")
            if char != python_big5[code]:
                differences.add(code)
            reading[code] = char
        if differences != CP950_READINGS:
            raise DataError("glibc's BIG5 charmap and Python's big5 codec differ at "
                            + " ".join(hexcode(c) for c in sorted(differences ^ CP950_READINGS))
                            + " unexpectedly")
        return reading

    def _cross_check(self, mappings):
        for char, value in mappings["kBigFive"].items():
            code = int(value, 16)
            if self.big5.get(code) != char:
                raise DataError(f"Unihan kBigFive puts {char} at {value}, the "
                                f"charmap has {self.big5.get(code)!r} there")
        for char, value in mappings["kGB0"].items():
            code = (int(value[:2]) + 0xA0) << 8 | (int(value[2:]) + 0xA0)
            if self.gb.get(code) != char:
                raise DataError(f"Unihan kGB0 puts {char} at {value}, the "
                                f"charmap has {self.gb.get(code)!r} there")

    def canonical(self, char):
        return self.compatibility.get(char, char)

    # OpenCC converts a character it has no entry for into itself.
    def opencc_simplified(self, char):
        """OpenCC's simplified candidates of a character, its choice first."""
        return self.opencc_t2s.get(char, [char])

    def opencc_traditional(self, char):
        """OpenCC's traditional candidates, its choice first, each followed by
        its Taiwan form where that differs."""
        out = []
        for form in self.opencc_s2t.get(char, [char]):
            for each in (form, *self.opencc_taiwan.get(form, [])):
                if each not in out:
                    out.append(each)
        return out

    def opencc_traditional_form(self, char):
        """What s2t gives for the character alone if BIG5 holds it, else what
        s2tw gives if BIG5 holds that, else None."""
        standard = self.opencc_s2t.get(char, [char])[0]
        if standard in self.big5_code:
            return standard
        taiwan = self.opencc_taiwan.get(standard, [standard])[0]
        return taiwan if taiwan in self.big5_code else None


# --- hand lists -------------------------------------------------------------

def hand_list_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if fields:
                yield f"{os.path.basename(path)}:{number}", fields


def parse_code(text, where):
    if not re.fullmatch(r"0x[0-9A-Fa-f]{4}", text):
        raise DataError(f"{where}: {text!r} is not a code like 0xA1A1")
    return int(text, 16)


def parse_run(text, where, run):
    first, _, last = text.partition("-")
    first = parse_code(first, where)
    return run(first, parse_code(last, where) if last else first)


def read_block(path, python_big5, gb):
    """{BIG5 code: GB2312 code or None} for the block 0xC6A1..0xC7FC."""
    block = {}
    for where, fields in hand_list_lines(path):
        if len(fields) != 2:
            raise DataError(f"{where}: expected a BIG5 run and a GB2312 run")
        big5_codes = parse_run(fields[0], where, big5_run)
        gb_codes = (None,) * len(big5_codes) if fields[1] == "none" \
            else parse_run(fields[1], where, gb_run)
        if len(big5_codes) != len(gb_codes):
            raise DataError(f"{where}: the runs differ in length")
        for big5_code, gb_code in zip(big5_codes, gb_codes):
            char = python_big5.get(big5_code)
            if gb_code is None:
                if char is None or char in gb.values():
                    raise DataError(f"{where}: {hexcode(big5_code)} is {char!r}")
            elif char is None or gb.get(gb_code) != char:
                raise DataError(f"{where}: {hexcode(big5_code)} is {char!r}, "
                                f"{hexcode(gb_code)} is {gb.get(gb_code)!r}")
            block[big5_code] = gb_code
    if sorted(block) != big5_run(*BIG5_BLOCK):
        raise DataError(f"{path}: does not cover {hexcode(BIG5_BLOCK[0])}.."
                        f"{hexcode(BIG5_BLOCK[1])} exactly once")
    return block


def read_pairs(path, source, target):
    """Lines "code char code char": {source code: target code}, each character
    checked against the table it belongs to."""
    pairs = {}
    for where, fields in hand_list_lines(path):
        if len(fields) != 4:
            raise DataError(f"{where}: expected code, character, code, character")
        for code_text, char, table in ((fields[0], fields[1], source),
                                       (fields[2], fields[3], target)):
            code = parse_code(code_text, where)
            if table.get(code) != char:
                raise DataError(f"{where}: {hexcode(code)} is {table.get(code)!r}, "
                                f"not {char}")
        key = parse_code(fields[0], where)
        if key in pairs:
            raise DataError(f"{where}: {fields[0]} listed twice")
        pairs[key] = parse_code(fields[2], where)
    return pairs


def read_vertical_forms(path, data):
    """{BIG5 code: GBK code}"""
    forms = {}
    for where, fields in hand_list_lines(path):
        if len(fields) != 3:
            raise DataError(f"{where}: expected BIG5 code, GBK code, character")
        big5_code, gbk_code = parse_code(fields[0], where), parse_code(fields[1], where)
        if data.big5.get(big5_code) != fields[2] or data.gbk.get(gbk_code) != fields[2]:
            raise DataError(f"{where}: BIG5 has {data.big5.get(big5_code)!r}, "
                            f"GBK {data.gbk.get(gbk_code)!r}")
        if gbk_code in data.gb:
            raise DataError(f"{where}: {fields[1]} is a GB2312 code")
        forms[big5_code] = gbk_code
    return forms


def read_choices(path):
    """Lines "hanzi form" (or "hanzi =" for a hanzi that keeps its own code):
    {hanzi: form or None}"""
    choices = {}
    for where, fields in hand_list_lines(path):
        if len(fields) != 2 or len(fields[0]) != 1 or len(fields[1]) != 1:
            raise DataError(f"{where}: expected a hanzi and the form written")
        if fields[0] in choices:
            raise DataError(f"{where}: {fields[0]} listed twice")
        choices[fields[0]] = None if fields[1] == "=" else fields[1]
    return choices


# --- the tables -------------------------------------------------------------

class Counts(collections.Counter):
    def add(self, *keys):
        self.update(keys)


def build_big5_to_gb(data, symbols, vertical, choices, notes):
    table = {}
    counts = Counts()
    used_choices = set()
    for lead in BIG5_TO_GB_LEADS:
        for trail in BIG5_TO_GB_TRAILS:
            code = lead << 8 | trail
            if 0x7F <= trail <= 0xA0:
                table[code] = code
                counts.add("rule 1")
                continue
            if code not in data.big5:
                table[code] = GB_FILLER
                counts.add("rule 2")
                continue
            kind = "hanzi" if is_big5_hanzi(code) else "symbols"
            char = data.canonical(data.big5[code])
            if char in data.gb_code:
                table[code] = data.gb_code[char]
                counts.add("rule 3", f"rule 3 {kind}")
                if code in symbols or code in vertical:
                    raise DataError(f"{hexcode(code)} {char} is in GB2312 itself; "
                                    "take it off the symbol lists")
                continue
            if kind == "hanzi":
                opencc = [f for f in data.opencc_simplified(char) if f in data.gb_code]
                first = data.opencc_simplified(char)[0]
                unihan = sorted((f for f in data.simplified[char] if f in data.gb_code),
                                key=data.gb_code.get)
                written = decide(char, first if first in data.gb_code else None, opencc,
                                 unihan, lambda: unihan[0], choices, used_choices, notes,
                                 "BIGTOGB", "simplified_choices.txt", counts)
                if written:
                    table[code] = data.gb_code[written]
                    counts.add("rule 4")
                    continue
            elif code in symbols:
                table[code] = symbols[code]
                counts.add("rule 5", "rule 5 symbols")
                continue
            elif code in vertical:
                table[code] = vertical[code]
                counts.add("rule 5", "rule 5 vertical forms")
                continue
            table[code] = GB_FILLER
            counts.add("rule 6", f"rule 6 {kind}")
    check_all_used("simplified_choices.txt", choices, used_choices)
    return table, counts


def decide(char, opencc_form, opencc, unihan, unihan_default, choices, used, notes,
           table_name, list_name, counts):
    """The form a hanzi that the output set lacks is written with, or None.

    opencc_form is what OpenCC's character conversion gives, if the output
    set holds it; opencc and unihan are the candidates of each source that
    the output set holds. A listed choice wins; else OpenCC's form, unless
    Unihan names others only or OpenCC alone offers several (the generator
    then asks for a line in the hand list); else Unihan's."""
    if char in choices and choices[char] is not None:
        listed = choices[char]
        if listed not in opencc and listed not in unihan:
            raise DataError(f"{list_name}: {char} {listed} is listed, but the forms are "
                            f"{''.join(opencc) or '-'} (OpenCC), {''.join(unihan) or '-'} "
                            "(Unihan)")
        used.add(char)
        counts.add(f"{table_name} listed")
        return listed
    if opencc_form:
        if unihan and opencc_form not in unihan:
            raise DataError(f"{table_name}: OpenCC writes {char} as {opencc_form}, Unihan "
                            f"as {''.join(unihan)}; decide in {list_name}")
        if not unihan and len(opencc) > 1:
            raise DataError(f"{table_name}: OpenCC offers {''.join(opencc)} for {char}; "
                            f"decide in {list_name}")
        counts.add(f"{table_name} OpenCC" if unihan else f"{table_name} OpenCC only")
        return opencc_form
    if unihan:
        counts.add(f"{table_name} Unihan only")
        if len(unihan) == 1:
            return unihan[0]
        return choose(char, unihan, choices, used, notes, table_name, unihan_default())
    return None


def choose(char, forms, choices, used, notes, table_name, default):
    """The listed choice among several forms, else the default (noted)."""
    listed = choices.get(char)
    if listed is None:
        notes.append(f"{table_name}: {char} -> {default} of {''.join(forms)} "
                     "by the default rule, not listed")
        return default
    if listed not in forms:
        raise DataError(f"{char} {listed} is listed, but the forms are {''.join(forms)}")
    used.add(char)
    return listed


def check_all_used(name, choices, used):
    for char, form in choices.items():
        if form is not None and char not in used:
            raise DataError(f"{name}: {char} has not several forms to choose from")


def traditional_forms(data, char):
    """BIG5 codes of the traditional forms of a GB2312 hanzi, ascending."""
    return sorted(data.big5_code[f] for f in data.traditional[char] if f in data.big5_code)


def build_gb_to_big5(data, big5_to_gb, symbols, vertical, additions, choices, notes):
    table = {}
    counts = Counts()
    used_choices = set()
    user_defined = user_defined_map()
    gbk_positions = {gbk: big5 for big5, gbk in vertical.items()}
    for lead in GB_TO_BIG5_LEADS:
        for trail in GB_TO_BIG5_TRAILS:
            code = lead << 8 | trail
            if code not in data.gb:
                if code in gbk_positions:
                    table[code] = gbk_positions[code]
                    counts.add("rule 5", "rule 5 vertical forms")
                elif code in user_defined:
                    table[code] = user_defined[code]
                    counts.add("rule 5", "rule 5 user-defined")
                else:
                    table[code] = BIG5_FILLER
                    counts.add("rule 5", "rule 5 filler")
                continue
            kind = "hanzi" if is_gb_hanzi(code) else "symbols"
            char = data.gb[code]
            counts.add(f"GB2312 {kind}")
            if char in data.big5_code:
                table[code] = data.big5_code[char]
                counts.add("rule 1", f"rule 1 {kind}")
                if code in symbols or code in additions:
                    raise DataError(f"{hexcode(code)} {char} is in BIG5 itself; "
                                    "take it off the hand lists")
                continue
            if code in additions:
                table[code] = additions[code]
                counts.add("rule 1", f"rule 1 {kind}", "rule 1 additions")
                continue
            if kind == "hanzi":
                opencc = [f for f in data.opencc_traditional(char) if f in data.big5_code]
                unihan = [data.big5[f] for f in traditional_forms(data, char)]
                written = decide(char, data.opencc_traditional_form(char), opencc, unihan,
                                 lambda: unihan_traditional(data, code, unihan, big5_to_gb),
                                 choices, used_choices, notes, "GBTOBIG",
                                 "traditional_choices.txt", counts)
                if written:
                    table[code] = data.big5_code[written]
                    counts.add("rule 2")
                    continue
            elif code in symbols:
                table[code] = symbols[code]
                counts.add("rule 3")
                continue
            table[code] = BIG5_FILLER
            counts.add("rule 4", f"rule 4 {kind}")
    check_all_used("traditional_choices.txt", choices, used_choices)
    for char, form in choices.items():
        if form is None and char not in data.big5_code:
            raise DataError(f"traditional_choices.txt: {char} is listed as keeping "
                            "its own code, but BIG5 lacks it")
    return table, counts


def read_back_additions(data, big5_to_gb, gb_to_big5, counts):
    """Rule 7: an addition (0xF9D6..0xF9FE, outside the BIG5 reading) that
    GBTOBIG writes reads back to the character it came from, so that the
    program's own output converts back."""
    for gb_code, big5_code in sorted(gb_to_big5.items()):
        if big5_code in data.big5 or not 0xF9D6 <= big5_code <= 0xF9FE:
            continue
        if big5_to_gb[big5_code] != GB_FILLER:
            raise DataError(f"GBTOBIG writes {hexcode(big5_code)} for two characters")
        big5_to_gb[big5_code] = gb_code
        counts.subtract(["rule 2"])
        counts.add("rule 7")


def unihan_traditional(data, code, forms, big5_to_gb):
    """Of several Unihan forms: those BIGTOGB maps back to the code, the most
    frequent by kFrequency, of equals the lower BIG5 code."""
    codes = [data.big5_code[f] for f in forms]
    back = [f for f in codes if big5_to_gb[f] == code] or codes
    return data.big5[min(back, key=lambda f: (data.frequency.get(data.big5[f], 6), f))]


def user_defined_map():
    gb_codes = gb_run(0xFAA1, 0xFDFE)
    big5_codes = big5_run(0xFA40, 0xFEFE)[:len(gb_codes)]
    mapping = dict(zip(gb_codes, big5_codes))
    if len(gb_codes) != 376 or any(mapping[g] != b for g, b in USER_DEFINED_ANCHORS.items()):
        raise DataError("the user-defined codes do not line up")
    return mapping


def candidates_of(data, gb_to_big5):
    """GB2312 hanzi with several BIG5 candidates (itself, and its traditional
    forms by OpenCC and by Unihan): [(gb code, written, [candidates])]."""
    out = []
    for code in sorted(data.gb):
        if not is_gb_hanzi(code):
            continue
        char = data.gb[code]
        candidates = set(traditional_forms(data, char))
        candidates.update(data.big5_code[f] for f in data.opencc_traditional(char)
                          if f in data.big5_code)
        if char in data.big5_code:
            candidates.add(data.big5_code[char])
        if len(candidates) < 2:
            continue
        written = gb_to_big5[code]
        if written not in candidates:
            raise DataError(f"{char}: GBTOBIG writes {hexcode(written)}, not a candidate")
        out.append((code, written, sorted(candidates)))
    return out


# --- output -----------------------------------------------------------------

def serialise(table, leads, trails, size):
    out = bytearray()
    for lead in leads:
        for trail in trails:
            entry = table[lead << 8 | trail]
            out += bytes([entry >> 8, entry & 0xFF])
    if len(out) != size or 0 in out:
        raise DataError("a table came out with the wrong size or a zero byte")
    return bytes(out)


def write_candidates(path, data, entries, packages):
    width = max(len(c) for _, _, c in entries)
    lines = [
        "// Generated by convert/gen/generate_tables.py; do not edit.",
        "// Data: OpenCC's STCharacters and TWVariants (Apache License 2.0),",
        f"// libopencc1.1 {packages['libopencc1.1']}; Unihan kTraditionalVariant and",
        f"// kSimplifiedVariant (Unicode License), unicode-data {packages['unicode-data']};",
        "// read against glibc's BIG5 and GB2312 charmaps; see convert/tables/README.md.",
        "//",
        "// The GB2312 hanzi whose traditional form depends on the word: BIG5 holds",
        "// more than one candidate for it (the hanzi itself and its traditional",
        "// forms). One entry per hanzi, ascending by GB2312 code:",
        "//",
        "//   {gbCode, writtenBig5, {candidate, ...}},  // hanzi: written (candidates)",
        "//",
        "// writtenBig5 is the code GBTOBIG holds for gbCode, and one of the",
        f"// candidates; the candidates ascend, 2 to {width} of them. Codes are",
        "// written lead byte first (0xB7A2 is the byte 0xB7, then 0xA2).",
    ]
    for code, written, candidates in entries:
        listed = ", ".join(f"0x{c:04X}" for c in candidates)
        forms = " ".join(data.big5[c] for c in candidates)
        lines.append(f"{{0x{code:04X}, 0x{written:04X}, {{{listed}}}}},"
                     f"  // {data.gb[code]}: {data.big5[written]} ({forms})")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def committed_entries(name):
    """{code: entry} of a committed table, or {} where there is none yet."""
    path = os.path.join(COMMITTED, name)
    if not os.path.exists(path):
        return {}
    with open(path, "rb") as f:
        raw = f.read()
    leads, trails = ((BIG5_TO_GB_LEADS, BIG5_TO_GB_TRAILS) if name == "BIGTOGB.bin"
                     else (GB_TO_BIG5_LEADS, GB_TO_BIG5_TRAILS))
    codes = [lead << 8 | trail for lead in leads for trail in trails]
    if len(raw) != 2 * len(codes):
        return {}
    return {code: raw[2 * i] << 8 | raw[2 * i + 1] for i, code in enumerate(codes)}


def changed_entries(name, old, new, source, target, filler):
    """Lines naming each entry that differs from the committed table."""
    def show(code, chars):
        return "filler" if code == filler else f"{hexcode(code)} {chars.get(code, '?')}"
    return [f"{name} {hexcode(code)} {source.get(code, '?')}: {show(old[code], target)} -> "
            f"{show(new[code], target)}" for code in sorted(new)
            if code in old and old[code] != new[code]]


def report(big5_counts, gb_counts, candidates, notes):
    b, g = big5_counts, gb_counts
    print("BIGTOGB (17,954 entries; 13,710 BIG5 characters):")
    print(f"  rule 1, own position in columns 0x7F..0xA0  {b['rule 1']:6,}")
    print(f"  rule 2, empty BIG5 position (filler)        {b['rule 2']:6,}")
    print(f"  rule 3, also in GB2312                      {b['rule 3']:6,}"
          f"  ({b['rule 3 hanzi']:,} hanzi, {b['rule 3 symbols']:,} symbols)")
    print(f"  rule 4, simplified form                     {b['rule 4']:6,}"
          f"  ({b['BIGTOGB OpenCC']:,} OpenCC and Unihan, {b['BIGTOGB OpenCC only']:,} "
          f"OpenCC only, {b['BIGTOGB Unihan only']:,} Unihan only, "
          f"{b['BIGTOGB listed']:,} listed)")
    print(f"  rule 5, equivalent symbol                   {b['rule 5']:6,}"
          f"  ({b['rule 5 vertical forms']} vertical forms to GBK)")
    print(f"  rules 4 and 5                               {b['rule 4'] + b['rule 5']:6,}")
    print(f"  rule 6, no counterpart (filler)             {b['rule 6']:6,}"
          f"  ({b['rule 6 hanzi']:,} hanzi, {b['rule 6 symbols']:,} symbols)")
    print(f"  rule 7, an addition GBTOBIG writes          {b['rule 7']:6,}")
    print(f"  filler entries, rules 2 and 6               {b['rule 2'] + b['rule 6']:6,}")
    print("GBTOBIG (8,272 entries; 7,445 GB2312 characters):")
    for kind in ("hanzi", "symbols"):
        print(f"  {kind:8} {g[f'GB2312 {kind}']:5,}: rule 1 {g[f'rule 1 {kind}']:5,}"
              + (f", rule 2 {g['rule 2']:5,}" if kind == "hanzi"
                 else f", rule 3 {g['rule 3']:5,}")
              + f", filler (rule 4) {g[f'rule 4 {kind}']:4,}")
    print(f"  rule 2: {g['GBTOBIG OpenCC']:,} OpenCC and Unihan, {g['GBTOBIG OpenCC only']:,} "
          f"OpenCC only, {g['GBTOBIG Unihan only']:,} Unihan only, {g['GBTOBIG listed']:,} listed")
    print(f"  rule 1 {g['rule 1']:,} (of which {g['rule 1 additions']} from the "
          f"additions), rules 2 and 3 {g['rule 2'] + g['rule 3']:,}, "
          f"filler {g['rule 4']:,}")
    print(f"  rule 5, positions GB2312 leaves empty {g['rule 5']:,}: "
          f"{g['rule 5 vertical forms']} vertical forms, "
          f"{g['rule 5 user-defined']} user-defined, {g['rule 5 filler']:,} filler")
    print(f"TraditionalCandidates.inc: {len(candidates)} hanzi with several candidates")
    for note in notes:
        print(f"note: {note}")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="folder to write the tables into")
    parser.add_argument("--unihan-dir", default="/usr/share/unicode",
                        help="folder of Unihan_*.txt.bz2 (default: %(default)s)")
    parser.add_argument("--charmap-dir", default="/usr/share/i18n/charmaps",
                        help="folder of BIG5.gz, GB2312.gz, GBK.gz (default: %(default)s)")
    parser.add_argument("--opencc-dir", default="/usr/share/opencc",
                        help="folder of OpenCC's .ocd2 dictionaries (default: %(default)s)")
    parser.add_argument("--any-version", action="store_true",
                        help="accept data of other versions than versions.txt pins")
    args = parser.parse_args(argv)

    try:
        packages, codecs = read_versions(os.path.join(HERE, "versions.txt"))
        data = Data(args.unihan_dir, args.charmap_dir, args.opencc_dir)
        if args.any_version:
            print("warning: data versions not checked")
        else:
            check_versions(packages, codecs, data.big5_codec_digest)

        gbk_and_gb = {**data.gb, **{c: ch for c, ch in data.gbk.items()
                                     if 0xA6E0 <= c <= 0xA6F5}}
        symbols_to_gb = read_pairs(os.path.join(HERE, "symbols_to_gb.txt"),
                                   data.big5, gbk_and_gb)
        big5_and_additions = {**data.big5, **{c: ch for c, ch in data.glibc_big5.items()
                                              if 0xF9D6 <= c <= 0xF9FE}}
        symbols_to_big5 = read_pairs(os.path.join(HERE, "symbols_to_big5.txt"),
                                     data.gb, big5_and_additions)
        additions = read_pairs(os.path.join(HERE, "additions.txt"),
                               data.gb, big5_and_additions)
        vertical = read_vertical_forms(os.path.join(HERE, "vertical_forms.txt"), data)
        simplified_choices = read_choices(os.path.join(HERE, "simplified_choices.txt"))
        traditional_choices = read_choices(os.path.join(HERE, "traditional_choices.txt"))

        notes = []
        big5_to_gb, big5_counts = build_big5_to_gb(data, symbols_to_gb, vertical,
                                                   simplified_choices, notes)
        for big5_code, gb_code in data.block.items():
            if big5_to_gb[big5_code] != (gb_code or GB_FILLER):
                raise DataError(f"{hexcode(big5_code)} does not follow big5_block.txt")
        gb_to_big5, gb_counts = build_gb_to_big5(data, big5_to_gb, symbols_to_big5,
                                                 vertical, additions,
                                                 traditional_choices, notes)
        read_back_additions(data, big5_to_gb, gb_to_big5, big5_counts)
        for name, listed, table in (("symbols_to_gb.txt", symbols_to_gb, big5_to_gb),
                                    ("vertical_forms.txt", vertical, big5_to_gb),
                                    ("symbols_to_big5.txt", symbols_to_big5, gb_to_big5),
                                    ("additions.txt", additions, gb_to_big5)):
            for source, target in listed.items():
                if table[source] != target:
                    raise DataError(f"{name}: the line for {hexcode(source)} is not used")
        candidates = candidates_of(data, gb_to_big5)
        gbk_chars = {**data.gb, **{c: ch for c, ch in data.gbk.items() if 0xA6E0 <= c <= 0xA6F5}}
        changes = (changed_entries("BIGTOGB", committed_entries("BIGTOGB.bin"), big5_to_gb,
                                   data.big5, gbk_chars, GB_FILLER)
                   + changed_entries("GBTOBIG", committed_entries("GBTOBIG.bin"), gb_to_big5,
                                     data.gb, big5_and_additions, BIG5_FILLER))

        os.makedirs(args.out, exist_ok=True)
        with open(os.path.join(args.out, "BIGTOGB.bin"), "wb") as f:
            f.write(serialise(big5_to_gb, BIG5_TO_GB_LEADS, BIG5_TO_GB_TRAILS,
                              BIG5_TO_GB_SIZE))
        with open(os.path.join(args.out, "GBTOBIG.bin"), "wb") as f:
            f.write(serialise(gb_to_big5, GB_TO_BIG5_LEADS, GB_TO_BIG5_TRAILS,
                              GB_TO_BIG5_SIZE))
        write_candidates(os.path.join(args.out, "TraditionalCandidates.inc"), data,
                         candidates, packages)
    except (DataError, OSError) as error:
        print(f"generate_tables.py: error: {error}", file=sys.stderr)
        return 1
    report(big5_counts, gb_counts, candidates, notes)
    print(f"{len(changes)} entries differ from the committed tables"
          + (":" if changes else ""))
    for line in changes:
        print(f"  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

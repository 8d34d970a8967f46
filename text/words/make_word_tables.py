#!/usr/bin/env python3
"""Writes the word tables of `ziqiao-cli --words` from OpenCC's dictionaries.

OpenCC's phrase and character dictionaries (Debian package libopencc-data)
are exported to text with its own `opencc_dict`, and every entry whose key
the source set can write is re-encoded into BIG5 or GB2312 codes:

  to simplified: TSPhrases + TSCharacters, keys in BIG5, values in GB2312
  to traditional: STPhrases + STCharacters, keys in GB2312, values in BIG5

An entry keeps OpenCC's first value. To traditional, a character of it that
BIG5 lacks is written in its Taiwan form (TWVariants: 爲 as 為, 啓 as 啟) where
BIG5 has that; an entry the output set still cannot write in full is left to
the shorter words and the code tables, as text OpenCC does not know is. A phrase wins over a
character entry with the same key, as in OpenCC's dictionary group.

The same entries in Unicode scalar values, for text of any set: to
simplified TSPhrases + TSCharacters, to traditional STPhrases + STCharacters
(OpenCC's t2s and s2t), every entry whose value is as long as its key; and
each region's entries over them, as for the codes but for every character,
Taiwan's vocabulary with its words of another length (内存 -> 記憶體).

The output is a C++ fragment: one array of 16-bit codes per direction, each
entry as its length n, n source codes, n output codes, sorted by the source
codes; then the arrays of scalar values in the same form, where an entry
whose output has another length m begins with n | m << 16. It is generated
into the build tree and never committed.
"""

import argparse
import os
import subprocess
import sys
import tempfile

DIRECTIONS = [
    # name, phrase dictionary, character dictionary, variants, source set, output set
    ("kToSimplifiedWords", "TSPhrases", "TSCharacters", None, "big5", "gb2312"),
    ("kToTraditionalWords", "STPhrases", "STCharacters", "TWVariants", "gb2312", "big5"),
]

SCALAR_DIRECTIONS = [
    # name, phrase dictionary, character dictionary
    ("kToSimplifiedScalars", "TSPhrases", "TSCharacters"),
    ("kToTraditionalScalars", "STPhrases", "STCharacters"),
]

# The hanzi ranges of each source set, as the code tables read them.
HANZI = {
    "big5": [(0xA440, 0xC67E), (0xC940, 0xF9D5)],
    "gb2312": [(0xB0A1, 0xF7FE)],
}


def writable(ch, encoding):
    try:
        ch.encode(encoding)
        return True
    except UnicodeEncodeError:
        return False


def codes_of(text, encoding, variants=None):
    """The double-byte codes of `text`, or None if the set cannot write it;
    a character it lacks may be written as its variant."""
    if variants:
        text = "".join(ch if writable(ch, encoding) else variants.get(ch, ch) for ch in text)
    codes = []
    for ch in text:
        if not writable(ch, encoding):
            return None
        b = ch.encode(encoding)
        if len(b) != 2 or b[0] < 0xA1:
            return None
        codes.append(b[0] << 8 | b[1])
    return codes


def is_hanzi(code, encoding):
    return any(lo <= code <= hi for lo, hi in HANZI[encoding])


def export(opencc_dict, data_dir, name, scratch):
    out = os.path.join(scratch, name + ".txt")
    subprocess.run([opencc_dict, "-i", os.path.join(data_dir, name + ".ocd2"), "-o", out,
                    "-f", "ocd2", "-t", "text"], check=True)
    entries = []
    with open(out, encoding="utf-8") as f:
        for line in f:
            key, _, values = line.rstrip("\n").partition("\t")
            if key and values:
                entries.append((key, values.split(" ")[0]))
    return entries


def table(opencc_dict, data_dir, phrases, characters, variants, source, output, scratch):
    if variants:
        variants = dict(e for e in export(opencc_dict, data_dir, variants, scratch)
                        if len(e[0]) == len(e[1]) == 1)
    chosen = {}
    # Characters first, so that a phrase with the same key replaces them.
    for name in (characters, phrases):
        for key, value in export(opencc_dict, data_dir, name, scratch):
            if len(key) != len(value):
                continue  # keeps every output as long as its source
            keys = codes_of(key, source)
            values = codes_of(value, output, variants)
            if keys is None or not all(is_hanzi(c, source) for c in keys):
                continue
            if values is None:
                chosen.pop(tuple(keys), None)
                continue
            chosen[tuple(keys)] = values
    return sorted(chosen.items())


def scalar_table(opencc_dict, data_dir, phrases, characters, scratch):
    chosen = {}
    for name in (characters, phrases):
        for key, value in export(opencc_dict, data_dir, name, scratch):
            if len(key) == len(value):
                chosen[key] = value
    return sorted(chosen.items(), key=lambda e: [ord(c) for c in e[0]])


def max_match(text, entries, longest):
    """`text` converted by the longest entry at each place, as OpenCC does."""
    out, i = [], 0
    while i < len(text):
        for n in range(min(longest, len(text) - i), 0, -1):
            if text[i:i + n] in entries:
                out.append(entries[text[i:i + n]])
                i += n
                break
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def region_overlays(opencc_dict, data_dir, scratch, base):
    """The entries of each region that differ from the standard lists `base`
    (by direction name, key codes -> value codes), in the same codes:

      to traditional, tw and hk: s2tw and s2hk, OpenCC's s2t followed by the
        region's variants (TWVariants, HKVariants), where the output set
        holds the region's form;
      to simplified, tw and hk: tw2s and hk2s, the region's forms read back
        to the standard ones (its RevPhrases, then Rev) before t2s.
    """
    def load(name):
        return dict(export(opencc_dict, data_dir, name, scratch))

    s2t = {**load("STCharacters"), **load("STPhrases")}
    t2s = {**load("TSCharacters"), **load("TSPhrases")}
    t2s_longest = max(len(k) for k in t2s)
    def differing(chosen, base_name, key, source, value, output):
        """Takes the entry where both sets hold it and it is not the base's."""
        keys, values = codes_of(key, source), codes_of(value, output)
        if keys is None or values is None or not all(is_hanzi(c, source) for c in keys):
            return
        if base[base_name].get(tuple(keys)) != values:
            chosen[tuple(keys)] = values

    overlays = {}
    for region, variants, rev_phrases, rev in (
            ("Tw", "TWVariants", "TWVariantsRevPhrases", "TWVariantsRev"),
            ("Hk", "HKVariants", "HKVariantsRevPhrases", "HKVariantsRev")):
        forms = load(variants)
        forms_longest = max(len(k) for k in forms)
        # To traditional: each value through the region's variants, where
        # BIG5 can write the result; else the standard entry stands.
        chosen = {}
        for key, value in s2t.items():
            if len(key) != len(value):
                continue
            regional = max_match(value, forms, forms_longest)
            if regional != value and len(regional) == len(value):
                differing(chosen, "kToTraditionalWords", key, "gb2312", regional, "big5")
        overlays["kToTraditionalWords" + region] = sorted(chosen.items())
        # To simplified: the region's own forms as keys too.
        back = {**load(rev), **load(rev_phrases)}
        back_longest = max(len(k) for k in back)
        chosen = {}
        candidates = dict(back)
        for key in t2s:
            regional = max_match(key, forms, forms_longest)
            if regional != key and len(regional) == len(key):
                candidates[regional] = key
        for key in candidates:
            standard = max_match(key, back, back_longest)
            value = max_match(standard, t2s, t2s_longest)
            if len(value) == len(key):
                differing(chosen, "kToSimplifiedWords", key, "big5", value, "gb2312")
        overlays["kToSimplifiedWords" + region] = sorted(chosen.items())

    # Taiwan's vocabulary (s2twp, tw2sp): TWPhrases over what s2t writes, so
    # keyed by the simplified text s2t writes it from (软件 for 軟件 -> 軟體);
    # TWPhrasesRev before t2s. Only phrases as long as their replacement:
    # words convert in place, so 内存 -> 記憶體 is left out, written as s2tw
    # writes it, so that no shorter phrase inside it applies (字符串 stays
    # 字符串, not 字元串).
    s2t_longest = max(len(k) for k in s2t)
    tw = load("TWVariants")
    tw_longest = max(len(k) for k in tw)
    chosen = {}
    for key, value in load("TWPhrases").items():
        simplified = max_match(key, t2s, t2s_longest)
        if max_match(simplified, s2t, s2t_longest) != key:
            continue
        if len(value) != len(key):
            value = key
        keys = codes_of(simplified, "gb2312")
        values = codes_of(max_match(value, tw, tw_longest), "big5")
        if keys is not None and values is not None:
            chosen[tuple(keys)] = values
    overlays["kToTraditionalWordsTwPhrases"] = sorted(chosen.items())
    chosen = {}
    back = {**load("TWVariantsRev"), **load("TWVariantsRevPhrases")}
    back_longest = max(len(k) for k in back)
    for key, value in load("TWPhrasesRev").items():
        simplified = max_match(value, t2s, t2s_longest)
        if len(simplified) != len(key):
            simplified = max_match(max_match(key, back, back_longest), t2s, t2s_longest)
        keys, values = codes_of(key, "big5"), codes_of(simplified, "gb2312")
        if keys is not None and values is not None:
            chosen[tuple(keys)] = values
    overlays["kToSimplifiedWordsTwPhrases"] = sorted(chosen.items())
    return overlays


def scalar_overlays(opencc_dict, data_dir, scratch):
    """Each region's entries in scalar values that differ from what the
    standard lists write for their key: s2tw, s2hk and tw2s, hk2s as above,
    with every character rather than those of two sets; s2twp and tw2sp
    with their phrases of another length."""
    def load(name):
        return dict(export(opencc_dict, data_dir, name, scratch))

    def longest(d):
        return max(len(k) for k in d)

    def same_length(d):
        return {k: v for k, v in d.items() if len(k) == len(v)}

    s2t = same_length({**load("STCharacters"), **load("STPhrases")})
    t2s = same_length({**load("TSCharacters"), **load("TSPhrases")})
    s2t_longest, t2s_longest = longest(s2t), longest(t2s)

    def s2t_of(text):
        return max_match(text, s2t, s2t_longest)

    def t2s_of(text):
        return max_match(text, t2s, t2s_longest)

    overlays = {}
    for region, variants, rev_phrases, rev in (
            ("Tw", "TWVariants", "TWVariantsRevPhrases", "TWVariantsRev"),
            ("Hk", "HKVariants", "HKVariantsRevPhrases", "HKVariantsRev")):
        forms = load(variants)
        forms_longest = longest(forms)
        # To traditional: s2t's values through the region's variants, and
        # the variants of text s2t leaves as it is (污 -> 汙).
        chosen = {}
        for key, value in s2t.items():
            regional = max_match(value, forms, forms_longest)
            if regional != value and len(regional) == len(key):
                chosen[key] = regional
        for key in forms:
            regional = max_match(key, forms, forms_longest)
            if key not in s2t and s2t_of(key) == key and len(regional) == len(key):
                chosen[key] = regional
        overlays["kToTraditionalScalars" + region] = chosen
        # To simplified: the region's forms read back, then t2s.
        phrases = load(rev_phrases)
        back = {**load(rev), **phrases}
        back_longest = longest(back)
        candidates = set(back)
        for key in t2s:
            regional = max_match(key, forms, forms_longest)
            if regional != key and len(regional) == len(key):
                candidates.add(regional)
        chosen = {}
        for key in candidates:
            value = t2s_of(max_match(key, back, back_longest))
            # A phrase that keeps a character (著作) stands over that
            # character's own entry (著 -> 着).
            if len(value) == len(key) and (value != t2s_of(key) or key in phrases):
                chosen[key] = value
        overlays["kToSimplifiedScalars" + region] = chosen

    # Taiwan's vocabulary: TWPhrases over what s2t writes, keyed by the
    # simplified text s2t writes it from, then Taiwan's variants; back,
    # TWPhrasesRev then t2s. Words may change their length here.
    tw = load("TWVariants")
    tw_longest = longest(tw)
    chosen = {}
    for key, value in load("TWPhrases").items():
        simplified = t2s_of(key)
        if s2t_of(simplified) == key:
            chosen[simplified] = max_match(value, tw, tw_longest)
    overlays["kToTraditionalScalarsTwPhrases"] = chosen
    chosen = {}
    for key, value in load("TWPhrasesRev").items():
        chosen[key] = t2s_of(value)
    overlays["kToSimplifiedScalarsTwPhrases"] = chosen
    return {name: sorted(entries.items(), key=lambda e: [ord(c) for c in e[0]])
            for name, entries in overlays.items()}


def scalar_array(name, entries):
    words = []
    for key, value in entries:
        head = len(key) if len(value) == len(key) else len(key) | len(value) << 16
        words.append(", ".join(["0x%X" % head] + ["0x%X" % ord(c) for c in key + value]))
    # An empty list still needs one element for C++; length 0 ends it.
    return "constexpr char32_t %s[] = {\n%s,\n};\n" % (name, ",\n".join(words) or "0")


def encoded_array(name, entries):
    words = []
    for keys, values in entries:
        words.append(", ".join(["%d" % len(keys)] + ["0x%04X" % c for c in keys] +
                               ["0x%04X" % c for c in values]))
    # An empty overlay still needs one element for C++; length 0 ends it.
    return "constexpr std::uint16_t %s[] = {\n%s,\n};\n" % (name, ",\n".join(words) or "0")


HERE = os.path.dirname(os.path.abspath(__file__))
LAST_LOSSES = os.path.join(HERE, "last_losses.txt")


def last_losses():
    """The hand list beside this script: BIG5 text -> GB2312 text, by codes."""
    entries = {}
    with open(LAST_LOSSES, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3 or not parts[2].startswith("# "):
                sys.exit("%s:%d: not BIG5 text, tab, GB2312 text, tab, # reason" % (LAST_LOSSES, number))
            keys, values = codes_of(parts[0], "big5"), codes_of(parts[1], "gb2312")
            if keys is None or values is None or len(keys) != len(values):
                sys.exit("%s:%d: not two texts of the same length in BIG5 and GB2312"
                         % (LAST_LOSSES, number))
            entries[tuple(keys)] = values
    return entries


def code_of_scalars(encoding):
    """(scalar, code) of every double-byte character of the set that the
    word lists can hold, by scalar: what a user's word list is written in."""
    pairs = {}
    for lead in range(0xA1, 0xFF):
        for trail in range(0x40, 0xFF):
            try:
                ch = bytes([lead, trail]).decode(encoding)
            except UnicodeDecodeError:
                continue
            if len(ch) == 1 and (lead << 8 | trail) >= 0xA140:
                pairs.setdefault(ord(ch), lead << 8 | trail)
    return sorted(pairs.items())


def package_version():
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libopencc-data"],
                              check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "of unknown version"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--opencc-dict", required=True, help="OpenCC's opencc_dict program")
    parser.add_argument("--data-dir", required=True, help="folder of OpenCC's .ocd2 files")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    parts = [
        "// Generated by text/words/make_word_tables.py from OpenCC's dictionaries\n"
        "// (Debian libopencc-data %s, Apache License 2.0); do not edit.\n"
        "// Each entry: length n, n source codes, n output codes; sorted by source.\n"
        % package_version()
    ]
    with tempfile.TemporaryDirectory() as scratch:
        base = {}
        for name, phrases, characters, variants, source, output in DIRECTIONS:
            entries = table(args.opencc_dict, args.data_dir, phrases, characters, variants,
                            source, output, scratch)
            if name == "kToSimplifiedWords":
                entries = sorted({**dict(entries), **last_losses()}.items())
            base[name] = dict(entries)
            parts.append(encoded_array(name, entries))
            print("%s: %d entries" % (name, len(entries)), file=sys.stderr)
        for name, entries in region_overlays(args.opencc_dict, args.data_dir, scratch,
                                             base).items():
            parts.append(encoded_array(name, entries))
            print("%s: %d entries over the standard ones" % (name, len(entries)),
                  file=sys.stderr)
        for name, encoding in (("kBig5OfScalar", "big5"), ("kGb2312OfScalar", "gb2312")):
            pairs = code_of_scalars(encoding)
            parts.append("constexpr std::uint32_t %s[] = {\n%s,\n};\n" % (
                name, ",\n".join("0x%X, 0x%04X" % p for p in pairs)))
            print("%s: %d characters" % (name, len(pairs)), file=sys.stderr)
        for name, phrases, characters in SCALAR_DIRECTIONS:
            entries = scalar_table(args.opencc_dict, args.data_dir, phrases, characters, scratch)
            parts.append(scalar_array(name, entries))
            print("%s: %d entries" % (name, len(entries)), file=sys.stderr)
        for name, entries in scalar_overlays(args.opencc_dict, args.data_dir, scratch).items():
            parts.append(scalar_array(name, entries))
            print("%s: %d entries over the standard ones" % (name, len(entries)),
                  file=sys.stderr)

    text = "".join(parts)
    try:
        with open(args.out, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(args.out + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The order in which the table generator chooses the form of a hanzi that
the output set lacks: the hand list, then OpenCC, then Unihan; and where it
stops for a line of the hand list instead of choosing."""

import argparse
import importlib.util
import sys
import unittest

generator = None

# (what, OpenCC's form, OpenCC's candidates, Unihan's forms, hand list,
#  the form written, or "stops")
CASES = [
    ("both sources agree", "游", ["游"], ["游"], {}, "游"),
    ("OpenCC's first of several that Unihan also names", "余", ["余", "馀"], ["余", "馀"], {},
     "余"),
    ("OpenCC alone, one form", "布", ["布"], [], {}, "布"),
    ("OpenCC alone, several forms", "托", ["托", "讬"], [], {}, "stops"),
    ("OpenCC alone, several forms, listed", "托", ["托", "讬"], [], {"X": "讬"}, "讬"),
    ("the sources disagree", "巨", ["巨", "钜"], ["钜"], {}, "stops"),
    ("the sources disagree, listed for Unihan", "籤", ["籤", "簽"], ["簽"], {"X": "簽"},
     "簽"),
    ("a later OpenCC candidate, listed", None, ["抵"], [], {"X": "抵"}, "抵"),
    ("a later OpenCC candidate, not listed", None, ["抵"], [], {}, None),
    ("a listed form that neither source names", "游", ["游"], ["游"], {"X": "遊"}, "stops"),
    ("Unihan alone, one form", None, [], ["了"], {}, "了"),
    ("Unihan alone, several forms: its default", None, [], ["钟", "锺"], {}, "钟"),
    ("neither source", None, [], [], {}, None),
]


class ChoiceRulesTest(unittest.TestCase):
    def test_cases(self):
        for what, form, opencc, unihan, listed, expected in CASES:
            with self.subTest(what):
                used, notes = set(), []
                counts = generator.Counts()
                call = lambda: generator.decide(  # noqa: E731
                    "X", form, opencc, unihan, lambda: unihan[0], listed, used, notes,
                    "TABLE", "choices.txt", counts)
                if expected == "stops":
                    with self.assertRaises(generator.DataError):
                        call()
                    continue
                self.assertEqual(call(), expected)
                self.assertEqual("X" in used, bool(listed))

    def test_an_unlisted_choice_among_several_unihan_forms_is_noted(self):
        notes = []
        generator.decide("X", None, [], ["钟", "锺"], lambda: "钟", {}, set(), notes, "TABLE",
                         "choices.txt", generator.Counts())
        self.assertEqual(len(notes), 1)


def main():
    global generator
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--generator", required=True)
    args, rest = parser.parse_known_args()
    found = importlib.util.spec_from_file_location("generate_tables", args.generator)
    generator = importlib.util.module_from_spec(found)
    found.loader.exec_module(generator)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()

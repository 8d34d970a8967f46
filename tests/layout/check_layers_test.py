#!/usr/bin/env python3
"""The layer check on small trees: each fault it must catch, and a clean tree."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_layers.py")

# Each tree: its files, and a part of the check's output (None: it passes).
CASES = [
    ("clean", {"text/A.cpp": '#include "convert/B.h"\n', "convert/B.h": ""}, None),
    ("upward include", {"convert/B.h": '#include "text/A.h"\n', "text/A.h": ""},
     "convert includes text"),
    ("text includes the framework", {"text/A.cpp": '#include "framework/WinApp.h"\n',
                                     "framework/WinApp.h": ""}, "text includes framework"),
    ("cli reaches a backend", {"cli/A.cpp": '#include "framework/qt/Dialog.h"\n',
                               "framework/qt/Dialog.h": ""}, "cli includes framework/qt"),
    ("a framework name without its header", {"text/A.cpp": "void F() { AfxMessageBox(x); }\n"},
     "text names the framework's AfxMessageBox"),
    ("a dialog in the command line", {"cli/posix/A.cpp": "CFileDialog d;\n"},
     "cli/posix names the framework's CFileDialog"),
    ("the window may", {"ui/A.cpp": '#include "framework/WinApp.h"\nAfxMessageBox(x);\n',
                        "framework/WinApp.h": ""}, None),
    ("a folder of no layer", {"misc/A.cpp": ""}, "in no known layer"),
    ("the library over the command line", {"lib/A.cpp": '#include "cli/B.h"\n', "cli/B.h": ""},
     "lib includes cli"),
    ("the command line over the library", {"cli/A.cpp": '#include "lib/B.h"\n', "lib/B.h": ""},
     "cli includes lib"),
    ("the module past the header", {"python/A.cpp": '#include "text/B.h"\n', "text/B.h": ""},
     "python includes text"),
    ("the library over its core", {"lib/A.cpp": '#include "text/B.h"\n#include "include/z.h"\n',
                                   "text/B.h": "", "include/z.h": ""}, None),
]


def main() -> int:
    failures = 0
    for name, files, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = pathlib.Path(root, rel)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            run = subprocess.run([sys.executable, str(CHECK), root], capture_output=True,
                                 text=True, timeout=60)
            passed = run.returncode == 0
            right = passed if expected is None else (not passed and expected in run.stdout)
            if not right:
                failures += 1
                print(f"{name}: exit {run.returncode}, expected "
                      f"{'a pass' if expected is None else repr(expected)}:\n{run.stdout}")
    print(f"{len(CASES)} trees, {failures} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

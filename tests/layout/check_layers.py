#!/usr/bin/env python3
"""Fails on any include of ours that runs against the layers.

Each folder may include only its own headers and those of the layers below
it; a file of tests/, fuzz/ or bench/ may include anything. The layers
without a window neither include the window's framework nor use its names.
"""
import os
import pathlib
import re
import sys

# The folder of a file, and the folders it may include from.
ALLOWED = {
    "convert": {"convert"},
    # The system layer: files, failure causes, memory, resources.
    "platform": {"platform"},
    "platform/posix": {"platform/posix", "platform"},
    "platform/win32": {"platform/win32", "platform"},
    # The window framework above it, its backends side by side: each sees
    # the shared framework, the system layer and itself.
    "framework": {"framework", "platform"},
    "framework/qt": {"framework/qt", "framework", "platform"},
    "framework/win32ui": {"framework/win32ui", "framework", "platform/win32", "platform"},
    # The window's neutral headers name the backend the build chose.
    "framework/window": {"framework/window", "framework/qt", "framework/win32ui", "framework",
                         "platform"},
    "resources": {"resources", "platform", "convert"},
    "text": {"text", "convert", "platform"},
    "app": {"app", "resources", "convert", "framework", "platform"},
    "ui": {"ui", "app", "text", "convert", "framework/window", "framework", "platform"},
    # The public C header stands alone; the library over the core beside the
    # command line, and the Python module over the header only.
    "include": {"include"},
    "lib": {"lib", "include", "resources", "text", "convert", "platform"},
    "python": {"python", "include"},
    "cli": {"cli", "resources", "text", "convert", "platform"},
    # The command line's calls of each system, beside its own platform backend.
    "cli/posix": {"cli/posix", "cli", "resources", "text", "convert", "platform",
                  "platform/posix"},
    "cli/win32": {"cli/win32", "cli", "resources", "text", "convert", "platform",
                  "platform/win32"},
    "gui": {"gui", "ui", "app", "resources", "text", "convert", "framework/window", "framework/qt",
            "framework/win32ui", "framework", "platform/win32", "platform"},
}
# The layers without a window: neither the framework's headers nor its
# names, whatever declares them.
WINDOWLESS = ("convert", "platform", "platform/posix", "platform/win32", "resources", "text",
              "include", "lib", "python", "cli", "cli/posix", "cli/win32")
FRAMEWORK_NAMES = re.compile(
    r"\b(Afx\w+|CWinApp|CDialog|CFileDialog|ModalWindow|DialogBase|CWaitCursor|CDataExchange|DDX_\w+"
    r"|ShowMessageBox|MessageBox[AW]?|DispatchCommand|ShellExecute\w*|WinHelp\w*)\b")
UNCHECKED = ("tests", "fuzz", "bench", "build", "cmake", "debian", "share", "scripts")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(rel: pathlib.PurePosixPath) -> str | None:
    parts = rel.parts[:-1]
    for depth in range(len(parts), 0, -1):
        name = "/".join(parts[:depth])
        if name in ALLOWED:
            return name
    return None


def is_framework(layer: str) -> bool:
    return layer == "framework" or layer.startswith("framework/")


def sources(root: pathlib.Path):
    """The C++ files of the checked folders. The unchecked ones are never
    entered: build trees change while other tests run (a folder removed
    under the walk would fail it)."""
    found = []
    for folder, subfolders, files in os.walk(root):
        if pathlib.Path(folder) == root:
            subfolders[:] = [d for d in subfolders if d not in UNCHECKED and not d.startswith(".")]
        found += [pathlib.Path(folder, f) for f in files if pathlib.Path(f).suffix in {".h", ".cpp", ".inc"}]
    return sorted(found)


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    checked = 0
    for layer in WINDOWLESS:
        for allowed in sorted(ALLOWED[layer]):
            if is_framework(allowed):
                faults.append(f"the table lets {layer} include {allowed}, the window's framework")
    for path in sources(root):
        rel = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        layer = layer_of(rel)
        if layer is None:
            faults.append(f"{rel}: in no known layer")
            continue
        checked += 1
        text = path.read_text(encoding="utf-8")
        if layer in WINDOWLESS:
            for number, line in enumerate(text.splitlines(), 1):
                if found := FRAMEWORK_NAMES.search(line):
                    faults.append(f"{rel}:{number}: {layer} names the framework's {found[1]}")
        for target in INCLUDE.findall(text):
            target_layer = layer_of(pathlib.PurePosixPath(target))
            if target_layer is None:
                faults.append(f"{rel}: includes \"{target}\", which names no layer")
            elif target_layer not in ALLOWED[layer]:
                faults.append(f"{rel}: {layer} includes {target_layer} (\"{target}\")")
    for fault in faults:
        print(fault)
    if checked == 0:
        print("no sources found under", root)
        return 1
    print(f"{checked} files, {len(faults)} faults against the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

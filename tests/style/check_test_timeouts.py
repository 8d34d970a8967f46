#!/usr/bin/env python3
"""Fails unless every test preset gives its tests a timeout, so that a test
that hangs fails instead of holding the test command for ever."""
import json
import sys


def main(source_dir):
    with open(f"{source_dir}/CMakePresets.json", encoding="utf-8") as f:
        presets = {p["name"]: p for p in json.load(f).get("testPresets", [])}

    def timeout(preset, seen=()):
        value = preset.get("execution", {}).get("timeout")
        if value is not None or preset["name"] in seen:
            return value
        parents = preset.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            if parent in presets:
                value = timeout(presets[parent], seen + (preset["name"],))
                if value is not None:
                    return value
        return None

    missing = [name for name, p in presets.items()
               if not p.get("hidden") and not (timeout(p) or 0) > 0]
    for name in missing:
        print(f"CMakePresets.json: test preset {name!r} has no execution.timeout")
    if not presets:
        print("CMakePresets.json: no test presets")
    return 1 if missing or not presets else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

#!/usr/bin/python3
"""Fails when an #include "..." in the library runs up its floors.

    check_layers.py [LIBRARY_DIR]      (default: lumavolib/ beside this script's folder)

Each folder of the library is a floor; a file may include its own floor and the floors
below it, never one above. Every include that breaks this is named with file:line and the
two folders, and the exit status is 1. A folder missing from FLOORS fails too, so that a
new folder is given its place before it is used.
"""

import os
import re
import sys

# Floor of each folder, lowest first (docs/LIBRARY.md). On the ground: base/, what every
# layer shares (result codes, model profiles, a module's records, the reporter), and
# include/, the public C interface. data/ reads the calibration record, so it sits above
# calibration/. status/ gathers the texts of every layer's result codes for the exports.
FLOORS = {
    "base": 0,
    "include": 0,
    "link": 1,
    "protocol": 2,
    "calibration": 3,
    "data": 4,
    "scan": 5,
    "status": 6,
    "slots": 7,
}

# Where an include is looked up, after the including file's own folder: the library's
# include paths (lumavolib/CMakeLists.txt).
SEARCH_DIRS = ["", "include"]

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(root, path):
    rel = os.path.relpath(path, root)
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else None


def resolve(root, including, name):
    """The library file an include names, or None when it lies outside the library."""
    for base in [os.path.dirname(including)] + [os.path.join(root, d) for d in SEARCH_DIRS]:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            inside = os.path.commonpath([os.path.abspath(candidate), os.path.abspath(root)])
            return candidate if inside == os.path.abspath(root) else None
    return None


def sources(root):
    for top, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(top, name)


def check(root):
    """Every fault found, one line each."""
    faults = []
    for path in sources(root):
        shown = os.path.relpath(path, os.path.dirname(os.path.abspath(root)))
        folder = folder_of(root, path)
        if folder not in FLOORS:
            faults.append(f"{shown}: folder {folder or '(top)'} has no floor in check_layers.py")
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(1))
                if target is None:
                    continue
                to = folder_of(root, target)
                # A target in a folder without a floor is named as a fault of its own.
                if to in FLOORS and FLOORS[to] > FLOORS[folder]:
                    faults.append(f"{shown}:{number}: {folder}/ includes \"{match.group(1)}\" "
                                  f"from {to}/, a higher floor")
    return faults


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) > 1 else os.path.join(here, "..", "lumavolib")
    if not os.path.isdir(root):
        print(f"check_layers: no folder {root}", file=sys.stderr)
        return 2
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        floors = " < ".join(sorted(FLOORS, key=lambda f: (FLOORS[f], f)))
        print(f"check_layers: {len(faults)} fault(s); the floors, lowest first: {floors}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks that no product code moves a file through Qt's rename.

QFile::rename and QDir::rename fall back, across file systems, to a copy that can remove the source and
report success with the target empty. Every move of the program goes through platform/FileMove
(MoveFileSafely) and every replacement through platform/AtomicFile. This check fails on any call of
QFile::rename, QDir::rename or a member rename(...) of an object in product code, the simulated
instrument's file store (sim/) included.

Usage: check_moves.py <source folder>
"""

import pathlib
import re
import sys

NOT_PRODUCT = {"tests", "bench", "build", "cmake", "scripts", ".ci", ".git", ".cache"}
SOURCE_SUFFIXES = {".h", ".cpp"}

# Files that still call Qt's rename while their move is being switched over; each entry goes once its
# file uses MoveFileSafely.
KNOWN_REMAINING = set()

QT_RENAME = re.compile(r"\b(?:QFile|QDir|QFileInfo|QTemporaryFile|QSaveFile)\s*(?:\(\s*\))?\s*::\s*rename\s*\(|"
                       r"(?:\.|->)\s*rename\s*\(|\bQDir\s*\([^()]*\)\s*\.\s*rename\s*\(")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    remaining = set()
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if path.suffix not in SOURCE_SUFFIXES or relative.parts[0] in NOT_PRODUCT:
            continue
        name = relative.as_posix()
        text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), path.read_text(encoding="utf-8"))
        for match in QT_RENAME.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            if name in KNOWN_REMAINING:
                remaining.add(name)
            else:
                faults.append(f"{name}:{line}: moves a file through Qt's rename; use MoveFileSafely")
    for name in sorted(KNOWN_REMAINING - remaining):
        faults.append(f"{name}: no longer calls Qt's rename; take it off KNOWN_REMAINING")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that no product code moves a file through Qt's rename.

QFile::rename and QDir::rename fall back, across file systems, to a copy that can remove the source and
report success with the target empty. Every move of the program goes through platform/FileMove
(MoveFileSafely) and every replacement through platform/AtomicFile. This check fails on any call of
QFile::rename, QDir::rename or a member rename(...) of an object in product code, the simulated
instrument's file store (sim/) included.

Usage: check_moves.py <source folder>
"""

import re
import sys

from product_sources import line_of, product_sources

# Files that still call Qt's rename while their move is being switched over; each entry goes once its
# file uses MoveFileSafely.
KNOWN_REMAINING = set()

QT_RENAME = re.compile(r"\b(?:QFile|QDir|QFileInfo|QTemporaryFile|QSaveFile)\s*(?:\(\s*\))?\s*::\s*rename\s*\(|"
                       r"(?:\.|->)\s*rename\s*\(|\bQDir\s*\([^()]*\)\s*\.\s*rename\s*\(")


def main():
    faults = []
    remaining = set()
    for relative, text in product_sources(sys.argv[1]):
        name = relative.as_posix()
        for match in QT_RENAME.finditer(text):
            line = line_of(text, match.start())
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

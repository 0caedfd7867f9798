"""The program's own C++ files, as the checks of this folder read them: every .h and .cpp outside the tests,
benchmarks, build and tooling folders (the simulated instrument, sim/, included), with their comments blanked
so that a pattern finds only code. Line numbers stay as in the file."""

import pathlib
import re

NOT_PRODUCT = {"tests", "bench", "build", "cmake", "scripts", ".ci", ".git", ".cache"}
SOURCE_SUFFIXES = {".h", ".cpp"}
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def without_comments(text):
    return COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def product_sources(root):
    """(path relative to `root`, text without comments) of each product source file, in name order."""
    root = pathlib.Path(root)
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if path.suffix in SOURCE_SUFFIXES and relative.parts[0] not in NOT_PRODUCT:
            yield relative, without_comments(path.read_text(encoding="utf-8"))

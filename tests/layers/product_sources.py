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


def planted_faults(plants, marker, lines_found, what):
    """The faults of a check's patterns tried on `plants`, a text file of C++ lines: each line ending in
    "// <marker>" must be among `lines_found(text)` (line numbers of the text without comments), no other line.
    `what` names what an unmarked line found lacks."""
    lines = plants.read_text(encoding="utf-8").splitlines()
    tag = "// " + marker
    planted = {number for number, line in enumerate(lines, 1) if line.rstrip().endswith(tag)}
    found = lines_found(without_comments("\n".join(line.split(tag)[0] for line in lines)))
    faults = [f"{plants.name}:{n}: not found: {lines[n - 1].strip()}" for n in sorted(planted - found)]
    faults += [f"{plants.name}:{n}: found, but {what}: {lines[n - 1].strip()}" for n in sorted(found - planted)]
    return faults

#!/usr/bin/env python3
"""Fails on a reference bound to a field of a packed record anywhere in the program and its tests.

A field of a packed record may sit at any address. g++ binds a const reference to such a field to a copy
(EXPECT_EQ(s.Field, 1) passes), clang binds it to the field itself, and its sanitizer stops the program
there, if that line runs at all and the field happens to be misaligned. This check sees every binding at
compile time: it runs the matchers of packed-bindings.query with clang-query over every file that the
build compiles (its compile_commands.json) and that includes a header declaring a packed record (as the
build's dependency log tells; a file the log does not know is checked), first over
PackedBindingPlants.cpp, of which exactly the lines marked "binds" must be reported.

The pass over every file is as long as a build: scripts/test makes it before ctest (--pass: it reports what
it finds but fails only when it cannot run), and the test r9_packed_bindings then reads again only the files
that changed since, or bind.

Usage: check-packed-bindings.py [--pass] <source folder> <build folder> [jobs]
"""

import pathlib
import re
import sys

from clang_query import (QueryPass, check_arguments, compile_entries, included_headers, object_of, planted_faults,
                          shown)

HERE = pathlib.Path(__file__).resolve().parent
QUERY = HERE / "packed-bindings.query"
PACKED = re.compile(r"\[\[gnu::packed\]\]|__attribute__\s*\(\(\s*packed|#\s*pragma\s+pack\b")


def packed_headers(source_folder):
    """The headers of the program that declare a packed record."""
    folders = [f for f in source_folder.iterdir() if f.is_dir() and f.name not in ("build", ".git")]
    return {str(path) for folder in folders for path in folder.rglob("*.h")
            if PACKED.search(path.read_text(errors="replace"))}


def main():
    only_pass, source_folder, build, jobs = check_arguments(sys.argv[1:])
    entries = compile_entries(build, source_folder)
    headers = packed_headers(source_folder)
    objects = included_headers(build)
    entries = [e for e in entries if object_of(e["command"]) not in objects
               or headers & {str(pathlib.Path(e["directory"], h).resolve()) for h in objects[object_of(e["command"])]}]
    if not only_pass:
        faults = planted_faults(QUERY, HERE / "PackedBindingPlants.cpp", {"binds": "packed"},
                                ["-std=c++20", f"-I{source_folder}"])
        if faults:
            raise SystemExit("the matchers do not report exactly the planted bindings:\n  " + "\n  ".join(faults))

    found, unread, remembered = QueryPass(QUERY, "r9-packed-bindings", source_folder, build).run(
        entries, jobs)
    # The canary of the sanitizer's guard binds a field on purpose.
    found = {hit for hit in found if pathlib.Path(hit[1]).resolve() != HERE / "PackedBindingCanary.cpp"}
    for source, said in unread:
        print(f"{source}: clang-query could not read it:\n{said}")
    for _, path, line, column in sorted(found, key=lambda hit: hit[1:]):
        text = pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines()[line - 1].strip()
        print(f"{shown(path, source_folder)}:{line}:{column}: packed field bound to a reference (copy it; tests: "
              f"ValueOf): {text}")
    print(f"{len(entries)} files checked ({remembered} of them found clean before), {len(found)} bindings")
    return 0 if only_pass else 1 if found or unread else 0


if __name__ == "__main__":
    sys.exit(main())

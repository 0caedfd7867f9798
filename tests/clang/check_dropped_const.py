#!/usr/bin/env python3
"""Fails on a cast that takes const away, on an address a const view gives carried out of its type and back, on a
parameter table's row written as raw bytes or rebuilt in place, and on a header that hands out a writable record of
what is in force, in a unit of the program that tests/layers/check_settings_writes.py does not list for it.

What a playback or a peer lays over the user's settings is read through const views, and the compiler refuses a write
through one; a cast takes that away whatever the view was named (a local alias of EventNormPointers' norm, a helper
template returning const_cast<T &>(v), a C-style cast to void * under memcpy or fread), and a table's rows, whose
results stay writable, can be overwritten as raw bytes through any alias of them. This check reads the syntax tree
that clang builds of every file of the program the build compiles (its compile_commands.json), with the matchers of
dropped-const.query, so that no spelling escapes it: a cast that takes const away is allowed only in the units
CONST_CASTS lists with a reason, a row written as raw bytes only in the units the tables' door lists (DOORS of
check_settings_writes.py), a writable record handed out only by a door's writing side, and an address carried out
of its type (an integer, a QVariant, a union, bit_cast, its bits copied) nowhere: each gives back a writable pointer
that no cast names. It first fails unless the matchers report exactly the planted lines of DroppedConstPlants.cpp
and DroppedConstPlants.h, and fails on a unit listed in CONST_CASTS that no longer takes const away.

The pass over every file is as long as a build: scripts/test makes it before ctest (--pass: it reports what it finds
but fails only when it cannot run), and the test r9_dropped_const then reads again only the files that changed since,
or hit.

Usage: check_dropped_const.py [--pass] <source folder> <build folder> [jobs]
"""

import pathlib
import sys

from clang_query import HeaderCopies, QueryPass, check_arguments, clang_arguments, compile_entries, hits_in_entry, \
    object_of, planted_faults, shown

HERE = pathlib.Path(__file__).resolve().parent
QUERY = HERE / "dropped-const.query"
sys.path.insert(0, str(HERE.parent / "layers"))
import check_settings_writes  # noqa: E402
from product_sources import NOT_PRODUCT  # noqa: E402

ROW_DOOR = "engine/catalogue/ParamSettingsWrite.h"
MARKERS = {"drops": "drops", "rowbytes": "rowbytes", "carries": "carries", "hands": "hands"}
WHAT = {"drops": "a cast takes const away: read through the const view, write through storage/SettingsLayer's "
                 "rule, or list the unit in CONST_CASTS of check_settings_writes.py with its reason",
        "rowbytes": "a parameter table's row written as raw bytes or rebuilt in place: write the settings through "
                    "the tables' writing side in a unit its door lists",
        "carries": "the address a const view gives carried out of its type (an integer, a QVariant, a union, its "
                   "bits copied or bit_cast), which gives it back writable: read through the const view, write "
                   "through storage/SettingsLayer's rule",
        "hands": "hands out a writable reference or pointer to what is in force: give the caller a const view, "
                 "and take the writing side from the owner's door for the fields its rule covers"}


def allowed(tag):
    """The units where a hit of that tag is allowed."""
    if tag == "drops":
        return set(check_settings_writes.CONST_CASTS)
    if tag == "carries":
        return set()
    if tag == "hands":
        return {door.removesuffix(".h") for door in check_settings_writes.DOORS}
    return set(check_settings_writes.DOORS[ROW_DOOR]["units"]) | {ROW_DOOR.removesuffix(".h")}


def unit_of(path, source_folder):
    """The program's unit (its path without suffix) that a hit lies in; None outside the program's own code (the
    system's and Qt's headers, the tests, the build's generated files)."""
    resolved = pathlib.Path(path).resolve()
    if not resolved.is_relative_to(source_folder):
        return None
    relative = resolved.relative_to(source_folder)
    return None if relative.parts[0] in NOT_PRODUCT else relative.with_suffix("").as_posix()


def faults_of(found, source_folder, unit=None):
    """The faults of the hits `found` ((tag, file, line, column)), and the (tag, unit) pairs of the allowed ones.
    With `unit`, every hit counts as that unit's (a form planted under a unit's name)."""
    faults, seen = [], set()
    for tag, path, line, column in sorted(set(found), key=lambda hit: hit[1:] + hit[:1]):
        where = unit if unit is not None else unit_of(path, source_folder)
        if where is None:
            continue
        if where in allowed(tag):
            seen.add((tag, where))
            continue
        text = pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines()[line - 1].strip()
        faults.append(f"{shown(path, source_folder)}:{line}:{column}: {where}: {WHAT[tag]}: {text}")
    return faults, seen


def views_entry(build, source_folder):
    """A compile command of the views library: the options its sources and the planted ones are read with."""
    for entry in compile_entries(build, source_folder):
        if "/views/CMakeFiles/r9_views.dir/" in (object_of(entry["command"]) or "") or \
                "/views/CMakeFiles/r9_views.dir/" in entry["command"]:
            return entry
    raise SystemExit("no compile command of the views library in compile_commands.json")


def hits_in_source(source, build, source_folder):
    """The hits in a source that the build does not compile, read with the views library's options."""
    return hits_in_entry(QUERY, source, views_entry(build, source_folder)["command"], HeaderCopies())


def main():
    only_pass, source_folder, build, jobs = check_arguments(sys.argv[1:])
    if not only_pass:
        copies = HeaderCopies()
        faults = planted_faults(QUERY, HERE / "DroppedConstPlants.cpp", MARKERS,
                                clang_arguments(views_entry(build, source_folder)["command"], copies),
                                [HERE / "DroppedConstPlants.h"])
        if faults:
            raise SystemExit("the matchers do not report exactly the planted lines:\n  " + "\n  ".join(faults))
    # The program's own code: what the tests and the benchmarks compile is left out.
    entries = [e for e in compile_entries(build, source_folder)
               if (object_of(e["command"]) or "").split("/")[0] not in NOT_PRODUCT]
    found, unread, remembered = QueryPass(QUERY, "r9-dropped-const", source_folder, build).run(
        entries, jobs)
    faults, seen = faults_of(found, source_folder)
    for source, said in unread:
        faults.append(f"{source}: clang-query could not read it:\n{said}")
    faults += [f"{unit}: no longer takes const away; take it off CONST_CASTS in check_settings_writes.py"
               for unit in sorted(set(check_settings_writes.CONST_CASTS) - {u for tag, u in seen if tag == "drops"})]
    for fault in faults:
        print(fault)
    print(f"{len(entries)} files checked ({remembered} of them found clean before), {len(faults)} faults")
    return 0 if only_pass else 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails unless every case that a test program lists is selected by exactly one ctest test.

    check-case-selection.py <ctest folder>

It reads the tests as ctest registers them there (ctest --show-only=json-v1) and each program's own
listing (--gtest_list_tests), read here on its own, apart from the CMake reading that made the tests: a
case that a misread listing left out, a case run twice and a name the program does not have are each
told by name.
"""

import json
import pathlib
import subprocess
import sys

from gtest_listing import listed_cases

RUNNER = "run-cases.py"


def main():
    folder = pathlib.Path(sys.argv[1])
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=folder, capture_output=True, text=True)
    if shown.returncode != 0:
        raise SystemExit(f"ctest --show-only failed in {folder}:\n{shown.stderr}")
    selected = {}
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command") or []
        if len(command) != 5 or pathlib.Path(command[1]).name != RUNNER:
            continue
        program, asked = command[3], command[4].removeprefix("--gtest_filter=")
        # A filter of patterns is a program's whole second pass (under the Russian locale), which adds no case.
        if not any(c in asked for c in "*?-"):
            cases = asked.split(":")
            for case in cases:
                selected.setdefault(program, {}).setdefault(case, []).append(test["name"])
    faults = []
    for program, tests_of in sorted(selected.items()):
        listed = listed_cases(program)
        name = pathlib.Path(program).name
        for case in listed:
            chosen = tests_of.get(case, [])
            if len(chosen) != 1:
                faults.append(f"{name}: {case} is selected by {len(chosen)} tests" +
                              (": " + ", ".join(chosen) if chosen else ""))
        for case in sorted(set(tests_of) - set(listed)):
            faults.append(f"{name}: {', '.join(tests_of[case])} selects {case}, which the program does not list")
    for fault in faults:
        print(fault)
    count = sum(len(tests_of) for tests_of in selected.values())
    print(f"{len(selected)} test programs, {count} cases selected, {len(faults)} faults")
    return 1 if faults or not selected else 0


if __name__ == "__main__":
    sys.exit(main())

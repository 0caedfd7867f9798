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
import re
import subprocess
import sys

RUNNER = "run-cases.py"
FIXTURE = re.compile(r"^([A-Za-z0-9_/]+)\.(?:  # .*)?$")
CASE = re.compile(r"^  ([A-Za-z0-9_/]+)(?:  # .*)?$")


def listed_cases(program):
    run = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True, errors="replace",
                         stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        raise SystemExit(f"{program} --gtest_list_tests failed ({run.returncode}):\n{run.stderr}")
    cases = []
    fixture = None
    for line in run.stdout.splitlines():
        if match := FIXTURE.match(line):
            fixture = match[1]
        elif (match := CASE.match(line)) and fixture:
            cases.append(f"{fixture}.{match[1]}")
    return cases


def main():
    folder = pathlib.Path(sys.argv[1])
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=folder, capture_output=True, text=True)
    if shown.returncode != 0:
        raise SystemExit(f"ctest --show-only failed in {folder}:\n{shown.stderr}")
    selected = {}
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command") or []
        if len(command) == 5 and pathlib.Path(command[1]).name == RUNNER:
            program, cases = command[3], command[4].removeprefix("--gtest_filter=").split(":")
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

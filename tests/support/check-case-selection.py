#!/usr/bin/env python3
"""Fails unless every case that a test program lists is selected by exactly one ctest test.

    check-case-selection.py <ctest folder>

It reads the tests as ctest registers them there (ctest --show-only=json-v1) and each program's own
listing, read here on its own, apart from the CMake reading that made the tests, in the environment and
the folder its runs have: a case that a misread listing left out, a case run twice and a name the program
does not have are each told by name. The programs are listed side by side, one a core this check may use:
every run of cases waits for it, and a sanitized program spends its listing mostly starting up.
"""

import concurrent.futures
import os
import pathlib
import sys

from gtest_listing import listed_cases, registered_runs


def main():
    selected = {}
    for test, program, asked, environment, cwd in registered_runs(pathlib.Path(sys.argv[1])):
        # A filter of patterns is a program's whole second pass (under the Russian locale), which adds no case.
        if not any(c in asked for c in "*?-"):
            for case in asked.split(":"):
                selected.setdefault((program, environment, cwd), {}).setdefault(case, []).append(test)
    faults = []
    runs = sorted(selected.items(), key=lambda item: str(item[0]))
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        listings = pool.map(lambda run: listed_cases(run[0][0], settings=run[0][1], cwd=run[0][2]), runs)
    for ((program, _, _), tests_of), listed in zip(runs, listings):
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
    print(f"{len({program for program, _, _ in selected})} test programs, {count} cases selected, {len(faults)} faults")
    return 1 if faults or not selected else 0


if __name__ == "__main__":
    sys.exit(main())

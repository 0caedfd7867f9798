"""A test program's cases as Fixture.Case names, in its own order, read from its listing
(--gtest_list_tests), for the scripts that run or check a program's cases. A printed parameter
("  # GetParam() = ...") may hold any character; a name holds letters, digits, _ and /."""

import re
import subprocess

FIXTURE = re.compile(r"^([A-Za-z0-9_/]+)\.(?:  # .*)?$")
CASE = re.compile(r"^  ([A-Za-z0-9_/]+)(?:  # .*)?$")


def listed_cases(program, gtest_filter=None):
    command = [program, "--gtest_list_tests"] + ([f"--gtest_filter={gtest_filter}"] if gtest_filter else [])
    run = subprocess.run(command, capture_output=True, text=True, errors="replace", stdin=subprocess.DEVNULL)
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

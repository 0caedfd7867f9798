#!/usr/bin/env python3
"""A test program's cases as Fixture.Case names, in its own order, the environment they run in, and the runs of
cases a ctest folder registers, for the scripts that run or check a program's cases.

    gtest_listing.py <program> [NAME=value...]    prints the program's cases, listed with the settings given
                                                  laid over this environment, one a line

The cases are read from the listing gtest writes for a program (--gtest_list_tests with its JSON output), not
from the one for a human, where a printed parameter may hold any character. A program lists its cases in the
environment it is started in, as it runs them: a caller lists it in the runs' own environment, and every
setting of the caller's environment that gtest reads is taken out (a GTEST_FILTER or TESTBRIDGE_TEST_ONLY there
would narrow the listing unseen).
"""

import json
import os
import pathlib
import subprocess
import sys
import tempfile

RUNNER = "run-cases.py"
# gtest's settings that only change how its output for a human looks: a run keeps the caller's.
DISPLAY_SETTINGS = {"GTEST_COLOR", "GTEST_BRIEF", "GTEST_PRINT_TIME", "GTEST_PRINT_UTF8", "GTEST_STACK_TRACE_DEPTH"}
# Every name of the environment gtest reads besides its own GTEST_ ones: a test runner's (Bazel's) filter and
# stop at the first failure, the file of its XML report and the mark of a premature end.
OTHER_RUNNERS_PREFIX = "TESTBRIDGE_"
OTHER_RUNNERS_SETTINGS = {"XML_OUTPUT_FILE", "TEST_PREMATURE_EXIT_FILE"}


def gtest_setting(name):
    """Whether gtest reads the environment's `name` as a setting of its own."""
    return name.startswith(("GTEST_", OTHER_RUNNERS_PREFIX)) or name in OTHER_RUNNERS_SETTINGS


def program_environment(settings=(), display=False):
    """The caller's environment with `settings` ("NAME=value", as ctest's ENVIRONMENT gives them) laid over it,
    and without any setting gtest reads, but for those of its display where `display`: which cases run, how
    often, in what order and what is written besides is the caller's command's alone."""
    environment = {name: value for name, value in os.environ.items()
                   if not gtest_setting(name) or (display and name in DISPLAY_SETTINGS)}
    for setting in settings:
        name, _, value = setting.partition("=")
        environment[name] = value
    return environment


def listed_cases(program, gtest_filter=None, settings=(), cwd=None):
    with tempfile.TemporaryDirectory(prefix="r9-listing-") as folder:
        listing = os.path.join(folder, "cases.json")
        command = [program, "--gtest_list_tests", f"--gtest_output=json:{listing}"]
        if gtest_filter:
            command.append(f"--gtest_filter={gtest_filter}")
        run = subprocess.run(command, capture_output=True, text=True, errors="replace", stdin=subprocess.DEVNULL,
                             env=program_environment(settings), cwd=cwd)
        if run.returncode != 0 or not os.path.exists(listing):
            raise SystemExit(f"{program} --gtest_list_tests failed ({run.returncode}):\n{run.stdout}{run.stderr}")
        with open(listing, encoding="utf-8", errors="replace") as file:
            suites = json.load(file).get("testsuites", [])
    return [f"{suite['name']}.{case['name']}" for suite in suites for case in suite.get("testsuite", [])]


def registered_runs(folder, environment=None):
    """The runs of cases registered in a ctest folder, as ctest reads them in `environment` (this one where None):
    (test, program, its filter, environment, folder) each."""
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=folder, capture_output=True, text=True,
                           env=environment)
    if shown.returncode != 0:
        raise SystemExit(f"ctest --show-only failed in {folder}:\n{shown.stderr}")
    runs = []
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command") or []
        if len(command) != 5 or pathlib.Path(command[1]).name != RUNNER:
            continue
        properties = {item["name"]: item["value"] for item in test.get("properties", [])}
        runs.append((test["name"], command[3], command[4].removeprefix("--gtest_filter="),
                     tuple(properties.get("ENVIRONMENT", [])), properties.get("WORKING_DIRECTORY")))
    return runs


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    print("\n".join(listed_cases(sys.argv[1], settings=sys.argv[2:])))

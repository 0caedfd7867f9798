#!/usr/bin/env python3
"""The case runner and the start check, through the same machinery as every test program's cases.

    check-case-runs.py <plants program> <its runs include file> <sanitized: 0|1>

ctest reads the planted program's cases (CaseRunPlants.cpp) in a scratch folder, as a build folder's tests
include them, and runs them: each case's fate must be told by name, once, as the table below says,
whatever its neighbours did, and the ctest test of each run must end as its cases did. Then the start check
(support/check-case-selection.py) must pass there, and fail on a case left out, a case run twice and a name
the program does not list, each in a scratch folder of its own.
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SUPPORT = pathlib.Path(__file__).resolve().parent.parent / "support"
sys.path.insert(0, str(SUPPORT))
from gtest_listing import listed_cases  # noqa: E402

FATE = re.compile(r"^\[ r9 runs  \]   (\S+)  +(.+)$", re.M)
# Each planted case's fate, by the start of its name.
FATES = [
    ("CaseRunPlants.PassesFirst", r"passed"),
    ("CaseRunPlants.Aborts", r"crashed: killed by SIGABRT"),
    ("CaseRunPlants.PassesAfterAbort", r"passed"),
    ("CaseRunPlants.FailsOnItsOwn", r"failed"),
    ("CaseRunPlants.TripsAddressSanitizer", r"crashed: .* on a sanitizer's report"),
    ("CaseRunPlants.TripsUndefinedBehaviourSanitizer", r"crashed: .* on a sanitizer's report"),
    ("CaseRunPlants.Hangs", r"hung: no end after \d+ s, killed"),
    ("CaseRunPlants.PassesAfterHang", r"passed"),
    ("CaseRunPlants.Skips", r"skipped"),
    ("CaseRunPlants.PrintsWithoutANewline", r"passed"),
    ("CaseRunPlantsAlone.FailsSayingSkipped", r"failed"),
    ("Brackets/CaseRunPlantsPrinted.Passes/", r"passed"),
    ("CaseRunPlantsAfterPrinted.Passes", r"passed"),
    ("CaseRunPlantsSkippedAlone.Skips", r"skipped"),
]
# How ctest ends each test, by name.
STATUSES = {
    "r9_case_run_plants:CaseRunPlants.*": "fail",
    "CaseRunPlantsAlone.FailsSayingSkipped": "fail",
    "r9_case_run_plants:Brackets/CaseRunPlantsPrinted.*": "run",
    "CaseRunPlantsAfterPrinted.Passes": "run",
    "CaseRunPlantsSkippedAlone.Skips": "notrun",
}
# What the hang's test must show: the stacks of the case's thread and of the thread it started.
HANG_STACKS = ["CaseRunPlants_Hangs_Test::TestBody", "PlantedHangWorker"]


SCRATCH = tempfile.TemporaryDirectory(prefix="r9-case-runs-")


def scratch_with(runs_file):
    folder = pathlib.Path(tempfile.mkdtemp(dir=SCRATCH.name))
    (folder / "CTestTestfile.cmake").write_text(f"include([==[{runs_file}]==])\n")
    return folder


def fail(faults, text):
    faults.append(text)
    print("FAULT:", text)


def check_runs(program, runs_include, sanitized, faults):
    listed = listed_cases(program)
    folder = scratch_with(runs_include)
    # The whole output of each test, passed or not: the fates are read from it.
    subprocess.run(["ctest", "--parallel", "2", "--test-output-size-passed", "1000000", "--test-output-size-failed",
                    "1000000", "--output-junit", str(folder / "runs.xml")], cwd=folder,
                   timeout=3600)
    told = {}
    outputs = {}
    for case in ElementTree.parse(folder / "runs.xml").getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        outputs[case.get("name")] = output
        for name, fate in FATE.findall(output):
            told.setdefault(name, []).append(fate)
        expected = STATUSES.get(case.get("name"))
        if expected and case.get("status") != expected:
            fail(faults, f"ctest ended {case.get('name')} as {case.get('status')}, not {expected}")
    for name in STATUSES:
        if name not in outputs:
            fail(faults, f"no ctest test {name}")
    rows = [(start, fate) for start, fate in FATES if sanitized or "Sanitizer" not in start]
    for start, fate in rows:
        if not any(case.startswith(start) for case in listed):
            fail(faults, f"the program lists no case {start}")
    for case in listed:
        fates = told.get(case, [])
        expected = [fate for start, fate in rows if case.startswith(start)]
        if len(fates) != 1:
            fail(faults, f"{case} is told {len(fates)} times: {fates}")
        elif len(expected) != 1 or not re.fullmatch(expected[0], fates[0]):
            fail(faults, f"{case} is told '{fates[0]}', not '{expected}'")
    # No case starts twice: only the cases that never started run again.
    for case in listed:
        starts = sum(output.count(f"[ RUN      ] {case}\n") for output in outputs.values())
        if starts != 1:
            fail(faults, f"{case} started {starts} times")
    for name in sorted(set(told) - set(listed)):
        fail(faults, f"{name} is told but not listed")
    whole = outputs.get("r9_case_run_plants:CaseRunPlants.*", "")
    for frame in HANG_STACKS:
        if frame not in whole:
            fail(faults, f"the hang's output shows no stack with {frame}")
    return folder


def check_patterns(program, sanitized, faults):
    """The runner asked by patterns, as a program's second pass asks it: the same fates, and after a crash the
    cases that did not end run again under a short filter of their own."""
    left_out = "CaseRunPlantsAlone.*:CaseRunPlantsSkippedAlone.*:Brackets/*"
    run = subprocess.run([sys.executable, SUPPORT / "run-cases.py", "20", program, f"--gtest_filter=-{left_out}"],
                         capture_output=True, text=True, errors="replace", timeout=1800)
    print(run.stdout)
    if run.returncode != 1:
        fail(faults, f"asked by patterns, the runner ended {run.returncode}, not 1")
    told = dict(FATE.findall(run.stdout))
    asked = [case for case in listed_cases(program) if case.startswith(("CaseRunPlants.", "CaseRunPlantsAfterPrinted."))]
    if sorted(told) != sorted(asked):
        fail(faults, f"asked by patterns, the runner told {sorted(told)}")
    rows = [(start, fate) for start, fate in FATES if sanitized or "Sanitizer" not in start]
    for case in asked:
        expected = [fate for start, fate in rows if case.startswith(start)]
        if case in told and not re.fullmatch(expected[0], told[case]):
            fail(faults, f"asked by patterns, {case} is told '{told[case]}', not '{expected[0]}'")
        if run.stdout.count(f"[ RUN      ] {case}\n") != 1:
            fail(faults, f"asked by patterns, {case} did not start once")


def check_selection(folder, runs_file, faults):
    run = subprocess.run([sys.executable, SUPPORT / "check-case-selection.py", folder], capture_output=True,
                         text=True)
    print(run.stdout, run.stderr)
    if run.returncode != 0:
        fail(faults, "the start check fails on the planted program's own tests")
    text = runs_file.read_text()
    # Each way a test's selection can go wrong, made in a copy of the runs file, and what the check must say.
    wrongs = [
        ("a case left out", (":CaseRunPlants.PassesAfterHang", ""),
         "CaseRunPlants.PassesAfterHang is selected by 0 tests"),
        ("a case run twice", ("=CaseRunPlantsAfterPrinted.Passes", "=CaseRunPlantsAfterPrinted.Passes:CaseRunPlants.PassesFirst"),
         "CaseRunPlants.PassesFirst is selected by 2 tests"),
        ("a name not listed", ("=CaseRunPlantsAfterPrinted.Passes", "=CaseRunPlantsAfterPrinted.Passes:CaseRunPlants.Gone"),
         "selects CaseRunPlants.Gone, which the program does not list"),
    ]
    for what, (old, new), told in wrongs:
        if text.count(old) != 1:
            fail(faults, f"{what}: the runs file has not exactly one {old}")
            continue
        wrong = pathlib.Path(tempfile.mkdtemp(dir=SCRATCH.name)) / "runs.cmake"
        wrong.write_text(text.replace(old, new))
        run = subprocess.run([sys.executable, SUPPORT / "check-case-selection.py", scratch_with(wrong)],
                             capture_output=True, text=True)
        if run.returncode == 0 or told not in run.stdout:
            fail(faults, f"{what}: the start check ended {run.returncode} without '{told}':\n{run.stdout}{run.stderr}")


def main():
    program, runs_include = str(pathlib.Path(sys.argv[1]).resolve()), pathlib.Path(sys.argv[2]).resolve()
    sanitized = sys.argv[3] == "1"
    faults = []
    folder = check_runs(program, runs_include, sanitized, faults)
    check_patterns(program, sanitized, faults)
    values = dict(re.findall(r"set\((R9_CASES_\w+) \[==\[(.*?)\]==\]\)", runs_include.read_text()))
    suite = re.search(r"set\(R9_CASES_SUITE (\S+)\)", runs_include.read_text())[1]
    check_selection(folder, pathlib.Path(values["R9_CASES_DIR"]) / f"{suite}_case_runs.cmake", faults)
    print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

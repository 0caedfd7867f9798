#!/usr/bin/env python3
"""The case runner and the start check, through the same machinery as every test program's cases.

    check-case-runs.py <plants program> <its runs include file> <sanitized: 0|1> <screen plants program>

ctest reads the planted program's cases (CaseRunPlants.cpp) in a scratch folder, as a build folder's tests
include them, and runs them: each case's fate must be told by name, once, as the table below says,
whatever its neighbours did, and the ctest test of each run must end as its cases did. ctest is started in
an environment other than the runs' own, so that a case the program has only in the runs' is selected only
where the program is listed as it runs. The runner alone runs them again with each of several of gtest's
settings, and another runner's, in its caller's environment: the same fates, a new process only after a crash and
no file written where such a setting names one; and a case that reads a child run of itself passes as well.
ctest reads a listing made anew with each setting that would narrow it in its caller's environment as without it.
Then the start check (support/check-case-selection.py) must pass there, and fail on a case left out, a case run twice, a
name the program does not list and the case of the runs' environment left out, each in a scratch folder of
its own.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SUPPORT = pathlib.Path(__file__).resolve().parent.parent / "support"
sys.path.insert(0, str(SUPPORT))
from gtest_listing import gtest_setting, listed_cases, registered_runs  # noqa: E402

FATE = re.compile(r"^\[ r9 runs  \]   (\S+)  +(.+)$", re.M)
RERUN = "run again in a new process"
# Each planted case's fate, by the start of its name, and how often gtest's line of its start shows at a line's
# start in the outputs: never for a disabled case, twice for a case that prints its child's run of itself.
FATES = [
    ("CaseRunPlants.PassesFirst", r"passed", 1),
    ("CaseRunPlants.Aborts", r"crashed: killed by SIGABRT", 1),
    ("CaseRunPlants.PassesAfterAbort", r"passed", 1),
    ("CaseRunPlants.FailsOnItsOwn", r"failed", 1),
    ("CaseRunPlants.TripsAddressSanitizer", r"crashed: .* on a sanitizer's report", 1),
    ("CaseRunPlants.TripsUndefinedBehaviourSanitizer", r"crashed: .* on a sanitizer's report", 1),
    ("CaseRunPlants.Hangs", r"hung: no end after \d+ s, killed", 1),
    ("CaseRunPlants.PassesAfterHang", r"passed", 1),
    ("CaseRunPlants.Skips", r"skipped", 1),
    ("CaseRunPlants.PrintsWithoutANewline", r"passed", 1),
    ("CaseRunPlantsAlone.FailsSayingSkipped", r"failed", 1),
    ("Brackets/CaseRunPlantsPrinted.Passes/", r"passed", 1),
    ("CaseRunPlantsAfterPrinted.Passes", r"passed", 1),
    ("CaseRunPlantsSkippedAlone.Skips", r"skipped", 1),
    ("CaseRunPlantsSetUpCrash.NeverStarts", r"not run: the program killed by SIGABRT before it started the case", 0),
    ("CaseRunPlantsQuoting.FailsQuotingItsChild", r"failed", 2),
    ("CaseRunPlantsQuoting.AbortsAfterItsChild", r"crashed: killed by SIGABRT", 2),
    ("On/DISABLED_CaseRunPlantsOff.Case/0", r"disabled", 0),
    ("CaseRunPlantsOfRunsLocale.Passes", r"passed", 1),
    ("CaseRunPlantsForked.ForksAChildThatEnds", r"passed", 1),
    ("CaseRunPlantsForked.ForksAChildThatRunsOn", r"failed: a child it forked \(process \d+\) ran on into the program's cases",
     1),
    ("CaseRunPlantsForked.FailsInTheChildAlone", r"passed", 2),
]
# How ctest ends each test, by name.
STATUSES = {
    "r9_case_run_plants:CaseRunPlants.*": "fail",
    "CaseRunPlantsAlone.FailsSayingSkipped": "fail",
    "r9_case_run_plants:Brackets/CaseRunPlantsPrinted.*": "run",
    "CaseRunPlantsAfterPrinted.Passes": "run",
    "CaseRunPlantsSkippedAlone.Skips": "notrun",
    "CaseRunPlantsSetUpCrash.NeverStarts": "fail",
    "r9_case_run_plants:CaseRunPlantsQuoting.*": "fail",
    "On/DISABLED_CaseRunPlantsOff.Case/0": "notrun",
    "CaseRunPlantsOfRunsLocale.Passes": "run",
    "r9_case_run_plants:CaseRunPlantsForked.*": "fail",
}
# The one test whose program fails outside its cases: the crash of its suite's set-up.
FAILS_OUTSIDE = "CaseRunPlantsSetUpCrash.NeverStarts"
# What the hang's test must show: the stacks of the case's thread and of the thread it started.
HANG_STACKS = ["CaseRunPlants_Hangs_Test::TestBody", "PlantedHangWorker"]
# The caller's locale, other than the runs' (LC_ALL=C.UTF-8, support/CaseRuns.cmake).
CALLER_LOCALE = "LC_ALL=C"
OF_RUNS_LOCALE = "CaseRunPlantsOfRunsLocale.Passes"
# gtest's settings in the runner's caller's environment, each alone: those of its output for a human, which the
# runs keep, and ones that would run a disabled case, stop at a failure (also another runner's: every case after
# it told skipped), run each case twice or write files of their own, which they leave out.
CALLER_SETTINGS = [("GTEST_COLOR", "yes"), ("GTEST_BRIEF", "1"), ("GTEST_PRINT_TIME", "0"),
                   ("GTEST_ALSO_RUN_DISABLED_TESTS", "1"), ("GTEST_FAIL_FAST", "1"), ("GTEST_REPEAT", "2"),
                   ("TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "1")]
# Settings that name a file gtest would write: the runs write none there.
CALLER_FILES = ["XML_OUTPUT_FILE"]
# Settings of the caller's environment that narrow a program's listing: ctest's reading of the runs and the start
# check read it as the runs have it, whatever their caller set.
LISTING_SETTINGS = [("GTEST_FILTER", "CaseRunPlants.PassesFirst"), ("TESTBRIDGE_TEST_ONLY", "CaseRunPlants.PassesFirst")]
# The case that reads a child run of itself (CaseRunScreenPlants.cpp).
SCREEN_CASE = "CaseRunScreenPlants.PassesOnAScreenOfItsOwn"


def caller_environment(**settings):
    """This one with the caller's locale and `settings`, and none of gtest's settings of its own caller."""
    name, _, value = CALLER_LOCALE.partition("=")
    own = {key: text for key, text in os.environ.items() if not gtest_setting(key)}
    return dict(own, **{name: value}, **settings)


def expected_fate(case, sanitized):
    rows = [row for row in FATES if (sanitized or "Sanitizer" not in row[0]) and case.startswith(row[0])]
    return rows[0] if len(rows) == 1 else None


SCRATCH = tempfile.TemporaryDirectory(prefix="r9-case-runs-")


def scratch_with(runs_file):
    folder = pathlib.Path(tempfile.mkdtemp(dir=SCRATCH.name))
    (folder / "CTestTestfile.cmake").write_text(f"include([==[{runs_file}]==])\n")
    return folder


def fail(faults, text):
    faults.append(text)
    print("FAULT:", text)


def check_runs(program, runs_include, sanitized, faults):
    folder = scratch_with(runs_include)
    # The whole output of each test, passed or not: the fates are read from it.
    subprocess.run(["ctest", "--parallel", "2", "--test-output-size-passed", "1000000", "--test-output-size-failed",
                    "1000000", "--output-junit", str(folder / "runs.xml")], cwd=folder, env=caller_environment(),
                   timeout=3600)
    _, _, _, environment, cwd = registered_runs(folder)[0]
    listed = listed_cases(program, settings=environment, cwd=cwd)
    if OF_RUNS_LOCALE in listed_cases(program, settings=[CALLER_LOCALE]):
        fail(faults, f"the program lists {OF_RUNS_LOCALE} in the caller's environment as well")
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
        if ("outside its cases" in output) != (case.get("name") == FAILS_OUTSIDE):
            fail(faults, f"{case.get('name')} blames the program outside its cases, or does not where it should")
    for name in STATUSES:
        if name not in outputs:
            fail(faults, f"no ctest test {name}")
    for start, _, _ in FATES:
        if (sanitized or "Sanitizer" not in start) and not any(case.startswith(start) for case in listed):
            fail(faults, f"the program lists no case {start}")
    whole = "".join(outputs.values())
    for case in listed:
        fates = told.get(case, [])
        expected = expected_fate(case, sanitized)
        if len(fates) != 1:
            fail(faults, f"{case} is told {len(fates)} times: {fates}")
        elif not expected or not re.fullmatch(expected[1], fates[0]):
            fail(faults, f"{case} is told '{fates[0]}', not '{expected and expected[1]}'")
        # Only the cases that never started run again.
        starts = len(re.findall(rf"^\[ RUN      \] {re.escape(case)}$", whole, re.M))
        if expected and starts != expected[2]:
            fail(faults, f"{case} started {starts} times, not {expected[2]}")
    for name in sorted(set(told) - set(listed)):
        fail(faults, f"{name} is told but not listed")
    for frame in HANG_STACKS:
        if frame not in outputs.get("r9_case_run_plants:CaseRunPlants.*", ""):
            fail(faults, f"the hang's output shows no stack with {frame}")
    return folder, listed


def run_runner(program, gtest_filter, environment):
    run = subprocess.run([sys.executable, SUPPORT / "run-cases.py", "20", program, f"--gtest_filter={gtest_filter}"],
                         capture_output=True, text=True, errors="replace", timeout=1800, env=environment)
    print(run.stdout)
    return run


def check_patterns(program, sanitized, faults):
    """The runner asked by patterns, as a program's second pass asks it: the same fates, and after a crash the
    cases that did not end run again under a short filter of their own."""
    left_out = ("CaseRunPlantsAlone.*:CaseRunPlantsSkippedAlone.*:Brackets/*:CaseRunPlantsQuoting.*:On/*:"
                "CaseRunPlantsOfRunsLocale.*:CaseRunPlantsSetUpCrash.*:CaseRunPlantsForked.*")
    run = run_runner(program, f"-{left_out}", caller_environment())
    if run.returncode != 1:
        fail(faults, f"asked by patterns, the runner ended {run.returncode}, not 1")
    told = dict(FATE.findall(run.stdout))
    asked = [case for case in listed_cases(program) if case.startswith(("CaseRunPlants.", "CaseRunPlantsAfterPrinted."))]
    if sorted(told) != sorted(asked):
        fail(faults, f"asked by patterns, the runner told {sorted(told)}")
    for case in asked:
        expected = expected_fate(case, sanitized)
        if case in told and not re.fullmatch(expected[1], told[case]):
            fail(faults, f"asked by patterns, {case} is told '{told[case]}', not '{expected[1]}'")
        if run.stdout.count(f"[ RUN      ] {case}\n") != 1:
            fail(faults, f"asked by patterns, {case} did not start once")


def check_caller_settings(program, screen_program, listed, sanitized, faults):
    """The runner asked by names, with each of gtest's settings in its caller's environment and the runs' own
    locale: every case told by its own fate, and a new process only after each crash. The hang, the set-up's
    crash and the forks are left out: they tell nothing of gtest's output here, the hang costs its bound, and a
    child that runs on would run every case gtest orders after it (the parameterised ones last) once more."""
    asked = [case for case in listed if expected_fate(case, sanitized) and
             not case.startswith(("CaseRunPlants.Hangs", "CaseRunPlantsSetUpCrash.", "CaseRunPlantsForked."))]
    crashes = sum(expected_fate(case, sanitized)[1].startswith("crashed") for case in asked)
    files = [(name, os.path.join(SCRATCH.name, f"{name}.named")) for name in CALLER_FILES]
    for name, value in CALLER_SETTINGS + files:
        run = run_runner(program, ":".join(asked), dict(caller_environment(**{name: value}), LC_ALL="C.UTF-8"))
        told = dict(FATE.findall(run.stdout))
        if run.returncode != 1:
            fail(faults, f"with {name}={value}, the runner ended {run.returncode}, not 1")
        for case in asked:
            fate = told.get(case)
            if fate is None or not re.fullmatch(expected_fate(case, sanitized)[1], fate):
                fail(faults, f"with {name}={value}, {case} is told '{fate}'")
            # No case starts more often than it should: the display may hide a start, never add one.
            starts = len(re.findall(rf"^\[ RUN      \] {re.escape(case)}$", run.stdout, re.M))
            if starts > expected_fate(case, sanitized)[2]:
                fail(faults, f"with {name}={value}, {case} started {starts} times")
        reruns = run.stdout.count(RERUN)
        if reruns != crashes:
            fail(faults, f"with {name}={value}, the runner started a new process {reruns} times, not {crashes}")
        if "outside its cases" in run.stdout:
            fail(faults, f"with {name}={value}, the runner blames the program outside its cases")
        if name in CALLER_FILES and os.path.exists(value):
            fail(faults, f"with {name}={value}, the runs wrote that file")
        screen = run_runner(screen_program, SCREEN_CASE, dict(caller_environment(**{name: value}), LC_ALL="C.UTF-8"))
        if screen.returncode != 0 or dict(FATE.findall(screen.stdout)).get(SCREEN_CASE) != "passed":
            fail(faults, f"with {name}={value}, {SCREEN_CASE} did not pass")


def selected_cases(folder, environment):
    """The cases the runs of a ctest folder select by name, as ctest reads them in `environment`."""
    return sorted(case for _, _, asked, _, _ in registered_runs(folder, environment)
                  if not any(c in asked for c in "*?-") for case in asked.split(":"))


def check_caller_listing(folder, runs_include, faults):
    """With each setting that narrows a listing in the caller's environment, ctest reads the runs of a listing made
    anew (in a folder of its own) as without it, and the start check passes."""
    whole = selected_cases(folder, caller_environment())
    for name, value in LISTING_SETTINGS:
        environment = caller_environment(**{name: value})
        fresh = pathlib.Path(tempfile.mkdtemp(dir=SCRATCH.name))
        include = fresh / "runs_include.cmake"
        include.write_text(re.sub(r"set\(R9_CASES_DIR \[==\[.*?\]==\]\)", lambda _: f"set(R9_CASES_DIR [==[{fresh}]==])",
                                  runs_include.read_text()))
        selected = selected_cases(scratch_with(include), environment)
        if selected != whole:
            fail(faults, f"with {name}={value}, ctest reads runs of {len(selected)} cases, not {len(whole)}")
        run = subprocess.run([sys.executable, SUPPORT / "check-case-selection.py", folder], capture_output=True,
                             text=True, env=environment)
        if run.returncode != 0:
            fail(faults, f"with {name}={value}, the start check fails:\n{run.stdout}{run.stderr}")


def check_selection(folder, runs_file, faults):
    run = subprocess.run([sys.executable, SUPPORT / "check-case-selection.py", folder], capture_output=True,
                         text=True, env=caller_environment())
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
        # A pattern is a second pass's, which selects no case.
        ("the case of the runs' environment left out", (f"--gtest_filter={OF_RUNS_LOCALE}]", "--gtest_filter=*]"),
         f"{OF_RUNS_LOCALE} is selected by 0 tests"),
    ]
    for what, (old, new), told in wrongs:
        if text.count(old) != 1:
            fail(faults, f"{what}: the runs file has not exactly one {old}")
            continue
        wrong = pathlib.Path(tempfile.mkdtemp(dir=SCRATCH.name)) / "runs.cmake"
        wrong.write_text(text.replace(old, new))
        run = subprocess.run([sys.executable, SUPPORT / "check-case-selection.py", scratch_with(wrong)],
                             capture_output=True, text=True, env=caller_environment())
        if run.returncode == 0 or told not in run.stdout:
            fail(faults, f"{what}: the start check ended {run.returncode} without '{told}':\n{run.stdout}{run.stderr}")


def main():
    program, runs_include = str(pathlib.Path(sys.argv[1]).resolve()), pathlib.Path(sys.argv[2]).resolve()
    sanitized = sys.argv[3] == "1"
    faults = []
    folder, listed = check_runs(program, runs_include, sanitized, faults)
    check_patterns(program, sanitized, faults)
    check_caller_settings(program, str(pathlib.Path(sys.argv[4]).resolve()), listed, sanitized, faults)
    check_caller_listing(folder, runs_include, faults)
    values = dict(re.findall(r"set\((R9_CASES_\w+) \[==\[(.*?)\]==\]\)", runs_include.read_text()))
    suite = re.search(r"set\(R9_CASES_SUITE (\S+)\)", runs_include.read_text())[1]
    check_selection(folder, pathlib.Path(values["R9_CASES_DIR"]) / f"{suite}_case_runs.cmake", faults)
    print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

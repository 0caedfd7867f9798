#!/usr/bin/env python3
"""Runs some cases of a test program in one process and tells each case's fate by name.

    run-cases.py <bound s> <program> --gtest_filter=<Fixture.Case>:<Fixture.Case>...
    run-cases.py <bound s> <program> --gtest_filter=<gtest's patterns>   (the cases the program lists for them)

A run of several cases in one process saves a start per case, but a case that crashes (a signal, a
sanitizer's report) ends the process with the cases after it unrun, and a case that hangs holds them
for ever. So: a case that ends the process is told as crashed, and the cases of the run that never
ended run again in a new process, each told by its own result; a case (or the program outside its
cases) that makes no progress for <bound> seconds is told as hung, with every thread's stack (gdb), and
is killed. The program's output passes through as it comes; a table of every case's fate ends it. A case that forks a
child which, instead of ending, runs on in the program (into the cases after it) has failed, whatever the two
processes tell of their cases: the child's lines, which carry its own process number, tell only that.

Each case's start and end are read from the file of events the tests' main writes for the runner
(tests/support/CaseEvents.h), line by line as they happen, never from gtest's output for a human: a
case's own output may quote another run's lines, and the caller's display settings change them. The
program lists and runs its cases in the runner's own environment (ctest's for the test), without any setting
of the caller's that gtest reads (its own, another runner's TESTBRIDGE_ ones, the file of a report) but for those
of the display (gtest_listing.py).

Exit status: 1 when a case, or the program outside its cases, did not pass, skip or stay disabled; else 77
when no case passed, each skipped or disabled (ctest's SKIP_RETURN_CODE); else 0.
"""

import itertools
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from gtest_listing import listed_cases, program_environment

# The events' file's lines (CaseEvents.h): what a case's end tells of it.
ENDS = {"passed", "failed", "skipped"}
SANITIZERS = re.compile(r"ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error: |UndefinedBehaviorSanitizer")
# How long gdb may take to print the stacks of a hung program, and how long the output of a program that
# has ended may still come from what it left running.
STACKS_BOUND = 120
DRAIN_BOUND = 10


def say(text):
    print(f"[ r9 runs  ] {text}", flush=True)


def stacks(pid):
    """Prints every thread's stack of a running process."""
    gdb = shutil.which("gdb")
    if not gdb:
        say("gdb is not installed: no stacks (scripts/install-deps installs it)")
        return
    try:
        run = subprocess.run([gdb, "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                              "-ex", "thread apply all bt"],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                             timeout=STACKS_BOUND)
        print(run.stdout, run.stderr, sep="\n", flush=True)
    except subprocess.TimeoutExpired:
        say(f"gdb printed no stacks within {STACKS_BOUND} s")


def how_ended(code):
    if code < 0:
        try:
            return f"killed by {signal.Signals(-code).name}"
        except ValueError:
            return f"killed by signal {-code}"
    return f"ended with status {code}"


class Run:
    """One process of the program over the cases that have no fate yet."""

    def __init__(self, program, gtest_filter, bound, fates, events):
        self.fates = fates
        self.current = None
        self.sanitizer = False
        self.hung = False
        self.listened = False
        self.progress = time.monotonic()
        self.bound = bound
        self.events_path = events
        self.events_file = None
        self.events_partial = b""
        # The children a case forked that ran on in the program: the case that forked each, by number.
        self.forks = {}
        self.process = subprocess.Popen([program, "--gtest_filter=" + gtest_filter],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, start_new_session=True,
                                        env=dict(program_environment(display=True), R9_CASE_EVENTS=events))
        self.lines = queue.Queue()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in iter(self.process.stdout.readline, b""):
            self.lines.put(line)
        self.lines.put(None)

    def events(self):
        """Takes the events' whole lines written since the last look."""
        if not self.events_file:
            try:
                self.events_file = open(self.events_path, "rb")
            except FileNotFoundError:
                return
        written = self.events_file.read()
        *lines, self.events_partial = (self.events_partial + written).split(b"\n")
        for line in lines:
            pid, _, event = line.decode(errors="replace").partition(" ")
            kind, _, case = event.partition(" ")
            if pid == str(self.process.pid):
                self.event(kind, case)
            else:
                self.forked_event(pid, kind, case)

    def forked_event(self, pid, kind, case):
        """A line of a child that a case forked and that runs on in the program: its first line is its end of the
        case that forked it (a start, where it was forked outside any case). What the child tells of the cases
        after it is not the program's."""
        if pid in self.forks:
            return
        self.forks[pid] = case if kind in ENDS else None
        where = f"case {case}" if kind in ENDS else "program, outside any case,"
        say(f"a child the {where} forked (process {pid}) runs on into the program's cases")

    def event(self, kind, case):
        if kind == "program":
            self.listened = True
        elif kind == "disabled":
            self.fates.setdefault(case, "disabled")
        elif kind == "start":
            self.current = case
            self.sanitizer = False
            self.progress = time.monotonic()
        elif kind in ENDS:
            self.fates[case] = kind
            self.current = None
            self.progress = time.monotonic()

    def take(self, raw):
        sys.stdout.buffer.write(raw)
        sys.stdout.flush()
        # A report belongs to the case that has started by the time it is printed.
        self.events()
        if SANITIZERS.search(raw.decode(errors="replace")):
            self.sanitizer = True

    def hang(self):
        where = f"case {self.current}" if self.current else "program, outside any case,"
        say(f"the {where} made no progress for {self.bound:g} s: every thread's stack, then it is killed")
        stacks(self.process.pid)
        self.hung = True
        self.kill()

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def finish(self):
        """Reads the output and the events to the program's end, or to its hang; returns its exit code."""
        ended = None
        while True:
            try:
                raw = self.lines.get(timeout=1)
            except queue.Empty:
                raw = b""
            if raw is None:
                break
            if raw:
                self.take(raw)
            self.events()
            if self.exited():
                ended = ended or time.monotonic()
                if time.monotonic() - ended > DRAIN_BOUND:
                    break
            elif time.monotonic() - self.progress > self.bound:
                self.hang()
        # What the program left running in its group would outlive the test. The group is killed before the
        # program's end is taken, while its number cannot yet be another process's.
        self.exited(wait=True)
        self.kill()
        self.events()
        if self.events_file:
            self.events_file.close()
        return self.process.wait()

    def exited(self, wait=False):
        """Whether the program has ended, leaving its end to be taken (its number stays its own till then)."""
        flags = os.WEXITED | os.WNOWAIT | (0 if wait else os.WNOHANG)
        return os.waitid(os.P_PID, self.process.pid, flags) is not None


def run_filter(asked, cases, waiting):
    """The filter of a run of the cases `waiting`: the one asked at first, then their names; where the names
    were asked by patterns, a fixture whose every case waits by its pattern, and the cases left out as asked,
    so that the filter stays short whatever the program's size."""
    if waiting == cases:
        return asked
    positive, _, negative = asked.partition("-")
    if not any(c in asked for c in "*?-") or positive not in ("", "*"):
        return ":".join(waiting)
    fixtures = {}
    for case in cases:
        fixtures.setdefault(case.rsplit(".", 1)[0], []).append(case)
    waiting = set(waiting)
    parts = []
    for fixture, own in fixtures.items():
        left = [case for case in own if case in waiting]
        parts += [f"{fixture}.*"] if left == own else left
    return ":".join(parts) + (f"-{negative}" if negative else "")


def main():
    if len(sys.argv) != 4 or not sys.argv[3].startswith("--gtest_filter="):
        sys.exit(__doc__)
    bound = float(sys.argv[1])
    program = sys.argv[2]
    asked = sys.argv[3][len("--gtest_filter="):]
    cases = asked.split(":")
    if any(c in asked for c in "*?-"):
        cases = listed_cases(program, asked)
    elif len(set(cases)) != len(cases):
        sys.exit("a case is named twice")
    if not cases:
        sys.exit(f"{program} lists no case for {asked}")
    fates = {}
    failed_outside = []
    with tempfile.TemporaryDirectory(prefix="r9-case-events-") as folder:
        for number in itertools.count(1):
            waiting = [case for case in cases if case not in fates]
            run = Run(program, run_filter(asked, cases, waiting), bound, fates, os.path.join(folder, f"{number}"))
            code = run.finish()
            ended = how_ended(code)
            if run.current:
                cause = f"hung: no end after {bound:g} s, killed" if run.hung else \
                    f"crashed: {ended}" + (" on a sanitizer's report" if run.sanitizer else "")
                fates[run.current] = cause
            elif run.hung:
                failed_outside.append("the program hung outside its cases and was killed")
            elif not run.listened and code == 0:
                failed_outside.append("the program told no case's start or end: is it built on the tests' main "
                                      "(tests/support/TestMain.cpp)?")
            elif code != 0 and not any(fates.get(case) == "failed" for case in waiting):
                failed_outside.append(f"the program {ended} outside its cases")
            for pid, case in run.forks.items():
                if case:
                    fates[case] = f"failed: a child it forked (process {pid}) ran on into the program's cases"
                else:
                    failed_outside.append(f"a child forked outside the cases (process {pid}) ran on into them")
            left = [case for case in cases if case not in fates]
            if len(left) == len(waiting):
                for case in left:
                    fates[case] = f"not run: the program {ended} before it started the case"
                break
            if not left:
                break
            say(f"{len(left)} case(s) of this run did not end; they run again in a new process: " + " ".join(left))
    width = max(len(case) for case in cases)
    say("each case's fate:")
    for case in cases:
        say(f"  {case:<{width}}  {fates[case]}")
    for line in failed_outside:
        say(line)
    if failed_outside or any(fates[case] not in ("passed", "skipped", "disabled") for case in cases):
        return 1
    if all(fates[case] in ("skipped", "disabled") for case in cases):
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())

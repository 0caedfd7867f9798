#!/usr/bin/env python3
"""The case selection of the batch scripts (batch_program.run_cases): the parts of a script, "--part=k/n" for k
from 1 to n, run each of its cases exactly once between them, for any number of cases and parts; a case name the
script does not have and a part outside 1..n end the script failed, never as passed with nothing run."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# A script of `count` cases that print their names, run with the given arguments.
SCRIPT = """
import sys
sys.path.insert(0, {here!r})
import batch_program
def case(name):
    def run(folder):
        print("ran", name)
    run.__name__ = name
    return run
batch_program.run_cases([case(f"case{{i}}") for i in range({count})], sys.argv[1:])
"""


def run(count, *arguments):
    done = subprocess.run([sys.executable, "-c", SCRIPT.format(here=HERE, count=count), *arguments],
                          capture_output=True, text=True)
    ran = [line.split()[1] for line in done.stdout.splitlines() if line.startswith("ran ")]
    return done.returncode, ran, done.stdout + done.stderr


faults = []
for count in range(0, 8):
    for parts in range(1, 5):
        ran = []
        for k in range(1, parts + 1):
            status, names, output = run(count, f"--part={k}/{parts}")
            if status != 0:
                faults.append(f"{count} cases, part {k}/{parts} ended {status}: {output}")
            ran += names
        if sorted(ran) != sorted(f"case{i}" for i in range(count)):
            faults.append(f"{count} cases in {parts} parts ran {sorted(ran)}")
for arguments in (["nosuch"], ["case1", "nosuch"], ["--part=0/3"], ["--part=4/3"]):
    status, names, output = run(3, *arguments)
    if status == 0 or names:
        faults.append(f"{arguments} ended {status} having run {names}: {output}")
status, names, output = run(3, "case2", "case0")
if status != 0 or sorted(names) != ["case0", "case2"]:
    faults.append(f"two named cases ended {status} having run {names}")
for fault in faults:
    print("FAULT:", fault)
print(f"{len(faults)} faults")
sys.exit(1 if faults else 0)

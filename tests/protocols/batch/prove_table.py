#!/usr/bin/env python3
"""Whether the recovery table proves itself: each rule of the recovery is taken out of the program, one at a time,
in a scratch build, and the table's rows of that rule's cell must fail there. Run by hand, not in CI.

Each rule is a small patch beside this script (prove_table/<rule>.diff) that takes just that rule out of the code
as this branch has it. For each: a scratch git worktree of the repository's HEAD gets the patch, the program is
built (release flavour), and recovery_table.py runs a sample of the rows of the rule's cell against it. The report
gives per rule the rows run and the rows failed; a rule whose rows all pass is one the table lets through. With
--as-is the unpatched program runs each cell first: its rows must pass (a row failing there is a fault of today's
code, not a proof).

usage: prove_table.py [--rules rule,...] [--sample N] [--jobs N] [--as-is] [--with-failing] [--keep]"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PATCHES = os.path.join(HERE, "prove_table")

# Each rule: its patch, what it keeps, and its cell of the table (recovery_table.py's --changes, --actions and
# --orders, separated by ';', none: every one; --written-back: only the cuts whose bytes the start takes back from
# the list or contents page).
RULES = [
    ("moved-append-search", "an append's bytes are looked for where an earlier play-back moved them",
     {"--actions": "its own cut, pages written;its first entry cut, listed", "--orders": "a first;b first",
      "--written-back": None}),
    ("play-back-under-lock", "the start plays a journal back under the folder's lock",
     {"--orders": "a's left for later;b enters as a's start writes back", "--written-back": None}),
    ("no-write-while-journal-waits", "nothing writes into a folder whose journal waits for later",
     {"--orders": "a's left for later", "--written-back": None}),
    ("own-bytes-only", "a roll-back takes out only its own bytes, never what another program appended since",
     {"--actions": "entries;filing", "--orders": "a first;b first", "--written-back": None}),
    ("field-of-another-stays", "a field another program wrote over since stays as it is",
     {"--changes": "start's filing beside b's open protocol, no locks"}),
    ("unlocked-play-back", "where the file system gives no locks, a start plays journals back and clears temporaries "
     "unlocked", {"--changes": "start's filing beside b's open protocol, no locks"}),
    ("frameset-stays-while-led-to", "a page a cut change made stays while a later writer's page leads from it",
     {"--changes": "first entry, empty folder", "--actions": "entries;filing", "--orders": "a first;b first",
      "--written-back": None}),
    ("own-fields-only", "a filing fills only the fields of its own protocol's entries",
     {"--changes": "first entry;entry;start's filing", "--actions": "filing", "--orders": "a first;b first"}),
    ("journal-synced-first", "a journal is synced before the first change it notes",
     {"--changes": "first entry;entry;filing in place", "--actions": "nothing", "--orders": "a first"}),
    ("folders-recorded", "the start plays back the journals of every folder the program folder records",
     {"--orders": "a's start for another folder first"}),
    ("field-found-by-lead", "a field is put back where its lead bytes stand, never past the page's end",
     {"--changes": "first entry;entry", "--actions": "its filing cut between its fields",
      "--orders": "a first;b first;both at once", "--written-back": None}),
    ("anchor-free-in-every-page", "an entry's anchor is free only where no page and no waiting journal names it",
     {"--changes": "first entry, b entering in its second", "--actions": "entries;filing", "--orders": "a first;b first",
      "--written-back": None}),
    ("start-files-unheld-only", "a start files only the protocols no running program holds open",
     {"--orders": "a's start while b holds its protocol open"}),
    ("closing-lines-found-moved", "a filing's closing lines are taken back where an earlier play-back moved them",
     {"--changes": "first entry;entry", "--actions": "its filing cut once its table is closed",
      "--orders": "a first;b first", "--written-back": None}),
]

# The cells that fail on the code as it is, left out until that is mended (kinds of change or actions of b, separated
# by ';'): none.
FAILING_AS_IS = ""

SUMMARY = re.compile(r"^(\d+) rows run of the (\d+) of the table, [0-9.]+ min; (\d+) with a violation, (\d+) not reached")


def run(command, cwd, **keywords):
    return subprocess.run(command, cwd=cwd, check=True, **keywords)


def scratch_tree(repository, folder):
    """A worktree of the repository's HEAD at `folder`, as HEAD has it."""
    head = subprocess.run(["git", "rev-parse", "HEAD"], cwd=repository, capture_output=True, text=True,
                          check=True).stdout.strip()
    if not os.path.isdir(folder):
        run(["git", "worktree", "add", "--detach", folder, head], repository, stdout=subprocess.DEVNULL)
    run(["git", "checkout", "--detach", "--quiet", head], folder)
    run(["git", "checkout", "--quiet", "--", "."], folder)


def build(tree):
    """The program of the tree, release flavour; its path."""
    folder = os.path.join(tree, "build", "release")
    env = dict(os.environ, CCACHE_BASEDIR=os.path.dirname(os.path.dirname(tree)))
    if not os.path.exists(os.path.join(folder, "build.ninja")):
        run(["cmake", "-S", tree, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"], tree, env=env,
            stdout=subprocess.DEVNULL)
    run(["cmake", "--build", folder, "--parallel", "3", "--target", "r9"], tree, env=env, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "r9")


def table(program, fixtures, cell, sample, jobs, log, failing):
    """The table's rows of the cell against the program: (rows run, rows failed, rows that did not reach their state)."""
    command = [sys.executable, os.path.join(HERE, "recovery_table.py"), program, fixtures, "--sample", str(sample),
               "--jobs", str(jobs)] + ([] if failing or not FAILING_AS_IS else ["--without", FAILING_AS_IS])
    for option, value in cell.items():
        command += [option] + ([value] if value is not None else [])
    with open(log, "w") as out:
        subprocess.run(command, stdout=out, stderr=subprocess.STDOUT)
    with open(log) as f:
        for line in f:
            found = SUMMARY.match(line)
            if found:
                return int(found.group(1)), int(found.group(3)), int(found.group(4))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rules", help="only these rules, by name, comma-separated")
    parser.add_argument("--sample", type=int, default=24, help="rows of each rule's cell")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--as-is", action="store_true", help="run each cell on the unpatched program first")
    parser.add_argument("--keep", action="store_true", help="keep the scratch worktree")
    parser.add_argument("--with-failing", action="store_true",
                        help="run the cells that fail on the code as it is too (once it is mended)")
    arguments = parser.parse_args()
    repository = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=HERE, capture_output=True, text=True,
                                check=True).stdout.strip()
    fixtures = os.path.join(repository, "tests", "fixtures")
    tree = os.path.join(repository, "build", "prove-scratch")
    logs = os.path.join(repository, "build", "prove-logs")
    os.makedirs(logs, exist_ok=True)
    wanted = set(arguments.rules.split(",")) if arguments.rules else None
    rules = [rule for rule in RULES if not wanted or rule[0] in wanted]
    lines = ["| rule put back | rows run | rows failed |" + (" rows failed as is |" if arguments.as_is else ""),
             "|---|---|---|" + ("---|" if arguments.as_is else "")]
    proven = True
    try:
        scratch_tree(repository, tree)
        as_is = build(tree) if arguments.as_is else None
        if as_is:
            shutil.copy(as_is, os.path.join(logs, "r9-as-is"))
            as_is = os.path.join(logs, "r9-as-is")
        for name, what, cell in rules:
            started = time.monotonic()
            run(["git", "checkout", "--quiet", "--", "."], tree)
            applied = subprocess.run(["git", "apply", os.path.join(PATCHES, name + ".diff")], cwd=tree)
            if applied.returncode != 0:
                lines.append(f"| {name}: {what} | the patch no longer applies | |")
                proven = False
                continue
            program = build(tree)
            found = table(program, fixtures, cell, arguments.sample, arguments.jobs, os.path.join(logs, name + ".txt"),
                          arguments.with_failing)
            before = table(as_is, fixtures, cell, arguments.sample, arguments.jobs,
                           os.path.join(logs, name + ".as-is.txt"), arguments.with_failing) if as_is else None
            if not found:
                lines.append(f"| {name}: {what} | the table did not run (build/prove-logs/{name}.txt) | |")
                proven = False
                continue
            rows, failed, diverged = found
            proven = proven and failed > 0
            lines.append(f"| {name}: {what} | {rows} | {failed}" + (f" ({diverged} not reached)" if diverged
                                                                      else "") + " |" +
                         (f" {before[1] if before else '?'} |" if as_is else ""))
            print(f"{name}: {rows} rows, {failed} failed ({(time.monotonic() - started) / 60:.1f} min)", flush=True)
    finally:
        run(["git", "checkout", "--quiet", "--", "."], tree)
        if not arguments.keep:
            subprocess.run(["git", "worktree", "remove", "--force", tree], cwd=repository)
    print("\n".join(lines))
    print("every rule put back fails rows of its cell" if proven else "some rule put back fails no row of its cell")
    return 0 if proven else 1


if __name__ == "__main__":
    sys.exit(main())

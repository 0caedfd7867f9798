#!/usr/bin/env python3
"""Whether the tests of the recovery prove themselves: each rule of the recovery is taken out of the program, one at a
time, in a scratch build, and the rows of that rule's cell must fail there. Run by hand, not in CI.

Each rule is a small patch beside this script (prove_table/<rule>.diff) that takes just that rule out of the code
as this branch has it. For each: a scratch git worktree of the repository's HEAD gets the patch, the program is
built (release flavour), and the rule's cell runs against it: a sample of the rows of recovery_table.py, or the cases
of hostile_start.py, after_a_cut.py, shared_folder_cuts.py or lock_cases.py (through batch_runs.py) that the cell
names, each case a row.
The report gives per rule the rows run and the rows failed; a rule whose rows all pass is one the tests let through.
With --as-is the unpatched program runs every chosen rule's cell first: its rows must pass (a row failing there is a
fault of today's code, not a proof); --as-is-only runs just that.

usage: prove_table.py [--rules rule,...] [--sample N] [--jobs N] [--build-jobs N] [--as-is] [--as-is-only]
                      [--with-failing] [--keep] [--tree folder]"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from scratch_tree import run, scratch_tree  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PATCHES = os.path.join(HERE, "prove_table")

# Each rule: its patch, what it keeps, and its cell: of the table, a dict of recovery_table.py's options (--changes,
# --actions and --orders, separated by ';', none: every one; --written-back: only the cuts whose bytes the start takes
# back from the list or contents page); of another script, a Cases of the script and the cases it runs (None: every
# one); or a list of such parts, whose rows add up.
Cases = collections.namedtuple("Cases", "script cases")
HOSTILE_START = "hostile_start.py"
AFTER_A_CUT = "after_a_cut.py"
SHARED_FOLDER_CUTS = "shared_folder_cuts.py"
# lock_cases.py's cases run through batch_runs.py, which builds them the fault shim.
LOCK_CASES = "batch_runs.py"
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
    ("folders-journal-in-program-folder-only", "a journal that names folders is played back only from the program "
     "folder", Cases(HOSTILE_START, ["work", "unsaved", "results", "last-used"])),
    ("refused-journal-told", "a journal left alone is told", Cases(HOSTILE_START, None)),
    ("damaged-journal-refused", "a journal that fails its check is left alone, never obeyed",
     Cases(HOSTILE_START, None)),
    ("other-users-journal-refused", "another user's journal is left alone, never obeyed", Cases(HOSTILE_START, None)),
    ("journal-no-link-or-pipe", "a link, a pipe or a folder under a journal's name is never opened through",
     Cases(HOSTILE_START, None)),
    ("something-under-the-lock-name-refuses", "what stands under the lock's name and is no lock file refuses the "
     "step as a busy lock does, never written unlocked",
     [Cases(LOCK_CASES, ["things_under_the_lock_file"]),
      Cases(AFTER_A_CUT, ["journal_left_behind_a_folder_at_the_lock"])]),
    ("no-kept-copy-of-a-shared-page", "a filing away appends to the pages the target holds, never keeping a second "
     "name of a page another program may open", Cases(AFTER_A_CUT, ["filing_away_beside_another"])),
    ("later-entries-whole-or-refused", "a protocol the start could not file takes no entry of the run until it is "
     "filed: the run's next entries are whole or refused", Cases(AFTER_A_CUT, ["start_that_cannot_file"])),
    ("start-leaves-protocols-of-waiting-journals", "a start files no protocol whose cut entry's journal still waits "
     "in the folder, held by another start that plays it",
     [Cases(SHARED_FOLDER_CUTS, ["journal_held_by_another_start"]),
      Cases(AFTER_A_CUT, ["left_open_while_another_start_plays_back"])]),
    ("data-page-names-claimed", "a new protocol's data and settings pages take names no page of the folder holds",
     {"--changes": "first entry, b entering in its second", "--actions": "entries;filing"}),
    ("journals-newest-first", "a start plays a folder's journals newest first: the change that made a page leading "
     "to others (a frameset) goes last",
     [{"--changes": "first entry, empty folder", "--actions": "its first entry cut, pages written",
       "--orders": "a first;b first", "--written-back": None},
      Cases(SHARED_FOLDER_CUTS, ["two_cut_first_entries_in_an_empty_folder"])]),
    # Of a real holder, the running entry or filing's rows fail without it; the real held start's case passes: that
    # start read the journal before it waits for the folder's lock, and plays the same notes again after the other
    # start's play-back, which finds nothing of its change left (each note finds its bytes by what they are).
    ("held-journal-left-to-its-holder", "a start leaves a journal another process holds to it: the entry or filing "
     "that writes it, or another start that plays it",
     [Cases(AFTER_A_CUT, ["start_beside_a_running_change", "left_open_while_another_start_plays_back"]),
      Cases(SHARED_FOLDER_CUTS, ["journal_held_by_another_start"])]),
    ("record-held-before-the-lock", "an entry or filing in place holds its program folder's record of the folder "
     "before the folder's lock", Cases(LOCK_CASES, ["record_held_by_another_start"])),
]

# No rule of its own, as no state makes it matter: that a cut filing's closing lines are taken back where an earlier
# play-back moved them. The filing's play-back opens its protocol's comment fields again by their own notes either way,
# and the protocol is filed again by a filing that closes the table only where the page does not end closed already:
# with nothing written after the lines before the play-back, the pages after that filing are the same byte for byte,
# kept lines or not. Where a running program holds a protocol open there, that filing closes nothing, and the lines
# kept close the table as that filing would without the holder, a layout the program writes itself (the holder's next
# entry opens a table of its own after it). Only a running program's entry can have written after the lines (a start
# plays the folder's journals before it writes there), and it wrote as after a closed table: a new protocol's heading
# closes the table itself, an entry joining its protocol opens a table of its own; the lines kept are what it relies on.

# The cells that fail on the code as it is, left out until that is mended (kinds of change or actions of b, separated
# by ';'): none.
FAILING_AS_IS = ""

SUMMARY = re.compile(r"^(\d+) rows run of the (\d+) of the table, [0-9.]+ min; (\d+) with a violation, (\d+) not reached")
# The closing line of a script of cases (batch_program.run_cases, hostile_start.py).
CASES_SUMMARY = re.compile(r"^(\d+) passed, (\d+) failed$")


def build(tree, jobs):
    """The program of the tree, release flavour; its path."""
    folder = os.path.join(tree, "build", "release")
    env = dict(os.environ, CCACHE_BASEDIR=os.path.dirname(os.path.dirname(tree)))
    if not os.path.exists(os.path.join(folder, "build.ninja")):
        run(["cmake", "-S", tree, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"], tree, env=env,
            stdout=subprocess.DEVNULL)
    run(["cmake", "--build", folder, "--parallel", str(jobs), "--target", "r9"], tree, env=env,
        stdout=subprocess.DEVNULL)
    return os.path.join(folder, "r9")


def cell_command(program, fixtures, cell, sample, jobs, failing):
    """The command that runs the cell's rows against the program, and the pattern of its closing line."""
    if isinstance(cell, Cases):
        # batch_runs.py takes the simulated line's program before its cases; no case of lock_cases.py starts it.
        line = [program] if cell.script == LOCK_CASES else []
        return ([sys.executable, os.path.join(HERE, cell.script), program, fixtures] + line + list(cell.cases or []),
                CASES_SUMMARY)
    command = [sys.executable, os.path.join(HERE, "recovery_table.py"), program, fixtures, "--sample", str(sample),
               "--jobs", str(jobs)] + ([] if failing or not FAILING_AS_IS else ["--without", FAILING_AS_IS])
    for option, value in cell.items():
        command += [option] + ([value] if value is not None else [])
    return command, SUMMARY


def rows_of_part(program, fixtures, cell, sample, jobs, log, failing):
    """The rows of a part of a cell against the program: (rows run, rows failed, rows that did not reach their state);
    None when the script ended without its closing line."""
    command, closing = cell_command(program, fixtures, cell, sample, jobs, failing)
    with open(log, "a") as out:
        out.write(" ".join(command) + "\n")
        out.flush()
        subprocess.run(command, stdout=out, stderr=subprocess.STDOUT)
    found = None
    with open(log) as f:
        for line in f:
            closed = closing.match(line)
            if closed and closing is CASES_SUMMARY:
                found = int(closed.group(1)) + int(closed.group(2)), int(closed.group(2)), 0
            elif closed:
                found = int(closed.group(1)), int(closed.group(3)), int(closed.group(4))
    return found


def rows_of_cell(program, fixtures, cell, sample, jobs, log, failing):
    """The rows of the cell against the program, its parts' added up; None when a part did not run."""
    open(log, "w").close()
    total = (0, 0, 0)
    for part in cell if isinstance(cell, list) else [cell]:
        found = rows_of_part(program, fixtures, part, sample, jobs, log, failing)
        if not found:
            return None
        total = tuple(a + b for a, b in zip(total, found))
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rules", help="only these rules, by name, comma-separated")
    parser.add_argument("--sample", type=int, default=24, help="rows of each rule's cell of the table")
    parser.add_argument("--jobs", type=int, default=3, help="rows of the table run at once")
    parser.add_argument("--build-jobs", type=int, default=3, help="the scratch build's parallel jobs")
    parser.add_argument("--as-is", action="store_true", help="run every cell on the unpatched program first")
    parser.add_argument("--as-is-only", action="store_true", help="run every cell on the unpatched program only")
    parser.add_argument("--keep", action="store_true", help="keep the scratch worktree and its build for a next run")
    parser.add_argument("--tree", default="prove-scratch",
                        help="the scratch worktree's folder in build/ (another one for a run beside this one)")
    parser.add_argument("--with-failing", action="store_true",
                        help="run the cells that fail on the code as it is too (once it is mended)")
    arguments = parser.parse_args()
    as_is_wanted = arguments.as_is or arguments.as_is_only
    repository = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=HERE, capture_output=True, text=True,
                                check=True).stdout.strip()
    fixtures = os.path.join(repository, "tests", "fixtures")
    tree = os.path.join(repository, "build", arguments.tree)
    logs = os.path.join(repository, "build", "prove-logs")
    os.makedirs(logs, exist_ok=True)
    wanted = set(arguments.rules.split(",")) if arguments.rules else None
    unknown = (wanted or set()) - {rule[0] for rule in RULES}
    if unknown:
        parser.error(f"no such rule: {sorted(unknown)}")
    rules = [rule for rule in RULES if not wanted or rule[0] in wanted]
    run_cell = lambda program, name, cell, suffix: rows_of_cell(program, fixtures, cell, arguments.sample,
                                                                arguments.jobs, os.path.join(logs, name + suffix),
                                                                arguments.with_failing)
    lines = []
    proven = True
    patched = False
    try:
        scratch_tree(repository, tree)
        if as_is_wanted:
            # One unpatched program for every cell, kept apart from the tree that each patch then changes.
            shutil.copy(build(tree, arguments.build_jobs), os.path.join(logs, "r9-as-is"))
            as_is = os.path.join(logs, "r9-as-is")
            lines += ["| cell of the rule, unpatched program | rows run | rows failed |", "|---|---|---|"]
            for name, what, cell in rules:
                started = time.monotonic()
                found = run_cell(as_is, name, cell, ".as-is.txt")
                if not found:
                    lines.append(f"| {name} | did not run (build/prove-logs/{name}.as-is.txt) | |")
                    proven = False
                    continue
                rows, failed, diverged = found
                proven = proven and failed == 0 and diverged == 0
                lines.append(f"| {name} | {rows} | {failed}" + (f" ({diverged} not reached)" if diverged else "") +
                             " |")
                print(f"{name} as is: {rows} rows, {failed} failed ({(time.monotonic() - started) / 60:.1f} min)",
                      flush=True)
            lines.append("")
        if not arguments.as_is_only:
            lines += ["| rule put back | rows run | rows failed |", "|---|---|---|"]
        for name, what, cell in [] if arguments.as_is_only else rules:
            started = time.monotonic()
            run(["git", "checkout", "--quiet", "--", "."], tree)
            patched = True
            applied = subprocess.run(["git", "apply", os.path.join(PATCHES, name + ".diff")], cwd=tree)
            if applied.returncode != 0:
                lines.append(f"| {name}: {what} | the patch no longer applies | |")
                proven = False
                continue
            found = run_cell(build(tree, arguments.build_jobs), name, cell, ".txt")
            if not found:
                lines.append(f"| {name}: {what} | the cell did not run (build/prove-logs/{name}.txt) | |")
                proven = False
                continue
            rows, failed, diverged = found
            proven = proven and failed > 0
            lines.append(f"| {name}: {what} | {rows} | {failed}" + (f" ({diverged} not reached)" if diverged
                                                                      else "") + " |")
            print(f"{name}: {rows} rows, {failed} failed ({(time.monotonic() - started) / 60:.1f} min)", flush=True)
    finally:
        # A run of the unpatched program only leaves the tree to a run beside it that patches it.
        if patched:
            run(["git", "checkout", "--quiet", "--", "."], tree)
        if not arguments.keep:
            subprocess.run(["git", "worktree", "remove", "--force", tree], cwd=repository)
    print("\n".join(lines))
    if arguments.as_is_only:
        print("every cell passes on the unpatched program" if proven else "some cell fails on the unpatched program")
    else:
        print("every rule put back fails rows of its cell" + (", every cell passing unpatched" if as_is_wanted else "")
              if proven else "some rule put back fails no row of its cell, or some cell fails unpatched")
    return 0 if proven else 1


if __name__ == "__main__":
    sys.exit(main())

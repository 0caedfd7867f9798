#!/usr/bin/env python3
"""Kills the program at each file call of a whole batch run in turn, starts it again as a controlling program
does after a power cut, and checks what the two runs left.

The runs are those of fault_injection.py: "batch" (a configuration run whose entry STOP_R9 files in place, a
scenario of two rows run and filed in place, the close, into a result folder holding an earlier such run's
protocols), "config" (its configuration run alone) and "filing" (a protocol left open in the work folder
filed away at start into a folder that holds an earlier protocol, then CLOSE). A clean run under the preload shim tests/support/fault_shim.c numbers the
calls that open for writing, write, sync, rename, remove, make or cut a file in the program folder or the
result folder, in one count over every kind; then the run is made once per call, or per call of a sample
spread over the run, and killed (SIGKILL, as a power cut or a flat battery stops the program; what the kernel
has of the files stays) just before that call. The controlling program then starts the program again with the
same schedule and a fresh mailbox and tells it CLOSE; with --next it first makes the next run there: START_R9,
SAVE_PRT with a comment of its own, STOP_R9.

After the restart it checks:
- the restart closed itself with status 0, no sanitizer report and "Закрытие программы." last in its log;
- every file that the runs do not write is as it was, each they write is as it was or whole (the settings
  and configuration files parse with the sections and keys of the old or the clean run's file, the pages of
  the earlier protocols still begin with what they held), and no file carries a marker (a temporary, a kept
  old copy, a journal) anywhere in the two folders;
- in every protocol folder every page has its head, every link leads to a file and an anchor that exist, no
  anchor stands twice in a page (an entry filed twice) and every protocol stands once in the list page and
  once in the contents page (not filed a second time under anchors renamed); no work folder still holds a
  protocol (the start files away what a kill left open);
- every protocol's comment fields are filled (no protocol left open among the filed ones) and hold one
  comment in all its pages, the one its run gave it or none; no protocol the killed run began carries the next
  run's comment, and the next run's protocol does.

Not run by CI: with the sanitizer build and three runs at a time on a busy machine, the batch run's 200 or so
calls take about 20 minutes (30 with --next), the filing run's 60 or so about 3 minutes; --sample picks fewer
calls, spread over the run.

usage: kill_sweep.py <r9 program> <fixtures folder> [--run batch|config|filing] [--next] [--jobs N] [--sample N]
                     [--only number,...] [--report file.md] [--keep]"""
import collections
import os
import re
import shutil
import sys
import time

from batch_faults import (CLOSE_LINE, COMMENT, ENTRY_LINES, KINDS_OF_RUN, NEXT_COMMENT, SANITIZER, Sweep, arguments_parser,
                          drive, entry_steps, files_faults, protocol_files, protocol_folders, shim_calls, spread,
                          written_files)
from batch_program import comment_faults, protocol_names

WORK_FOLDER = re.compile(r"^Temp\d+$")


# The violations by kind, each known by the words of its findings.
KINDS_OF_FAULT = [
    ("restart failed", re.compile(r"^restart")),
    ("marked file left", re.compile(r" left$")),
    ("user file neither old nor new", re.compile(r"neither old nor whole|changed$|gone$")),
    ("page without its head or picture cut", re.compile(r"META line|picture .* cut")),
    ("link to nothing", re.compile(r"leads to no")),
    ("entry or protocol twice", re.compile(r"stands twice|stands \d+ times")),
    ("protocol in one of list and contents only", re.compile(r"page, not in the")),
    ("protocol left open", re.compile(r"left open|work folder")),
    ("comments differ between pages", re.compile(r"different comments")),
    ("another's comment", re.compile(r"under the next run's comment|not its own")),
    ("other", re.compile(r"")),
]


def kind_of_fault(finding):
    return next(kind for kind, words in KINDS_OF_FAULT if words.search(finding))


def restart_faults(outcome, next_run):
    """The restart as the controlling program sees it; and the lines of its log that a clean one lacks."""
    faults = [f"restart: {note}" for note in outcome.notes]
    if outcome.status != 0:
        faults.append(f"restart: exit status {outcome.status}")
    if SANITIZER.search(outcome.output):
        faults.append("restart: sanitizer report")
    if outcome.log[-1:] != [CLOSE_LINE]:
        faults.append(f"restart: last log line {outcome.log[-1:]}")
    expected = (ENTRY_LINES if next_run else []) + ["Получена команда CLOSE"]
    told = [line for line in outcome.log[1:-1] if line not in expected]
    return faults, told


def restart(slot, next_run):
    """The program started again in the slot, with its schedule and a mailbox the controlling program writes
    afresh; told CLOSE, after the next run with --next."""
    return drive(slot, (entry_steps(NEXT_COMMENT) if next_run else []) + [("CLOSE", None, 0)], {})


def killed_state(slot, folder):
    """Keeps the folders as the kill left them."""
    for name in ("program", "results"):
        if os.path.isdir(os.path.join(slot.root, name)):
            shutil.copytree(os.path.join(slot.root, name), os.path.join(folder, "killed", name), symlinks=True)


def main():
    parser = arguments_parser(__doc__, "kill at", 3)
    parser.add_argument("--next", action="store_true", help="the next run follows the restart")
    parser.add_argument("--only", help="kill only at these calls, by their numbers in the count over all kinds")
    arguments = parser.parse_args()
    sweep = Sweep(arguments.program, KINDS_OF_RUN[arguments.run], arguments.jobs, "r9-kills-")
    started = time.monotonic()
    try:
        sweep.prepare(arguments.fixtures)
        calls, clean_files, _ = sweep.listing()
        first = sweep.slots[0]
        numbers = list(range(1, len(calls) + 1))
        if arguments.only:
            numbers = [int(n) for n in arguments.only.split(",")]
        else:
            numbers = spread(numbers, arguments.sample)
        print(f"{len(calls)} calls listed; killing at {len(numbers)}", flush=True)
        written = written_files(calls, first.program)

        def kill(slot, number):
            kept = sweep.run_folder(str(number))
            log = os.path.join(kept, "calls.txt")
            killed = sweep.kind.run(slot, sweep.env(slot, R9_FAULT_LOG=log, R9_FAULT_ACTION="kill", R9_FAULT_KIND="any",
                                                    R9_FAULT_WHEN=str(number)))
            sweep.keep(slot, kept, killed)
            hit = [c for c in shim_calls(log) if c[5]]
            result = {"number": number, "killed": None, "findings": [], "told": []}
            if not hit or killed.status != -9:
                # The run made fewer calls than the clean one: nothing to look at.
                result["told"] = [f"exit status {killed.status}, the call {'reached' if hit else 'not reached'}"]
                return result
            call, count, function, _, paths, _ = hit[0]
            result["killed"] = (call, count, function, slot.normal(" -> ".join(paths)))
            if arguments.keep:
                killed_state(slot, kept)
            before = protocol_names(protocol_folders(slot))
            again = restart(slot, arguments.next)
            sweep.keep(slot, kept, again, ".restart")
            faults, result["told"] = restart_faults(again, arguments.next)
            faults += files_faults(sweep.kind, slot, slot.earlier(), slot.files(), written, clean_files)
            for folder in protocol_folders(slot):
                if WORK_FOLDER.match(os.path.basename(folder)):
                    if protocol_files(folder):
                        faults.append(f"{folder}: the work folder still holds {protocol_files(folder)}")
                    continue
                next_comment = NEXT_COMMENT if arguments.next and folder == slot.results else None
                faults += [f"{folder}: {fault}" for fault in comment_faults(folder, before, COMMENT, next_comment)]
            result["findings"] = [slot.normal(f) for f in faults]
            result["told"] = [slot.normal(t) for t in result["told"]]
            return result

        results = sweep.results(numbers, kill,
                                lambda r: f"#{r['number']} {describe(r['killed'])}: "
                                          f"{'; '.join(r['findings']) or '; '.join(r['told'])}")
        report = f"Run: {arguments.run}{', the next run after the restart' if arguments.next else ''}. " + \
            summary(results, len(calls), time.monotonic() - started)
        return sweep.report(report, arguments.report, results)
    finally:
        sweep.finish(arguments.keep)


def describe(killed):
    if not killed:
        return "(no kill)"
    call, count, function, paths = killed
    return f"{call} #{count} ({function}) {paths}"


def summary(results, listed, seconds):
    """The kills by kind of call, the runs with a violation, the violations by kind with an example each, and
    every run."""
    killed = [r for r in results if r["killed"]]
    faulty = [r for r in killed if r["findings"]]
    lines = [f"{len(results)} kills of {listed} calls listed, {seconds / 60:.1f} min; {len(faulty)} of the "
             f"{len(killed)} runs killed left a violation after the restart", "",
             "| call killed | kills | with a violation |", "|---|---|---|"]
    for call in sorted({r["killed"][0] for r in killed}):
        of_kind = [r for r in killed if r["killed"][0] == call]
        lines.append(f"| {call} | {len(of_kind)} | {sum(1 for r in of_kind if r['findings'])} |")
    lines += ["", "| violation | runs | findings | an example |", "|---|---|---|---|"]
    by_kind = collections.defaultdict(list)
    for r in faulty:
        for finding in r["findings"]:
            by_kind[kind_of_fault(finding)].append((r, finding))
    for kind, _ in KINDS_OF_FAULT:
        if by_kind[kind]:
            r, finding = by_kind[kind][0]
            runs = len({id(run) for run, _ in by_kind[kind]})
            lines.append(f"| {kind} | {runs} | {len(by_kind[kind])} | #{r['number']} {describe(r['killed'])}: "
                         f"{finding} |")
    not_killed = [r for r in results if not r["killed"]]
    if not_killed:
        lines += ["", "Not killed (the run made fewer calls): " +
                  ", ".join(f"{r['number']} ({r['told'][0]})" for r in not_killed)]
    lines += ["", "Each kill (its number in the count over all kinds, the call, what the restart told beyond a clean "
              "one, what was found):", ""]
    for r in killed:
        lines.append(f"- #{r['number']} {describe(r['killed'])}: told {r['told'] or 'nothing'}" +
                     (f"; FOUND {r['findings']}" if r["findings"] else ""))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(main())

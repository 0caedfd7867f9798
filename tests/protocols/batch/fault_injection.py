#!/usr/bin/env python3
"""Fails the program's file calls one at a time in a whole run and checks what each failure leaves.

The runs, each under batch control: "batch", a configuration loaded by the schedule, START_R9, an entry by
SAVE_PRT, STOP_R9 (which files it in place), a scenario of two rows loaded by NEW_SCN and run by START_SCN
(its protocol filed in place) and CLOSE, with the protocols of an earlier such run in the result folder
("config" is its configuration run alone); and "filing", a protocol left open in the work folder Report/Temp1 (as a power cut leaves it) filed away at
start into Report/UnsavedProtocol, which holds an earlier protocol, and CLOSE. The run is made once under
strace and under tests/support/fault_shim.c (LD_PRELOAD) to list the calls that open for writing, write, sync, rename,
remove, make or cut a file in the program folder or the result folder (the two lists must agree kind by
kind: no call escapes the shim), then once per listed call that succeeded there, with that call failed: no
space on a write, EIO on a sync, no permission on an open, a rename, a removal or a folder's making, EIO on
a cut. strace's own injection cannot pick these calls: its counts take in every write of the event loop,
and its path filter takes exact names only, while the program writes temporaries of random names and pages
named by the time; the shim numbers the calls on those two folders alone.

After each run it checks: the program closed itself with status 0 and no sanitizer report; every file of
the folders that the run does not write (the configurations, the scenario, the earlier protocols' pages)
is byte for byte as it was, and the pages a filing appends to still begin with what they held; each file
the run writes is as it was or whole (the settings and configuration files parse with the sections and
keys of the old or of a clean run's file, every log line ends whole, every protocol page has its head and
every link of every protocol folder resolves); a protocol left open stays whole in the work folder or is
filed whole; no temporary is left. A set done whose last syncs or removals failed keeps its journal, and what it
names, for the next start to finish: such a run's files are checked so once the program has been started
again and told CLOSE. The failure is told by a log line a clean run does not have (a failed
log line by the debug file); and the log's last line is "Закрытие программы.".

Not run by CI: the sanitizer build takes about 25 s a batch run and 5 s a filing run; the whole list of
the batch run (about 180 calls) takes about 20 minutes with four runs at a time on an idle machine, that
of the filing run (about 50) about 3 minutes; --sample picks fewer calls, spread over the run.

usage: fault_injection.py <r9 program> <fixtures folder> [--run batch|config|filing] [--jobs N] [--sample N]
                          [--kinds open,write,...] [--only kind#number,...] [--report file.md] [--keep]"""
import collections
import errno
import os
import re
import sys
import time

from batch_faults import (CLOSE_LINE, JOURNAL, KINDS_OF_RUN, LOCK_NAME, SANITIZER, Sweep, arguments_parser, drive,
                          files_faults, shim_calls, spread, written_files)

# The error each kind of call fails with.
ERRORS = {"open": errno.EACCES, "write": errno.ENOSPC, "sync": errno.EIO, "rename": errno.EACCES,
          "unlink": errno.EACCES, "mkdir": errno.EACCES, "truncate": errno.EIO}
# strace's lines of the calls the shim counts, with the descriptor's or the first path named.
STRACE_CALL = re.compile(r"^\d+ +(\w+)\((?:AT_FDCWD<[^>]*>, |\d+<)?\"?([^\"<>]*)")
STRACE_KINDS = {"openat": "open", "open": "open", "creat": "open", "write": "write", "pwrite64": "write",
                "writev": "write", "fsync": "sync", "fdatasync": "sync", "syncfs": "sync",
                "sync_file_range": "sync", "rename": "rename",
                "renameat": "rename", "renameat2": "rename", "unlink": "unlink", "unlinkat": "unlink", "rmdir": "unlink",
                "mkdir": "mkdir", "mkdirat": "mkdir", "ftruncate": "truncate", "truncate": "truncate"}


def strace_counts(path, folders):
    counts = collections.Counter()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = STRACE_CALL.match(line)
            if not match or match.group(1) not in STRACE_KINDS:
                continue
            if match.group(1) in ("openat", "open") and not re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", line):
                continue
            if any(match.group(2) == f or match.group(2).startswith(f + "/") for f in folders):
                counts[STRACE_KINDS[match.group(1)]] += 1
    return counts


def listing(sweep, trace):
    """The calls of a clean run, checked against strace's list of the same run."""
    syscalls = ",".join(sorted(STRACE_KINDS))
    calls, files, log = sweep.listing(["strace", "-f", "--seccomp-bpf", "-y", "-qq", "-s", "0", "-o", trace,
                                       "-e", "trace=" + syscalls])
    seen = collections.Counter(call for call, *_ in calls)
    slot = sweep.slots[0]
    traced = strace_counts(trace, (slot.program, slot.results))
    if seen != traced:
        raise AssertionError(f"the shim saw {dict(seen)}, strace {dict(traced)}")
    return calls, files, log


def check(kind, slot, outcome, calls, written, clean_files, clean_log):
    """What the run left, against the earlier state and the clean run: (findings, lines the clean log lacks,
    lines of the clean log it lacks)."""
    findings = []
    if outcome.status != 0:
        findings.append(f"exit status {outcome.status}")
    if SANITIZER.search(outcome.output):
        findings.append("sanitizer report")
    findings += outcome.notes
    earlier, now = slot.earlier(), slot.files()
    # A set done whose syncs or removals after its commit failed (told) keeps its journal for the next start to
    # finish: its files are looked at once that start has finished it, as a controlling program starts the
    # program again.
    if any(JOURNAL.search(name) and data.endswith(b"\ncommit\n") for folder in now.values()
           for name, data in folder.items()):
        again = drive(slot, [("CLOSE", None, 0)], {})
        if again.status != 0 or again.log[-1:] != [CLOSE_LINE] or SANITIZER.search(again.output):
            findings.append(f"the next start: exit status {again.status}, last log line {again.log[-1:]}")
        findings += [f"after the next start: {fault}"
                     for fault in files_faults(kind, slot, earlier, slot.files(), written, clean_files)]
    else:
        findings += files_faults(kind, slot, earlier, now, written, clean_files)
    log_bytes = now["program"].get("R9_307.msg", b"")
    if log_bytes and not log_bytes.endswith(b"\r\n"):
        findings.append("log ends in a piece of a line")
    if log_bytes.startswith(earlier["program"].get("R9_307.msg", b"")):
        findings.append("the earlier run's log lines still open the log")
    told = [line for line in outcome.log if slot.normal(line) not in clean_log]
    normal = [slot.normal(line) for line in outcome.log]
    lost = [line for line in clean_log if line not in normal]
    injected = [c for c in calls if c[5]]
    debug = now["program"].get("debug.txt", b"").decode("cp1251", errors="replace")
    # A log line that could not be appended cannot tell it in the log: it goes to the debug file.
    log_line = bool(injected) and injected[0][0] in ("open", "write", "sync", "truncate") and \
        injected[0][4][0] == os.path.join(slot.program, "R9_307.msg")
    if log_line:
        missing = [line for line in lost if "R9_307.msg: " + line.replace("<slot>", slot.root) not in debug]
        if missing:
            findings.append(f"log lines neither in the log nor in the debug file: {missing}")
    # The lock file that may not be opened for writing is opened for reading, which locks it as well on a
    # local disk: nothing failed, so there is nothing to tell.
    elif injected and not told and not (injected[0][0] == "open" and
                                        os.path.basename(injected[0][4][0]) == LOCK_NAME):
        findings.append("failure not told in the log")
    if outcome.log[-1:] != [CLOSE_LINE] and not (log_line and CLOSE_LINE in lost):
        findings.append(f"last log line {outcome.log[-1:]}")
    return findings, told, lost


def main():
    parser = arguments_parser(__doc__, "fail", 4)
    parser.add_argument("--kinds", default=",".join(ERRORS), help="the kinds of call to fail")
    parser.add_argument("--only", help="fail only these calls, as kind#number,...")
    arguments = parser.parse_args()
    sweep = Sweep(arguments.program, KINDS_OF_RUN[arguments.run], arguments.jobs, "r9-faults-")
    started = time.monotonic()
    try:
        sweep.prepare(arguments.fixtures)
        calls, clean_files, clean_log = listing(sweep, os.path.join(sweep.root, "strace.txt"))
        first = sweep.slots[0]
        clean_log = [first.normal(line) for line in clean_log]
        targets = [c for c in calls if c[3] == 0 and c[0] in arguments.kinds.split(",")]
        listed = len(targets)
        if arguments.only:
            targets = [c for c in targets if f"{c[0]}#{c[1]}" in arguments.only.split(",")]
        else:
            targets = spread(targets, arguments.sample)
        print(f"{len(calls)} calls listed, {listed} of them succeeded and are of the kinds chosen; failing {len(targets)}",
              flush=True)
        written = written_files(calls, first.program)

        def inject(slot, target):
            call, number, function, _, paths, _ = target
            kept = sweep.run_folder(f"{call}-{number}")
            log = os.path.join(kept, "calls.txt")
            outcome = sweep.kind.run(slot, sweep.env(slot, R9_FAULT_LOG=log, R9_FAULT_KIND=call,
                                                     R9_FAULT_WHEN=str(number), R9_FAULT_ERRNO=str(ERRORS[call])))
            sweep.keep(slot, kept, outcome)
            run_calls = shim_calls(log)
            findings, told, lost = check(sweep.kind, slot, outcome, run_calls, written, clean_files, clean_log)
            hit = [c for c in run_calls if c[5]]
            failed = slot.normal(" -> ".join(hit[0][4])) if hit else None
            if not hit:
                findings.append("the call was not reached")
            return {"kind": call, "number": number, "function": function,
                    "listed": first.normal(" -> ".join(paths)), "failed": failed,
                    "findings": [slot.normal(f) for f in findings], "told": [slot.normal(t) for t in told],
                    "lost": lost}

        results = sweep.results(targets, inject, lambda r: f"{r['kind']} #{r['number']} {r['failed'] or r['listed']}: "
                                f"{'; '.join(r['findings']) or '; '.join(r['told'])[:200]}")
        report = f"Run: {arguments.run}. " + summary(results, calls, listed, time.monotonic() - started)
        return sweep.report(report, arguments.report, results)
    finally:
        sweep.finish(arguments.keep)


def outcome_of(result):
    """The run's outcome in a few words: the first fault found, or how the failure was told."""
    if result["findings"]:
        return "FAULT: " + result["findings"][0].split(":")[0]
    if not result["told"] and os.path.basename(result["failed"] or "") == LOCK_NAME:
        return "the lock file opened for reading instead"
    if not result["told"]:
        return "its log line went to the debug file"
    return "told" + (", protocol not filed" if any("не произведено" in line for line in result["told"]) else "")


def summary(results, calls, listed, seconds):
    outcomes = sorted({outcome_of(r) for r in results})
    kinds = sorted({r["kind"] for r in results})
    lines = [f"{len(results)} calls failed of {listed} that succeeded in the clean run ({len(calls)} listed), "
             f"{seconds / 60:.1f} min; a row per kind of call (its error, the runs), a column per outcome; no "
             "file lost or cut unless a FAULT column says so", "",
             "| call | " + " | ".join(outcomes) + " |", "|---|" + "---|" * len(outcomes)]
    for kind in kinds:
        counts = collections.Counter(outcome_of(r) for r in results if r["kind"] == kind)
        lines.append(f"| {kind}, {errno.errorcode[ERRORS[kind]]}, {sum(counts.values())} | " +
                     " | ".join(str(counts[o]) if counts[o] else "" for o in outcomes) + " |")
    lines += ["", "Each run (call number, the file, what the log told, what was found):", ""]
    for r in results:
        shifted = f" (the clean run's call of that number: {r['listed']})" if r["failed"] not in (None, r["listed"]) else ""
        lines.append(f"- {r['kind']} #{r['number']} ({r['function']}) {r['failed'] or r['listed']}{shifted}: "
                     f"told {r['told'] or 'nothing'}" + (f"; clean run's lines missing {r['lost']}" if r["lost"] else "") +
                     (f"; FOUND {r['findings']}" if r["findings"] else ""))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(main())

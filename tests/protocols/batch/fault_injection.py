#!/usr/bin/env python3
"""Fails the program's file calls one at a time in a whole run and checks what each failure leaves.

Two runs, each under batch control: "batch", a configuration loaded by the schedule, START_R9, an entry by
SAVE_PRT, STOP_R9 (which files it in place), a scenario of two rows loaded by NEW_SCN and run by START_SCN
(its protocol filed in place) and CLOSE, with the protocols of an earlier such run in the result folder;
and "filing", a protocol left open in the work folder Report/Temp1 (as a power cut leaves it) filed away at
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
filed whole; no temporary is left; the failure is told by a log line a clean run does not have (a failed
log line by the debug file); and the log's last line is "Закрытие программы.".

Not run by CI: the sanitizer build takes about 25 s a batch run and 5 s a filing run; the whole list of
the batch run (about 180 calls) takes about 20 minutes with four runs at a time on an idle machine, that
of the filing run (about 50) about 3 minutes; --sample picks fewer calls, spread over the run.

usage: fault_injection.py <r9 program> <fixtures folder> [--run batch|filing] [--jobs N] [--sample N]
                          [--kinds open,write,...] [--only kind#number,...] [--report file.md] [--keep]"""
import argparse
import collections
import concurrent.futures
import errno
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import time

from batch_program import (NOT_READY, Run, check_protocol_folder, leave_protocol_open, line3_config, save_entry,
                           write_scenario)

HERE = os.path.dirname(os.path.abspath(__file__))
COMMENT = "Кабель 3, пара 2"
CLOSE_LINE = "Закрытие программы."
# The error each kind of call fails with.
ERRORS = {"open": errno.EACCES, "write": errno.ENOSPC, "sync": errno.EIO, "rename": errno.EACCES,
          "unlink": errno.EACCES, "mkdir": errno.EACCES, "truncate": errno.EIO}
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|SUMMARY: UndefinedBehavior")
TEMPORARY = re.compile(r"\.~r9-write~[0-9a-f]{8}")
PAGE_TIME = re.compile(r"\d{6} \d{6} _")
# The schedule and the mailbox, which the controlling program writes.
CONTROLLER_FILES = ("plan.lst", "R9_307.mng")
# strace's lines of the calls the shim counts, with the descriptor's or the first path named.
STRACE_CALL = re.compile(r"^\d+ +(\w+)\((?:AT_FDCWD<[^>]*>, |\d+<)?\"?([^\"<>]*)")
STRACE_KINDS = {"openat": "open", "open": "open", "creat": "open", "write": "write", "pwrite64": "write",
                "writev": "write", "fsync": "sync", "fdatasync": "sync", "rename": "rename", "renameat": "rename",
                "renameat2": "rename", "unlink": "unlink", "unlinkat": "unlink", "rmdir": "unlink", "mkdir": "mkdir",
                "mkdirat": "mkdir", "ftruncate": "truncate", "truncate": "truncate"}


def build_shim(folder):
    shim = os.path.join(folder, "fault_shim.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", shim, os.path.join(HERE, "..", "..", "support", "fault_shim.c"), "-ldl",
                    "-lpthread"], check=True)
    return shim


def preload(program, shim):
    """The shim behind the address sanitizer's runtime, which must come first."""
    linked = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    runtimes = re.findall(r"^\s*libasan\S* => (\S+)", linked, re.M)
    return " ".join([*runtimes, shim])


def snapshot(folder):
    files = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            if not os.path.islink(path):
                with open(path, "rb") as f:
                    files[os.path.relpath(path, folder)] = f.read()
    return files


def ini_sections(data):
    """The sections of a settings file with their keys, or None when a line is no section, key or blank, or the
    last line is cut."""
    if data and not data.endswith(b"\r\n"):
        return None
    sections, current = {}, None
    for line in data.decode("cp1251").split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line, set())
        elif "=" in line and current is not None:
            current.add(line.split("=", 1)[0])
        elif line.strip():
            return None
    return sections


def ini_whole(now, old, clean):
    """Whether a settings file is its old self or whole: its sections those of the old or the clean run's file,
    each with the keys it has in one of them."""
    if now == old:
        return True
    sections = ini_sections(now)
    if sections is None:
        return False
    references = [s for s in (ini_sections(old or b""), ini_sections(clean or b"")) if s is not None]
    return any(set(sections) == set(r) for r in references) and all(
        any(keys == r.get(section) for r in references) for section, keys in sections.items())


class Slot:
    """A program folder and a result folder of fixed names, which each run of the slot starts from as the
    run kind's preparation left them."""

    def __init__(self, root):
        self.root = root
        self.program = os.path.join(root, "program")
        self.results = os.path.join(root, "results")
        self.template = os.path.join(root, "template")

    def setup(self, kind, fixtures):
        os.makedirs(os.path.join(self.program, "Config"))
        shutil.copy(os.path.join(fixtures, "batch", "line3.cfg"), os.path.join(self.program, "Config", "line3.cfg"))
        kind.prepare(self, fixtures)
        os.makedirs(self.template)
        for folder in (self.program, self.results):
            shutil.copytree(folder, os.path.join(self.template, os.path.basename(folder)), symlinks=True)

    def restore(self):
        for folder in (self.program, self.results):
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(os.path.join(self.template, os.path.basename(folder)), folder, symlinks=True)

    def files(self):
        return {"program": snapshot(self.program), "results": snapshot(self.results)}

    def earlier(self):
        return {"program": snapshot(os.path.join(self.template, "program")),
                "results": snapshot(os.path.join(self.template, "results"))}

    def normal(self, text):
        return PAGE_TIME.sub("<time> _", TEMPORARY.sub(".~r9-write~*", text.replace(self.root, "<slot>")))

    def configuration(self):
        return os.path.join(self.program, "Config", "line3.cfg")


class Outcome:
    def __init__(self):
        self.status = None
        self.log = []
        self.output = ""
        self.notes = []


def drive(slot, steps, env, wrapper=()):
    """The program started in the slot under batch control with its configuration and result folder, given
    the commands of `steps` (command, a test of a log line that ends it, the seconds it may take) after the
    configuration's log line; what it did, however far it got."""
    outcome = Outcome()
    schedule = ["TIME_PERIOD_MS=100", "CLOSE_PROGRAM = NO", "CONFIG_NAME = " + slot.configuration(),
                "RESULT_PATH = " + slot.results]
    run = Run(slot.program, schedule, env=env, wrapper=wrapper)

    def step(action, *arguments, **keywords):
        try:
            action(*arguments, **keywords)
        except AssertionError as error:
            outcome.notes.append(str(error).split("; log:")[0])

    def lines():
        """The log's lines, and those that could not be appended to it and went to the debug file."""
        debug = os.path.join(slot.program, "debug.txt")
        text = open(debug, "rb").read().decode("cp1251") if os.path.exists(debug) else ""
        return run.log(), [line.split("R9_307.msg: ", 1)[1] for line in text.splitlines() if "R9_307.msg: " in line]

    def after(counts, test):
        """Whether a line that came after `counts` lines passes `test`."""
        return lambda: any(test(line) for told, count in zip(lines(), counts) for line in told[count:])

    try:
        configuration = "Загружена конфигурация " + slot.configuration()
        step(run.wait_for, after((0, 0), lambda line: line == configuration), "the configuration's log line", 120)
        for command, test, seconds in steps:
            counts = [len(told) for told in lines()]
            if run.process.poll() is not None:
                outcome.notes.append(f"ended before {command}")
                break
            if command.startswith("SAVE_PRT="):
                step(save_entry, run, COMMENT, os.path.join(slot.results, "cnt1_1.html"))
            else:
                step(run.command, command)
            if test:
                step(run.wait_for, after(counts, test), f"the end of {command}", seconds)
            if command == "START_R9":
                time.sleep(1.0)  # a few blocks
        try:
            out, _ = run.process.communicate(timeout=120)
            outcome.status = run.process.returncode
        except subprocess.TimeoutExpired:
            run.process.kill()
            out, _ = run.process.communicate()
            outcome.notes.append("did not close itself")
        outcome.output = out.decode(errors="replace")
    finally:
        run.kill()
    # A SAVE_PRT sent again because the results were not ready yet is no part of what the run did.
    log = run.log()
    outcome.log = [line for n, line in enumerate(log) if line != NOT_READY and log[n + 1:n + 2] != [NOT_READY]]
    return outcome


class BatchRun:
    """The configuration loaded by the schedule, START_R9, an entry by SAVE_PRT, STOP_R9 (which files it in
    place), a scenario of two rows loaded by NEW_SCN and run by START_SCN (its protocol filed in place), and
    CLOSE; the result folder holds the protocols of an earlier such run."""

    def prepare(self, slot, fixtures):
        config = line3_config(fixtures, 5, 0)
        write_scenario(slot.program, [("first", 0, config), ("second", 0, config)])
        outcome = self.run(slot, {})
        if outcome.status != 0 or outcome.log != self.clean_log(slot):
            raise AssertionError(f"the earlier run failed ({outcome.status}): {outcome.log}\n{outcome.output[-3000:]}")

    def run(self, slot, env, wrapper=()):
        return drive(slot, [("START_R9", None, 0), ("SAVE_PRT=" + COMMENT, None, 0), ("STOP_R9", None, 0),
                            ("NEW_SCN=" + self.scenario(slot), lambda line: "NEW_SCN" not in line, 60),
                            ("START_SCN", lambda line: line.startswith("Завершен сценарий"), 150), ("CLOSE", None, 0)],
                     env, wrapper)

    @staticmethod
    def scenario(slot):
        return os.path.join(slot.program, "a.scn")

    def clean_log(self, slot):
        scenario = self.scenario(slot)
        rows = [f"{name}={state}" for name in ("first", "second") for state in ("Загрузка", "Исполнение", "Выполнена")]
        return ["Загружена конфигурация " + slot.configuration(), "Получена команда START_R9",
                "Получена команда SAVE_PRT", "Получена команда STOP_R9", "Получена команда NEW_SCN",
                "Загружен сценарий " + scenario, "Получена команда START_SCN", "Исполнение сценария " + scenario, *rows,
                "Итог Выполнен", "Завершен сценарий " + scenario, "Получена команда CLOSE", CLOSE_LINE]

    def protocols(self, slot):
        """The folders that hold filed protocols, and a comment each holds."""
        return [(slot.results, COMMENT)]

    def check(self, slot, earlier, now):
        return []


class FilingRun:
    """A protocol left open in the work folder Report/Temp1 filed away at start into Report/UnsavedProtocol,
    which holds an earlier protocol, without a comment, as a start after a power cut files it; then CLOSE.
    Where that filing fails, batch control files the protocol into the result folder at the close."""

    def prepare(self, slot, fixtures):
        scratch = os.path.join(slot.root, "killed")
        os.makedirs(scratch)
        leave_protocol_open(slot.program, scratch, COMMENT)
        outcome = self.run(slot, {})
        if outcome.status != 0 or outcome.log != self.clean_log(slot) or os.listdir(self.work(slot)):
            raise AssertionError(f"the earlier filing failed ({outcome.status}): {outcome.log}")
        os.makedirs(slot.results, exist_ok=True)
        for name in os.listdir(self.unsaved(slot)):
            shutil.copy(os.path.join(self.unsaved(slot), name), slot.results)
        leave_protocol_open(slot.program, scratch, COMMENT)

    def run(self, slot, env, wrapper=()):
        return drive(slot, [("CLOSE", None, 0)], env, wrapper)

    @staticmethod
    def work(slot):
        return os.path.join(slot.program, "Report", "Temp1")

    @staticmethod
    def unsaved(slot):
        return os.path.join(slot.program, "Report", "UnsavedProtocol")

    def clean_log(self, slot):
        return ["Загружена конфигурация " + slot.configuration(), "Получена команда CLOSE", CLOSE_LINE]

    def protocols(self, slot):
        return [(self.unsaved(slot), ""), (slot.results, "")]

    def check(self, slot, earlier, now):
        """The protocol left open stays whole in the work folder, or has gone from there whole into one of the
        folders that file it."""
        prefix = os.path.relpath(self.work(slot), slot.program) + "/"
        left = {n: d for n, d in earlier["program"].items() if n.startswith(prefix)}
        stays = {n: d for n, d in now["program"].items() if n.startswith(prefix)}
        if stays == left:
            return []
        if stays:
            return [f"the work folder neither whole nor emptied: {sorted(stays)} of {sorted(left)}"]
        anchors = re.findall(rb'href="[^"#]*#([^"]+)"', left.get(prefix + "cnt1_1.html", b""))
        filed = [b"".join(d for n, d in folder.items() if n.endswith(".html"))
                 for folder in ({n: d for n, d in now["program"].items()
                                 if n.startswith(os.path.relpath(self.unsaved(slot), slot.program) + "/")},
                                now["results"])]
        if not anchors or not any(all(b'NAME="' + a + b'"' in pages for a in anchors) for pages in filed):
            return ["the protocol left open is gone from the work folder and filed nowhere whole"]
        return []


KINDS_OF_RUN = {"batch": BatchRun(), "filing": FilingRun()}


def shim_calls(path):
    """The shim's lines: (kind, number, function, result, paths, injected)."""
    calls = []
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                kind, number, function, result, *paths = line.rstrip("\n").split("\t")
                injected = result.startswith("INJECTED ")
                calls.append((kind, int(number), function, int(result.split()[-1]), paths, injected))
    return calls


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


def listing(kind, slot, shim_env, trace):
    """The calls of a clean run, checked against strace's list of the same run."""
    log = os.path.join(slot.root, "listing.txt")
    slot.restore()
    syscalls = ",".join(sorted(STRACE_KINDS))
    outcome = kind.run(slot, dict(shim_env, R9_FAULT_LOG=log),
                       ["strace", "-f", "--seccomp-bpf", "-y", "-qq", "-s", "0", "-o", trace, "-e", "trace=" + syscalls])
    if outcome.status != 0 or outcome.log != kind.clean_log(slot):
        raise AssertionError(f"the listing run failed ({outcome.status}): {outcome.log}\n{outcome.output[-3000:]}")
    calls = shim_calls(log)
    seen = collections.Counter(call for call, *_ in calls)
    traced = strace_counts(trace, (slot.program, slot.results))
    if seen != traced:
        raise AssertionError(f"the shim saw {dict(seen)}, strace {dict(traced)}")
    return calls, slot.files(), outcome.log


def written_files(calls, folder):
    """The files of `folder` that a run's calls open for writing, rename onto or remove, by relative name."""
    names = set()
    for _, _, _, _, paths, _ in calls:
        for path in paths:
            path = TEMPORARY.sub("", path)
            if path.startswith(folder + "/"):
                names.add(os.path.relpath(path, folder))
    return names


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
    for name, old in earlier["program"].items():
        data = now["program"].get(name)
        if name in CONTROLLER_FILES:
            continue
        if name in written:
            if name.endswith((".ini", ".cfg", ".scn")) and not ini_whole(data, old, clean_files["program"].get(name)):
                findings.append(f"{name} neither old nor whole")
            # The pages a filing appends to; those of the work folder the run kind checks.
            if name.endswith(".html") and not name.startswith("Report/Temp") and not (data or b"").startswith(old):
                findings.append(f"earlier page {name} " + ("gone" if data is None else "changed"))
        elif data != old:
            findings.append(f"{name} changed" if data is not None else f"{name} gone")
    for name, old in earlier["results"].items():
        data = now["results"].get(name)
        if data is None or not data.startswith(old):
            findings.append(f"earlier page {name} " + ("gone" if data is None else "changed"))
    for folder in now.values():
        findings += [f"{name} left" for name in folder if TEMPORARY.search(name)]
    for folder, comment in kind.protocols(slot):
        try:
            check_protocol_folder(folder, comment)
        except AssertionError as error:
            findings.append(f"{folder}: {error}")
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                if name.endswith(".html") and b"charset=windows-1251" not in f.read():
                    findings.append(f"page {name} without its head")
    findings += kind.check(slot, earlier, now)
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
    elif injected and not told:
        findings.append("failure not told in the log")
    if outcome.log[-1:] != [CLOSE_LINE] and not (log_line and CLOSE_LINE in lost):
        findings.append(f"last log line {outcome.log[-1:]}")
    return findings, told, lost


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("fixtures")
    parser.add_argument("--run", choices=sorted(KINDS_OF_RUN), default="batch",
                        help="the whole batch run, or the filing of a protocol left open at start")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--sample", type=int, default=0, help="fail this many calls, spread over the run")
    parser.add_argument("--kinds", default=",".join(ERRORS), help="the kinds of call to fail")
    parser.add_argument("--only", help="fail only these calls, as kind#number,...")
    parser.add_argument("--report", help="write the results as markdown into this file")
    parser.add_argument("--keep", action="store_true", help="keep the run folders")
    arguments = parser.parse_args()
    Run.program = os.path.abspath(arguments.program)
    kind = KINDS_OF_RUN[arguments.run]
    root = tempfile.mkdtemp(prefix="r9-faults-")
    started = time.monotonic()
    try:
        shim = build_shim(root)
        slots = [Slot(os.path.join(root, f"slot{n}")) for n in range(max(1, arguments.jobs))]
        with concurrent.futures.ThreadPoolExecutor(len(slots)) as pool:
            list(pool.map(lambda slot: slot.setup(kind, arguments.fixtures), slots))
        base_env = {"LD_PRELOAD": preload(Run.program, shim)}

        def env_of(slot, **extra):
            return dict(base_env, R9_FAULT_DIRS=f"{slot.program}:{slot.results}", **extra)

        calls, clean_files, clean_log = listing(kind, slots[0], env_of(slots[0]), os.path.join(root, "strace.txt"))
        clean_log = [slots[0].normal(line) for line in clean_log]
        targets = [c for c in calls if c[3] == 0 and c[0] in arguments.kinds.split(",")]
        listed = len(targets)
        if arguments.only:
            targets = [c for c in targets if f"{c[0]}#{c[1]}" in arguments.only.split(",")]
        elif arguments.sample and arguments.sample < len(targets):
            step = len(targets) / arguments.sample
            targets = [targets[int(i * step)] for i in range(arguments.sample)]
        print(f"{len(calls)} calls listed, {listed} of them succeeded and are of the kinds chosen; failing {len(targets)}",
              flush=True)
        free = queue.Queue()
        for slot in slots:
            free.put(slot)

        written = written_files(calls, slots[0].program)
        runs = os.path.join(root, "runs")

        def inject(target):
            call, number, function, _, paths, _ = target
            slot = free.get()
            try:
                slot.restore()
                kept = os.path.join(runs, f"{call}-{number}")
                os.makedirs(kept)
                log = os.path.join(kept, "calls.txt")
                outcome = kind.run(slot, env_of(slot, R9_FAULT_LOG=log, R9_FAULT_KIND=call, R9_FAULT_WHEN=str(number),
                                                R9_FAULT_ERRNO=str(ERRORS[call])))
                with open(os.path.join(kept, "output.txt"), "w") as f:
                    f.write(outcome.output)
                for name in ("R9_307.msg", "debug.txt"):
                    if os.path.exists(os.path.join(slot.program, name)):
                        shutil.copy(os.path.join(slot.program, name), kept)
                run_calls = shim_calls(log)
                findings, told, lost = check(kind, slot, outcome, run_calls, written, clean_files, clean_log)
                hit = [c for c in run_calls if c[5]]
                failed = slot.normal(" -> ".join(hit[0][4])) if hit else None
                if not hit:
                    findings.append("the call was not reached")
                return {"kind": call, "number": number, "function": function,
                        "listed": slots[0].normal(" -> ".join(paths)), "failed": failed,
                        "findings": [slot.normal(f) for f in findings], "told": [slot.normal(t) for t in told],
                        "lost": lost}
            finally:
                free.put(slot)

        results = []
        with concurrent.futures.ThreadPoolExecutor(len(slots)) as pool:
            for result in pool.map(inject, targets):
                results.append(result)
                mark = "FAULT" if result["findings"] else "ok   "
                print(f"{mark} {result['kind']} #{result['number']} {result['failed'] or result['listed']}: "
                      f"{'; '.join(result['findings']) or '; '.join(result['told'])[:200]}", flush=True)
        report = f"Run: {arguments.run}. " + summary(results, calls, listed, time.monotonic() - started)
        print(report)
        if arguments.report:
            with open(arguments.report, "w") as f:
                f.write(report)
        return 1 if any(r["findings"] for r in results) else 0
    finally:
        if arguments.keep:
            print(f"run folders kept in {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)


def outcome_of(result):
    """The run's outcome in a few words: the first fault found, or how the failure was told."""
    if result["findings"]:
        return "FAULT: " + result["findings"][0].split(":")[0]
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

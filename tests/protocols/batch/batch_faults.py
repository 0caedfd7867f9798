"""What the scripts that fail or kill the program's file calls in a whole batch run share: the preload shim
tests/support/fault_shim.c, the two kinds of run ("batch" and "filing") with the program and result folders
each run starts from, the run itself driven as a controlling program drives it, the shim's list of calls,
and the check of what a run left of the files."""
import argparse
import concurrent.futures
import os
import queue
import re
import shutil
import subprocess
import tempfile
import time

from batch_program import (MARKED, NOT_READY, SANITIZER, Run, line3_config, leave_protocol_open, protocol_faults, save_entry,
                           write_scenario)

HERE = os.path.dirname(os.path.abspath(__file__))
COMMENT = "Кабель 3, пара 2"
# The comment of the next run, after a restart.
NEXT_COMMENT = "Кабель 4, пара 1"
CLOSE_LINE = "Закрытие программы."
TEMPORARY = re.compile(r"\.~r9-write~[0-9a-f]{8}")
PAGE_TIME = re.compile(r"\d{6} \d{6} _")
# The schedule and the mailbox, which the controlling program writes.
CONTROLLER_FILES = ("plan.lst", "R9_307.mng")
# The program folder's records of the folders where journals may stand: the program's own, kept and
# forgotten as it plays journals back.
RECORDS = re.compile(r"(^|/)\.r9-journals~")
JOURNAL = re.compile(r"(^|/)\.r9-journal~[0-9a-f]{8}$")
# The lock file a filing leaves in each folder it changed: it holds nothing, and is no page of a protocol.
LOCK_NAME = ".r9-lock"


def protocol_files(folder):
    """The names in a protocol folder but its lock file."""
    return sorted(name for name in os.listdir(folder) if name != LOCK_NAME)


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
        return timeless(TEMPORARY.sub(".~r9-write~*", text.replace(self.root, "<slot>")))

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
                step(save_entry, run, command.split("=", 1)[1], os.path.join(slot.results, "cnt1_1.html"))
            else:
                step(run.command, command)
            if test:
                step(run.wait_for, after(counts, test), f"the end of {command}", seconds)
            if command == "START_R9":
                time.sleep(1.0)  # a few blocks
        try:
            run.collect(120)
            outcome.status = run.process.returncode
        except subprocess.TimeoutExpired:
            outcome.notes.append("did not close itself")
    finally:
        run.kill()
    outcome.output = run.output.decode(errors="replace")
    # A SAVE_PRT sent again because the results were not ready yet is no part of what the run did.
    log = run.log()
    outcome.log = [line for n, line in enumerate(log) if line != NOT_READY and log[n + 1:n + 2] != [NOT_READY]]
    return outcome


def entry_steps(comment):
    """A configuration's run, its entry with the comment and its filing in place."""
    return [("START_R9", None, 0), ("SAVE_PRT=" + comment, None, 0), ("STOP_R9", None, 0)]


ENTRY_STEPS = entry_steps(COMMENT)
ENTRY_LINES = ["Получена команда START_R9", "Получена команда SAVE_PRT", "Получена команда STOP_R9"]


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
        return drive(slot, self.steps(slot) + [("CLOSE", None, 0)], env, wrapper)

    def steps(self, slot):
        return ENTRY_STEPS + [("NEW_SCN=" + self.scenario(slot), lambda line: "NEW_SCN" not in line, 60),
                              ("START_SCN", lambda line: line.startswith("Завершен сценарий"), 150)]

    @staticmethod
    def scenario(slot):
        return os.path.join(slot.program, "a.scn")

    def clean_log(self, slot):
        return ["Загружена конфигурация " + slot.configuration(), *self.lines(slot), "Получена команда CLOSE",
                CLOSE_LINE]

    def lines(self, slot):
        scenario = self.scenario(slot)
        rows = [f"{name}={state}" for name in ("first", "second") for state in ("Загрузка", "Исполнение", "Выполнена")]
        return [*ENTRY_LINES, "Получена команда NEW_SCN", "Загружен сценарий " + scenario, "Получена команда START_SCN",
                "Исполнение сценария " + scenario, *rows, "Итог Выполнен", "Завершен сценарий " + scenario]

    def protocols(self, slot):
        """The folders that hold filed protocols, and a comment each holds."""
        return [(slot.results, COMMENT)]

    def check(self, slot, earlier, now):
        return []


class ConfigRun(BatchRun):
    """The batch run's first part alone: the configuration loaded by the schedule, START_R9, an entry by
    SAVE_PRT, STOP_R9 (which files it in place) and CLOSE; the result folder holds an earlier such run's
    protocol."""

    def steps(self, slot):
        return ENTRY_STEPS

    def lines(self, slot):
        return ENTRY_LINES


class FilingRun:
    """A protocol left open in the work folder Report/Temp1 filed away at start into Report/UnsavedProtocol,
    which holds an earlier protocol, without a comment, as a start after a power cut files it; then CLOSE.
    Where that filing fails, batch control files the protocol into the result folder at the close."""

    def prepare(self, slot, fixtures):
        scratch = os.path.join(slot.root, "killed")
        os.makedirs(scratch)
        leave_protocol_open(slot.program, scratch, COMMENT)
        outcome = self.run(slot, {})
        if outcome.status != 0 or outcome.log != self.clean_log(slot) or protocol_files(self.work(slot)):
            raise AssertionError(f"the earlier filing failed ({outcome.status}): {outcome.log}")
        os.makedirs(slot.results, exist_ok=True)
        for name in protocol_files(self.unsaved(slot)):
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
        left = {n: d for n, d in earlier["program"].items() if n.startswith(prefix) and not n.endswith("/" + LOCK_NAME)}
        stays = {n: d for n, d in now["program"].items() if n.startswith(prefix) and not n.endswith("/" + LOCK_NAME)}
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


KINDS_OF_RUN = {"batch": BatchRun(), "config": ConfigRun(), "filing": FilingRun()}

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



def config_run_listed(folder, program, fixtures):
    """The configuration run once under the fault shim: its kind, its slot, the shim's environment and the
    calls the run made in the result folder. Only the result folder's calls are counted: the log's and the
    mailbox's vary with the machine's speed."""
    kind = KINDS_OF_RUN["config"]
    slot = Slot(folder)
    slot.setup(kind, fixtures)
    env = {"LD_PRELOAD": preload(program, build_shim(folder)), "R9_FAULT_DIRS": slot.results}
    listing = os.path.join(folder, "listing.txt")
    slot.restore()
    kind.run(slot, dict(env, R9_FAULT_LOG=listing))
    return kind, slot, env, shim_calls(listing)


def written_files(calls, folder):
    """The files of `folder` that a run's calls open for writing, rename onto or remove, by relative name with
    the time in a page's name left out (each slot's pages are named by the time they were made at)."""
    names = set()
    for _, _, _, _, paths, _ in calls:
        for path in paths:
            path = TEMPORARY.sub("", path)
            if path.startswith(folder + "/"):
                names.add(timeless(os.path.relpath(path, folder)))
    return names


def timeless(name):
    return PAGE_TIME.sub("<time> _", name)



def files_faults(kind, slot, earlier, now, written, clean_files):
    """What a run left of the files, from the slot's state before it (`earlier`) to `now`: every file it does
    not write as it was; each it writes as it was or whole (the settings and configuration files parse with
    the sections and keys of the old or of the clean run's file, the pages a filing appends to still begin
    with what they held); no marked file anywhere; every protocol folder's pages whole and
    linked; and what the kind of run checks."""
    findings = []
    for name, old in earlier["program"].items():
        data = now["program"].get(name)
        # What the program keeps for itself only while a change is under way goes when a start plays it back.
        if name in CONTROLLER_FILES or RECORDS.search(name) or MARKED.search(name):
            continue
        if timeless(name) in written:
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
        findings += [f"{name} left" for name in folder if MARKED.search(name)]
    filed = dict(kind.protocols(slot))
    for folder in protocol_folders(slot):
        findings += [f"{folder}: {fault}" for fault in protocol_faults(folder, filed.get(folder))]
    return findings + kind.check(slot, earlier, now)


def protocol_folders(slot):
    """The folders of the slot that hold filed protocols, or protocols being built: the result folder and
    the program's report folders."""
    report = os.path.join(slot.program, "Report")
    folders = [slot.results] + sorted(os.path.join(report, name) for name in os.listdir(report)) \
        if os.path.isdir(report) else [slot.results]
    return [folder for folder in folders if os.path.isdir(folder)]


class Sweep:
    """What a script that runs the program once per file call sets up: a folder of its own, the shim built
    there, a slot per job prepared for the kind of run, the clean run's list of calls, and the runs spread
    over the slots."""

    def __init__(self, program, kind, jobs, prefix):
        Run.program = os.path.abspath(program)
        self.kind = kind
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.runs = os.path.join(self.root, "runs")
        self.slots = [Slot(os.path.join(self.root, f"slot{n}")) for n in range(max(1, jobs))]
        self.preload = None

    def prepare(self, fixtures):
        self.preload = preload(Run.program, build_shim(self.root))
        with concurrent.futures.ThreadPoolExecutor(len(self.slots)) as pool:
            list(pool.map(lambda slot: slot.setup(self.kind, fixtures), self.slots))

    def env(self, slot, **extra):
        """The environment of a run in the slot under the shim, which watches its two folders."""
        return dict({"LD_PRELOAD": self.preload, "R9_FAULT_DIRS": f"{slot.program}:{slot.results}"}, **extra)

    def listing(self, wrapper=()):
        """A clean run in the first slot: its calls, the files it left and its log."""
        slot = self.slots[0]
        log = os.path.join(self.root, "listing.txt")
        slot.restore()
        outcome = self.kind.run(slot, self.env(slot, R9_FAULT_LOG=log), wrapper)
        if outcome.status != 0 or outcome.log != self.kind.clean_log(slot):
            raise AssertionError(f"the listing run failed ({outcome.status}): {outcome.log}\n{outcome.output[-3000:]}")
        return shim_calls(log), slot.files(), outcome.log

    def each(self, targets, work):
        """work(slot, target) for every target, each in a slot free then and restored first; the results in the
        targets' order, each as soon as it and those before it are there."""
        free = queue.Queue()
        for slot in self.slots:
            free.put(slot)

        def run(target):
            slot = free.get()
            try:
                slot.restore()
                return work(slot, target)
            finally:
                free.put(slot)

        with concurrent.futures.ThreadPoolExecutor(len(self.slots)) as pool:
            yield from pool.map(run, targets)

    def results(self, targets, work, line):
        """What `each` gives, each result printed as `line` tells it, marked FAULT when it has findings."""
        results = []
        for result in self.each(targets, work):
            results.append(result)
            print(f"{'FAULT' if result['findings'] else 'ok   '} {line(result)}", flush=True)
        return results

    @staticmethod
    def report(text, path, results):
        """The report printed and, with a path, written there; the script's exit status."""
        print(text)
        if path:
            with open(path, "w") as f:
                f.write(text)
        return 1 if any(r["findings"] for r in results) else 0

    def run_folder(self, name):
        """A folder of its own for what a run leaves to look at: the shim's list of its calls and the like."""
        folder = os.path.join(self.runs, name)
        os.makedirs(folder)
        return folder

    @staticmethod
    def keep(slot, folder, outcome, suffix=""):
        """The run's output, log and debug file, into its folder."""
        with open(os.path.join(folder, f"output{suffix}.txt"), "w") as f:
            f.write(outcome.output)
        for name in ("R9_307.msg", "debug.txt"):
            if os.path.exists(os.path.join(slot.program, name)):
                shutil.copy(os.path.join(slot.program, name), os.path.join(folder, name + suffix))

    def finish(self, keep):
        if keep:
            print(f"run folders kept in {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def arguments_parser(doc, act, jobs):
    """The arguments both scripts take; `act` says what each run does to its call ("fail", "kill at")."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("fixtures")
    parser.add_argument("--run", choices=sorted(KINDS_OF_RUN), default="batch",
                        help="the whole batch run, its configuration run alone, or the filing of a protocol left "
                        "open at start")
    parser.add_argument("--jobs", type=int, default=jobs, help="runs at a time")
    parser.add_argument("--sample", type=int, default=0, help=f"{act} this many calls, spread over the run")
    parser.add_argument("--report", help="write the results as markdown into this file")
    parser.add_argument("--keep", action="store_true", help="keep the run folders")
    return parser


def spread(targets, sample):
    """`sample` of the targets, spread evenly over them; all of them without a sample."""
    if not sample or sample >= len(targets):
        return targets
    step = len(targets) / sample
    return [targets[int(i * step)] for i in range(sample)]

#!/usr/bin/env python3
"""Where a cut meets the rest of the program: a start that cannot file the protocol a cut left open in the result
folder (the folder's lock kept past the wait by another analyser), a start that leaves a cut entry's journal for
later (the lock kept past the play-back's wait), and a filing away into a folder another analyser writes, cut before
the filing's renames and after all of its writes, while that analyser enters and files there. Every entry stands
whole or is refused, told; nothing is written among a cut change's bytes; the other analyser's entries are never
refused for the cut filing's sake; a protocol is filed once, every link leading to a page and anchor that exist. And a
start that keeps a recording a kill cut off, itself cut at each of its calls: the recording stands whole under one
kept name, told where. And a start that finds a protocol open whose cut entry's journal another start holds, about to
play it: the protocol is left to that start, and the folder stands whole once both are over. And a start beside a
running entry or filing whose journal stands uncommitted: it leaves that journal to its writer, whose change stands.

usage: after_a_cut.py <r9 program> <fixtures folder> [case ...]"""
import concurrent.futures
import fcntl
import os
import re
import shutil
import sys
import time

from batch_faults import COMMENT, JOURNAL, MARKED, build_shim, config_run_listed, drive, preload, shim_calls
from batch_program import (CONTENTS_PAGE, LIST_PAGE, OPEN_FIELD, ProgramFolder, Run, enter_and_file, entry_run,
                           expect_equal, leave_protocol_open, page_text, protocol_faults, run_cases, save_entry,
                           sent_until)
from power_cut import cut_power, folder_state

PROGRAM = os.path.abspath(sys.argv[1])
Run.program = PROGRAM
FIXTURES = sys.argv[2]
ONLY = sys.argv[3:]
CLOSE_LINE = "Закрытие программы."
LOCK_NAME = ".r9-lock"
POSTPONED = "Прерванная запись в папке будет убрана"
NOT_FILED = " не произведено!"
SECOND_NAME = "У файла есть второе имя (жесткая ссылка)"
ROW = re.compile(r'<tr align=center><td align=left><A href="[^"]*"><STRONG><SMALL>(.*?)</SMALL>', re.S)


def program_folder(folder):
    os.makedirs(os.path.join(folder, "Config"), exist_ok=True)
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), os.path.join(folder, "Config", "line3.cfg"))
    return folder


def schedule(folder, results):
    return ["TIME_PERIOD_MS=100", "CLOSE_PROGRAM = NO", "CONFIG_NAME = " + os.path.join(folder, "Config", "line3.cfg"),
            "RESULT_PATH = " + results]


class HeldLock:
    """The folder's lock file locked as another analyser's entry or filing locks it, until released."""

    def __init__(self, folder):
        self.file = open(os.path.join(folder, LOCK_NAME), "a+b")
        fcntl.flock(self.file, fcntl.LOCK_EX)

    def release(self):
        if not self.file.closed:
            self.file.close()


class FolderAtTheLock:
    """A folder put under the name of the folder's lock file in its place (by another user, a copying tool), until
    taken away: no lock can be had there, and none is missing either."""

    def __init__(self, folder):
        self.path = os.path.join(folder, LOCK_NAME)
        if os.path.lexists(self.path):
            os.unlink(self.path)
        os.mkdir(self.path)

    def release(self):
        if os.path.isdir(self.path):
            os.rmdir(self.path)


def rows_of(results, comment):
    """How many contents rows carry an own entry's comment (none where no contents page stands)."""
    if not os.path.exists(os.path.join(results, CONTENTS_PAGE)):
        return 0
    return sum(f"&nbsp({comment})</FONT>" in title for title in ROW.findall(page_text(results, CONTENTS_PAGE)))


def open_fields(results):
    return sum(page_text(results, page).count(OPEN_FIELD) for page in (LIST_PAGE, CONTENTS_PAGE)
               if os.path.exists(os.path.join(results, page)))


def start_that_cannot_file(folder):
    """A run killed after its entry leaves its protocol open in the result folder; the next start cannot file it,
    the folder's lock kept past the wait by another analyser, and says so. Once the lock is free, the run's entry
    files the protocol left open first and opens a protocol of its own, whole: no row leading to a section written
    nowhere."""
    program = program_folder(os.path.join(folder, "a"))
    results = os.path.join(folder, "results")
    entry_run(program, results, "first", kill=True)
    held = HeldLock(results)
    run = Run(program, schedule(program, results))
    try:
        run.wait_for(lambda: any(line.endswith(NOT_FILED) for line in run.log()), "the start's filing's failure", 90)
        held.release()
        enter_and_file(run, "second", os.path.join(results, CONTENTS_PAGE))
    finally:
        held.release()
        run.kill()
    expect_equal(protocol_faults(results), [], "the result folder")
    expect_equal((rows_of(results, "first"), rows_of(results, "second"), open_fields(results)), (1, 1, 0),
                 "rows of the entry left open and of the next one, and comment fields left open")


def journal_left_for_later(folder, blocker=HeldLock):
    """A run killed inside its entry (before the commit mark) leaves its journal in the result folder; the next start
    cannot play it back, the lock kept past the wait, and says so once. Nothing of that run writes there before the
    journal is played: the lock free, its start's filing plays the journal back first, and the run's entry and
    filing stand whole after it; no journal is left, the cut entry is gone."""
    kind, a, env, calls = config_run_listed(os.path.join(folder, "a"), PROGRAM, FIXTURES)
    contents = os.path.join(a.results, CONTENTS_PAGE)
    numbered = list(enumerate(calls, 1))
    writes = lambda test: [n for n, (call, _, _, _, paths, _) in numbered if call == "write" and test(paths[0])]
    data = writes(lambda path: path.endswith("_data_1.html"))[0]
    entry_contents = min(n for n in writes(lambda path: path == contents) if n > data)
    number = min(n for n in writes(lambda path: JOURNAL.search(path)) if n > entry_contents)
    a.restore()
    killed = kind.run(a, dict(env, R9_FAULT_LOG=os.path.join(folder, "kill.txt"), R9_FAULT_ACTION="kill",
                              R9_FAULT_KIND="any", R9_FAULT_WHEN=str(number)))
    expect_equal(killed.status, -9, "the kill")
    if not any(JOURNAL.search(name) for name in os.listdir(a.results)):
        raise AssertionError("the kill left no journal")
    held = blocker(a.results)
    run = Run(a.program, schedule(a.program, a.results))
    try:
        run.wait_for(lambda: any(POSTPONED in line for line in run.log()), "the play-back's postponement", 90)
        held.release()
        log = enter_and_file(run, "after", contents)
    finally:
        held.release()
        run.kill()
    expect_equal(sum(POSTPONED in line for line in log), 1, f"the postponement told once: {log}")
    expect_equal([name for name in os.listdir(a.results) if MARKED.search(name)], [], "what the run left")
    expect_equal(protocol_faults(a.results), [], "the result folder")
    # The earlier run's protocol holds one entry of the comment; the cut one is gone.
    expect_equal((rows_of(a.results, COMMENT), rows_of(a.results, "after"), open_fields(a.results)), (1, 1, 0),
                 "rows of the earlier entry and of the run's, and comment fields left open")


def journal_left_behind_a_folder_at_the_lock(folder):
    """As a journal left for later, where a folder stands under the lock file's name instead of a held lock: the start
    leaves the journal for later as it does for a busy lock, told once, never playing it back unlocked; once the
    folder is gone, the run's entry plays it back first."""
    journal_left_for_later(folder, FolderAtTheLock)


def filing_away_beside_another(folder):
    """Program a's start files the protocol a cut left in its work folder away into Report/UnsavedProtocol, which
    program b uses as its result folder and has a protocol open in; a is killed before the filing's first rename
    there and, in a second round, at its last call there (every page written, the journal not committed). b enters
    once more meanwhile, unrefused, and files its protocol in place; a's next start takes the cut filing back and
    files the protocol once: b's entries stand once each, a's entry once, every link leads to what exists."""
    a = program_folder(os.path.join(folder, "a"))
    b = program_folder(os.path.join(folder, "b"))
    shared = os.path.join(a, "Report", "UnsavedProtocol")
    scratch = os.path.join(folder, "scratch")
    os.makedirs(scratch)
    leave_protocol_open(a, scratch, COMMENT)
    template = os.path.join(folder, "template")
    shutil.copytree(a, template, symlinks=True)
    shim = os.path.join(folder, "shim")
    os.makedirs(shim)
    env = {"LD_PRELOAD": preload(PROGRAM, build_shim(shim)), "R9_FAULT_DIRS": shared}

    a_folders = ProgramFolder(a, os.path.join(folder, "a-results"))

    def round_with(fault_env):
        shutil.rmtree(a)
        shutil.copytree(template, a, symlinks=True)
        shutil.rmtree(os.path.join(b, "Report"), ignore_errors=True)
        os.makedirs(shared, exist_ok=True)
        run_b = Run(b, schedule(b, shared))
        try:
            configuration = "Загружена конфигурация " + os.path.join(b, "Config", "line3.cfg")
            run_b.wait_for(lambda: run_b.log()[:1] == [configuration], "b's configuration's log line")
            run_b.command("START_R9")
            time.sleep(1.0)  # a few blocks
            save_entry(run_b, "beta1", os.path.join(shared, CONTENTS_PAGE))
            outcome = drive(a_folders, [("CLOSE", None, 0)], fault_env)
            save_entry(run_b, "beta2", os.path.join(shared, CONTENTS_PAGE))
            run_b.command("STOP_R9")
            run_b.command("CLOSE")
            log_b = run_b.finish()
        finally:
            run_b.kill()
        return outcome, log_b

    listing = os.path.join(folder, "listing.txt")
    round_with(dict(env, R9_FAULT_LOG=listing))
    calls = list(enumerate(shim_calls(listing), 1))
    renames = [n for n, (call, *_) in calls if call.startswith("rename")]
    points = {"before the filing's first rename": renames[0], "after its renames": renames[-1] + 1}
    # A filing that appends to the pages there writes after its renames: cut once every byte is written.
    appends = [n for n, (call, *_) in calls if n > renames[-1] and call in ("write", "pwrite", "pwrite64", "writev")]
    if appends:
        points["after its appends"] = appends[-1] + 1
    findings = []
    for what, number in points.items():
        outcome, log_b = round_with(dict(env, R9_FAULT_LOG=os.path.join(folder, f"kill{number}.txt"),
                                         R9_FAULT_ACTION="kill", R9_FAULT_KIND="any", R9_FAULT_WHEN=str(number)))
        if outcome.status != -9:
            findings.append(f"{what}: a was not killed ({outcome.status})")
        findings += [f"{what}: b told {line}" for line in log_b if SECOND_NAME in line or NOT_FILED in line]
        restarted = drive(a_folders, [("CLOSE", None, 0)], {})
        if restarted.status != 0 or restarted.log[-1:] != [CLOSE_LINE]:
            findings.append(f"{what}: a's start {restarted.status}: {restarted.log}")
        findings += [f"{what}: {fault}" for fault in protocol_faults(shared)]
        findings += [f"{what}: {name} left" for top in (a, shared) for name in os.listdir(top) if MARKED.search(name)]
        for comment, count in (("beta1", 1), ("beta2", 1), (COMMENT, 1)):
            if rows_of(shared, comment) != count:
                findings.append(f"{what}: {rows_of(shared, comment)} rows of {comment}")
        if open_fields(shared):
            findings.append(f"{what}: {open_fields(shared)} comment fields left open")
        work = os.path.join(a, "Report", "Temp1")
        if os.path.isdir(work) and [n for n in os.listdir(work) if n != LOCK_NAME]:
            findings.append(f"{what}: the work folder still holds {os.listdir(work)}")
    expect_equal(findings, [], "the shared folder after a's start")


def left_open_behind_another_filing(folder):
    """A run killed after its entry leaves its protocol open in the result folder; another analyser, started before,
    then enters and files its protocol there, which closes the folder's contents table after the open protocol. The
    next start, the killed program's or the other one's, still files the protocol left open: no comment field stays
    open."""
    for first in ("a", "b"):
        root = os.path.join(folder, first)
        a, b = program_folder(os.path.join(root, "a")), program_folder(os.path.join(root, "b"))
        results = os.path.join(root, "results")
        os.makedirs(results)
        run_b = Run(b, schedule(b, results))
        try:
            configuration = "Загружена конфигурация " + os.path.join(b, "Config", "line3.cfg")
            run_b.wait_for(lambda: run_b.log()[:1] == [configuration], "b's configuration's log line")
            # Taken once b's start is over: it looks at its result folder after that line, and must not meet a's
            # protocol there.
            run_b.command("START_R9")
            entry_run(a, results, "first", kill=True)
            enter_and_file(run_b, "other", os.path.join(results, CONTENTS_PAGE), started=True)
        finally:
            run_b.kill()
        expect_equal(open_fields(results), 2, "the protocol left open, in the list and the contents page")
        outcome = drive(ProgramFolder(a if first == "a" else b, results), [("CLOSE", None, 0)], {})
        expect_equal((outcome.status, outcome.log[-1:]), (0, [CLOSE_LINE]), f"{first}'s start")
        expect_equal(protocol_faults(results), [], f"the result folder after {first}'s start")
        expect_equal((rows_of(results, "first"), rows_of(results, "other"), open_fields(results)), (1, 1, 0),
                     f"after {first}'s start: rows of the entry left open and of the other's, comment fields open")


def left_open_while_another_start_plays_back(folder):
    """A run killed inside an entry leaves its protocol open and the entry's journal: its first entry killed once its
    pages are written, its second before it writes the contents page, or once its pages are written. Its program's
    next start holds that journal and stops before the folder's lock; meanwhile another analyser's start, of the same
    folder, finds the journal held and the protocol open. It leaves that protocol alone until the journal is played
    back: once both starts are over, a committed first entry stands once, filed, the cut one is gone, and every page
    is whole."""
    # (what is cut, its entry, the shim's kind of call on the contents page and which of them it is killed before)
    cuts = [("the first entry, its pages written", 1, "sync", 2),
            ("the second entry, before its contents page", 2, "write", 2),
            ("the second entry, its pages written", 2, "sync", 4)]
    findings = []
    for number, (what, entry, kind, when) in enumerate(cuts):
        try:
            start_beside_a_play_back(os.path.join(folder, str(number)), entry, kind, when)
        except AssertionError as error:
            findings.append(f"{what}: {error}")
    expect_equal(findings, [], "the rounds")


def start_beside_a_play_back(folder, entry, kind, when):
    """One round: a's entry `entry` killed before the `when`th call of `kind` on the contents page, then the starts."""
    a, b = program_folder(os.path.join(folder, "a")), program_folder(os.path.join(folder, "b"))
    results = os.path.join(folder, "results")
    os.makedirs(results)
    shim = os.path.join(folder, "shim")
    os.makedirs(shim)
    env = {"LD_PRELOAD": preload(PROGRAM, build_shim(shim)), "R9_FAULT_DIRS": results}
    contents = os.path.join(results, CONTENTS_PAGE)
    run = Run(a, schedule(a, results), env=dict(env, R9_FAULT_KIND=kind, R9_FAULT_MATCH=CONTENTS_PAGE,
                                                R9_FAULT_WHEN=str(when), R9_FAULT_ACTION="kill"))
    try:
        run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + os.path.join(a, "Config", "line3.cfg")],
                     "a's configuration's log line")
        run.command("START_R9")
        time.sleep(1.0)  # a few blocks
        if entry == 2:
            save_entry(run, "first", contents)
            run.wait_for(lambda: rows_of(results, "first") == 1 and
                         not any(MARKED.search(n) for n in os.listdir(results)), "the first entry committed")
        run.write("R9_307.mng", b"SAVE_PRT=cut\r\n")
        run.collect(120)
    finally:
        run.kill()
    journals = [name for name in os.listdir(results) if JOURNAL.search(name)]
    expect_equal((run.process.returncode, len(journals), open_fields(results)), (-9, 1, 2),
                 "the kill inside the entry: its status, the journals left, the comment fields open")
    gate = os.path.join(folder, "gate")
    start_a = Run(a, schedule(a, results), env=dict(env, R9_FAULT_KIND="open", R9_FAULT_MATCH=LOCK_NAME,
                                                    R9_FAULT_WHEN="1", R9_FAULT_ACTION="wait", R9_FAULT_GATE=gate))
    try:
        start_a.wait_for(lambda: os.path.exists(gate + ".reached"), "a's start at the folder's lock")
        with open(os.path.join(results, journals[0]), "rb") as journal:
            expect_equal(journal_held(journal), True, "a's start holding the journal")
        outcome = drive(ProgramFolder(b, results), [("CLOSE", None, 0)], {})
        expect_equal((outcome.status, outcome.log[-1:]), (0, [CLOSE_LINE]), "b's start")
        open(gate, "w").close()
        start_a.command("CLOSE")
        log_a = start_a.finish(120)
    finally:
        if not os.path.exists(gate):
            open(gate, "w").close()
        start_a.kill()
    expect_equal(log_a[-1:], [CLOSE_LINE], "a's start")
    expect_equal(protocol_faults(results), [], "the result folder")
    expect_equal([name for name in os.listdir(results) if MARKED.search(name)], [], "what the starts left")
    expect_equal((rows_of(results, "first"), rows_of(results, "cut"), open_fields(results)), (entry - 1, 0, 0),
                 "rows of the committed entry and of the cut one, and comment fields left open")


def journal_held(journal):
    """Whether another process holds the journal, as a start does while it plays it back."""
    try:
        fcntl.flock(journal, fcntl.LOCK_SH | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True


# A recording a kill cut off, as its files (its index and its samples) and the mark of its recording under way leave
# it in the Data folder.
RECORDING = "R9_WriteData1"
RECORDING_FILES = {".idx": b"cut index " + bytes(range(40)), ".adc": b"cut samples " + bytes(range(200, 256)) * 9}
KEPT_RECORDING = re.compile(re.escape(RECORDING) + r"_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?$")
KEPT_TOLD = "Запись результатов измерения, прерванного до его окончания, сохранена в файлах "


def kept_recording_faults(data, told):
    """What is amiss after the starts with the cut recording of RECORDING_FILES: it stands whole under one kept name
    and nowhere else, the mark gone, nothing marked left, and the starts' lines (`told`) name where it was kept."""
    names = os.listdir(data)
    faults = [f"{name} left" for name in names if name.startswith(RECORDING + ".") or MARKED.search(name)]
    bases = sorted({os.path.splitext(name)[0] for name in names if KEPT_RECORDING.match(os.path.splitext(name)[0])})
    if len(bases) != 1:
        return faults + [f"kept under {bases}"]
    for ext, data_bytes in RECORDING_FILES.items():
        path = os.path.join(data, bases[0] + ext)
        if not os.path.isfile(path) or open(path, "rb").read() != data_bytes:
            faults.append(f"{bases[0] + ext} not the cut recording's")
    where = [line[len(KEPT_TOLD):] for line in told if line.startswith(KEPT_TOLD)]
    if os.path.join(data, bases[0]) + ".*" not in where:
        faults.append(f"{bases[0]} kept untold: {told}")
    return faults + [f"told of another keep: {line}" for line in where if bases[0] not in line]


def keep_of_a_cut_recording_cut(folder):
    """A start keeps a recording a kill cut off (its files and the mark of a recording under way in the Data folder)
    under a name of its own and tells where. That start killed before each of its calls in the Data folder, or cut by
    a power cut after each of its syncs there, and the next start: the recording stands whole under one kept name,
    and where the keep got to its new name, one of the two starts told that name."""
    template = program_folder(os.path.join(folder, "template"))
    os.makedirs(os.path.join(template, "Data"))
    for ext, data_bytes in RECORDING_FILES.items():
        with open(os.path.join(template, "Data", RECORDING + ext), "wb") as f:
            f.write(data_bytes)
    open(os.path.join(template, "Data", RECORDING + ".run"), "wb").close()
    shim = os.path.join(folder, "shim")
    os.makedirs(shim)
    shim = preload(PROGRAM, build_shim(shim))

    def start(cut, fault_env):
        """The template's start in a program folder of the cut's own ("kill-<call>", "power-<call>"), under the shim,
        and the next start after what it left (a power cut: what it synced): what is amiss."""
        root = os.path.join(folder, cut)
        program, synced = os.path.join(root, "a"), os.path.join(root, "synced")
        shutil.copytree(template, program, symlinks=True)
        os.makedirs(synced)
        data = os.path.join(program, "Data")
        folders = ProgramFolder(program, os.path.join(root, "results"))
        before = folder_state([data])
        log = os.path.join(root, "calls.txt")
        first = drive(folders, [("CLOSE", None, 0)], dict(fault_env, LD_PRELOAD=shim, R9_FAULT_DIRS=data,
                                                          R9_FAULT_LOG=log, R9_FAULT_SYNCED=synced))
        if not fault_env:
            return first, shim_calls(log), kept_recording_faults(data, first.log)
        if first.status != -9:
            return first, [], [f"not killed ({first.status})"]
        if cut.startswith("power"):
            cut_power([data], before, shim_calls(log), synced)
        after = drive(folders, [("CLOSE", None, 0)], {})
        faults = [] if after.status == 0 and after.log[-1:] == [CLOSE_LINE] else [f"next start {after.status}: {after.log}"]
        return first, [], faults + kept_recording_faults(data, first.log + after.log)

    clean, calls, faults = start("uncut", {})
    expect_equal((clean.status, faults), (0, []), "the uncut start's keep")
    # Killed before each call; a power cut after each sync, the kill before the call after it.
    cuts = [("kill", n) for n in range(1, len(calls) + 1)]
    cuts += [("power", n + 1) for n, (kind, _, function, result, _, _) in enumerate(calls, 1)
             if kind == "sync" and function in ("fsync", "fdatasync") and result == 0 and n < len(calls)]
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        outcomes = pool.map(lambda cut: start(f"{cut[0]}-{cut[1]}", {"R9_FAULT_ACTION": "kill", "R9_FAULT_KIND": "any",
                                                                      "R9_FAULT_WHEN": str(cut[1])}), cuts)
        findings = [f"{cut} {'before' if cut == 'kill' else 'after'} {number - (cut == 'power')} "
                    f"({calls[number - 1 - (cut == 'power')][2]}): {fault}"
                    for (cut, number), (_, _, faults) in zip(cuts, outcomes) for fault in faults]
    expect_equal(findings, [], f"the kept recording after a start cut at {len(cuts)} points and the next start")


def start_beside_a_running_change(folder):
    """Another analyser's start while a's change runs in the shared folder, its journal named and held by a, not yet
    committed (the shim stops a before a call on the contents page): a's first entry into an empty folder before it
    writes the contents page, or once it wrote every page, a's second entry before it writes the contents page, and
    a's filing in place before it fills the contents page's field. b's start leaves the journal to its writer and
    tells nothing of it; a goes on once b's start is over or waits for the folder's lock, and its change stands
    whole once both programs closed: no start takes back a change whose writer runs."""
    # (what a does, its entries before the change stopped, the shim's kind of call on the contents page, its number)
    rounds = [("the first entry into an empty folder, before its contents page", 0, "write", 1),
              ("the first entry into an empty folder, its pages written", 0, "sync", 2),
              ("the second entry, before its contents page", 1, "write", 2),
              ("the filing in place, before its contents page's field", 1, "write", 2)]
    findings = []
    for number, (what, entries, kind, when) in enumerate(rounds):
        try:
            start_beside_a_running_round(os.path.join(folder, str(number)), what, entries, kind, when)
        except AssertionError as error:
            findings.append(f"{what}: {error}")
    expect_equal(findings, [], "the rounds")


def start_beside_a_running_round(folder, what, entries, kind, when):
    a, b = program_folder(os.path.join(folder, "a")), program_folder(os.path.join(folder, "b"))
    results = os.path.join(folder, "results")
    os.makedirs(results)
    shim = os.path.join(folder, "shim")
    os.makedirs(shim)
    shim = preload(PROGRAM, build_shim(shim))
    gate, busy = os.path.join(folder, "gate"), os.path.join(folder, "busy")
    contents = os.path.join(results, CONTENTS_PAGE)
    filing = what.startswith("the filing")
    run = Run(a, schedule(a, results), env={"LD_PRELOAD": shim, "R9_FAULT_DIRS": results, "R9_FAULT_KIND": kind,
                                            "R9_FAULT_MATCH": CONTENTS_PAGE, "R9_FAULT_WHEN": str(when),
                                            "R9_FAULT_ACTION": "wait", "R9_FAULT_GATE": gate})
    start_b = None
    try:
        run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + os.path.join(a, "Config", "line3.cfg")],
                     "a's configuration's log line")
        run.command("START_R9")
        time.sleep(1.0)  # a few blocks
        if entries:
            save_entry(run, "first", contents)
            run.wait_for(lambda: rows_of(results, "first") == 1 and
                         not any(MARKED.search(n) for n in os.listdir(results)), "the first entry committed")
        stopped = lambda: os.path.exists(gate + ".reached")
        if filing:
            run.write("R9_307.mng", b"STOP_R9\r\n")
            run.wait_for(stopped, "a's filing stopped")
        else:
            sent_until(run, "SAVE_PRT=running", stopped, "a's entry stopped")
        journals = [name for name in os.listdir(results) if JOURNAL.search(name)]
        held = []
        for name in journals:
            with open(os.path.join(results, name), "rb") as journal:
                held.append(journal_held(journal))
        expect_equal(held, [True], "a's change stopped: its journals, each held")
        # b's start: the shim tells when it waits for the folder's lock, which a holds.
        lock_file = os.path.join(results, LOCK_NAME)
        start_b = Run(b, schedule(b, results), env={"LD_PRELOAD": shim, "R9_FAULT_DIRS": lock_file, "R9_FAULT_BUSY": busy})
        started = ["Загружена конфигурация " + os.path.join(b, "Config", "line3.cfg")]
        start_b.wait_for(lambda: os.path.exists(busy) or start_b.log()[:1] == started, "b's start over or waiting")
        open(gate, "w").close()
        if not filing:
            run.wait_for(lambda: rows_of(results, "running") == 1, "a's entry after the stop")
            run.command("STOP_R9")
        run.wait_for(lambda: open_fields(results) == 0 and not any(MARKED.search(n) for n in os.listdir(results)),
                     "a's protocol filed")
        start_b.wait_for(lambda: start_b.log()[:1] == started, "b's start over")
        start_b.command("CLOSE")
        log_b = start_b.finish(120)
        run.command("CLOSE")
        log_a = run.finish(120)
    finally:
        if not os.path.exists(gate):
            open(gate, "w").close()
        for program in (run, start_b):
            if program:
                program.kill()
    expect_equal(log_b[1:], ["Получена команда CLOSE", CLOSE_LINE], "what b's start told")
    expect_equal(log_a[-1:], [CLOSE_LINE], "a's log's last line")
    expect_equal(protocol_faults(results), [], "the result folder")
    expect_equal([name for name in os.listdir(results) if MARKED.search(name)], [], "what the programs left")
    expect_equal((rows_of(results, "first"), rows_of(results, "running"), open_fields(results)),
                 (entries, 0 if filing else 1, 0), "rows of the entries, and comment fields left open")


CASES = [start_that_cannot_file, journal_left_for_later, filing_away_beside_another, left_open_behind_another_filing,
         journal_left_behind_a_folder_at_the_lock, keep_of_a_cut_recording_cut,
         left_open_while_another_start_plays_back, start_beside_a_running_change]

run_cases(CASES, ONLY)

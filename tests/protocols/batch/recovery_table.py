#!/usr/bin/env python3
"""The recovery after a cut as a table of real runs of two programs, a and b, filing into one folder.

Each row: a's change of one kind cut at one of its file calls, killed (SIGKILL, what the kernel has of the files
stays) or by a power cut (only what a had synced stays: power_cut.py); then b, started before, does one thing in
the folder; then the next starts, in one order; then the folder is looked at.

The kinds of a's change, each its own run from its own folders:
- "first entry, empty folder": the entry that makes the frameset, list and contents pages;
- "first entry", "entry", "filing in place": a run's two entries and STOP_R9's filing, in a folder holding an
  earlier protocol;
- "first entry, b entering in its second": a's first entry there, the wall clock of a's runs and of b standing
  still in one second (the fault shim's R9_FAULT_CLOCK), so that b's entries are named by the second a's was;
- "start's filing": the start filing the protocol a run killed after its entry left open in the folder;
- "start's filing beside b's open protocol, no locks": the same on a file system without locks (the fault shim refuses
  every lock in the folder), while b, running, holds a protocol of its own open there, which the start then fills
  blank too; b's one action is to enter once more and file it after the cut, and the next starts are a's then b's or
  b's then a's (two starts at once are no safe order where nothing locks);
- "play-back": the start playing back the journal of an entry killed before its commit mark;
- "filing away": the start filing a protocol a cut left in the work folder away into Report/UnsavedProtocol,
  which holds an earlier protocol and is b's result folder.
a is cut before each call that changes a file or a folder (a kill before a sync leaves what the kill before the
next call leaves), and by a power cut after each fsync or fdatasync (only those change what lasts).

What b does meanwhile: nothing; two entries, then killed once they are committed (its protocol left open); two
entries and its filing in place; or a change of its own cut, its journal left on disk: its second entry killed
before it writes the contents page, or once it wrote every page (its bytes after a's cut ones in the contents
page), its first entry killed once it wrote its list item, or once it wrote every page, its filing in place
killed between the comment field of its list item and that of its contents heading, or once it closed its table,
before it syncs the page. Where both cut changes have bytes in one page, b's journal is named to be played after
a's, so that b's bytes are found where the play-back of a's moved them; where a's cut first entry made the frameset
of an empty folder, that name would play the frameset's maker first, and a start must play b's first all the same
(with b's first entry cut once it wrote every page, the frameset otherwise stays leading nowhere).

The next starts, each told CLOSE: a's then b's; b's then a's; both at once; a's with the folder's lock held by
another (the journal or the filing left for later, told), then a's run with an entry once the lock is free, then
b's, then a's once more (a journal left for later in a folder no write of that run reached waits for it); and,
where the cut left a change whose bytes the start takes back from the list or contents page, a's start stopped
before that write while b, started before, enters: b's entry must wait for the folder's lock, not be written;
where the kill left a journal of a's in the shared folder, a's start with its schedule naming another result folder,
then b's: a's start finds the journal by its program folder's record of the folder alone and plays it back; and b's
start, then b's entry, its protocol left open, while a's start runs, then b's next entry and filing: a's start leaves
b's protocol to b.

Each row checks that it reached the state it names: a's start with the lock held is known by its configuration's
line in its own log (the log of the run before is taken away), and what it found to play back or file in the
shared folder must stay there, told; b's cut is checked to have left its journal and its bytes in the pages named;
b's entry in a's second by the second that names its data page (b's action is tried again, its held clock moved by
as much as it missed, and a row whose b never entered in a's second counts as not reached, not as passed); a's start
stopped before its write by the shim's gate, b's entry waiting by its failed try of the lock; a's start for another
folder by a's journal standing in the shared folder, recorded in a's program folder; b's protocol held open by its
comment fields standing open while a's start runs; b's protocol held across a's cut without locks by its comment
field standing open beside a's and by b's word that the folder keeps no locks.

In every row: every entry of b stands once (the one cut inside gone or whole), every entry of a committed before
the cut stands once and the cut one is gone or whole (a play-back's entry gone), the earlier protocol's pages begin
as they did, every protocol (by its anchor) has one comment field in the list and one in the contents page, filled,
the same, and holding a comment of its own entries (or what a filing gives one without), each leading to a data
page of its own, no page holds a NUL byte,
the frameset stands beside the list and contents pages, every link leads to a page and an anchor that exist, no
anchor stands twice, nothing marked (a journal, a temporary, a kept copy) is left, no work folder holds a protocol,
(where b's filing was cut once it closed its table) no protocol's part of the contents page closes its table twice,
every program ended with status 0 and "Закрытие программы.", and what the programs told is what happened: a failure
or a postponement only where the lock was held, "check the file for a part of the entry" only where something of
that entry is in the page, the work without locks only where the folder keeps none. Where b held its protocol
across a's cut, it stands filed under b's comment.

usage: recovery_table.py <r9 program> <fixtures folder> [--sample N] [--jobs N] [--changes kind;...]
                         [--without kind or action;...] [--actions action;...] [--orders order;...] [--written-back]
                         [--only row]
                         [--report file.md] [--keep]
The whole table takes about an hour with the optimised program and ten jobs; CI runs a sample that covers every
kind, cut, action and order. prove_table.py takes each rule of the recovery out in turn and runs the rows of its
cell, which must fail."""
import argparse
import collections
import concurrent.futures
import errno
import fcntl
import os
import queue
import re
import shutil
import sys
import tempfile
import threading
import time

from batch_faults import COMMENT, JOURNAL, MARKED, build_shim, drive, preload, shim_calls, spread
from batch_program import (ACK, ANCHOR_NAME, CONTENTS_PAGE, CONTENTS_ROW, HEADER, LIST_PAGE, NOT_READY, OPEN_FIELD,
                           SANITIZER, ProgramFolder, Run, enter_and_file, entry_run, leave_protocol_open, page_text,
                           protocol_faults, save_entry)
from power_cut import check_model, cut_power, folder_state

CLOSE_LINE = "Закрытие программы."
LOCK_NAME = ".r9-lock"
COMMANDS = {f"Получена команда {command}" for command in ("START_R9", "SAVE_PRT", "STOP_R9", "CLOSE")}
# What a start tells of a folder whose lock another program keeps, and what the failure of a filing ends with.
LOCK_HELD = ("Прерванная запись в папке будет убрана", " не произведено!", "Занято другой программой",
             "Запись в протокол не произведена: сначала должен быть сохранен протокол", "Протокол оставлен в каталоге ",
             "/" + ".r9-lock")
# A folder whose lock another program keeps is named as the file that could not be opened.
LOCKED_FOLDER = re.compile(r"^Не могу открыть файл .*/$")
# What a program tells of a folder whose file system keeps no locks, and so works there unlocked.
UNLOCKED = "не поддерживает блокировки"
LEFT_IN_FILE = re.compile(r"^Файл оставлен как есть: после прерванной записи .*записи «([^»]*)»: (.*)$")
ROW = re.compile(r'<tr align=center><td align=left><A href="[^"]*"><STRONG><SMALL>(.*?)</SMALL>', re.S)
# b's own cut inside its first or second entry or its filing (`entry`): killed before the `when`th of its calls of
# `kind` whose
# path holds `match`; the pages (parts of their names) that then hold bytes of that entry. An entry of a protocol
# writes its data and settings pages, the list page for its first entry, then the contents page, starts their
# write-back, syncs each, and commits.
# With `last`, b's journal is played after a's, as its random name may have it: a's cut bytes, which stand before
# b's in the page, go first, and b's are found where that moved them.
BCut = collections.namedtuple("BCut", "entry kind match when pages last")
FILING = 3  # the `entry` of a cut of b's filing in place, after its two entries
TABLE_CLOSED = "its filing cut once its table is closed"
B_CUTS = {"its own cut": BCut(2, "write", CONTENTS_PAGE, 2, ("_data_",), False),
          "its own cut, pages written": BCut(2, "sync", CONTENTS_PAGE, 4, ("_data_", CONTENTS_PAGE), True),
          "its first entry cut, listed": BCut(1, "write", CONTENTS_PAGE, 1, ("_data_", LIST_PAGE), True),
          "its first entry cut, pages written": BCut(1, "sync", CONTENTS_PAGE, 2, ("_data_", LIST_PAGE, CONTENTS_PAGE),
                                                     True),
          "its filing cut between its fields": BCut(FILING, "write", CONTENTS_PAGE, 3, (LIST_PAGE,), True),
          TABLE_CLOSED: BCut(FILING, "sync", CONTENTS_PAGE, 5, (LIST_PAGE, CONTENTS_PAGE),
                                                           True)}
JOURNAL_NAME = ".r9-journal~"
LAST_JOURNAL = JOURNAL_NAME + "ffffffff"
ACTIONS = ("nothing", "entries", "filing", *B_CUTS)
MEANWHILE = "b enters as a's start writes back"
ELSEWHERE = "a's start for another folder first"
HELD = "a's start while b holds its protocol open"
ORDERS = ("a first", "b first", "both at once", "a's left for later", MEANWHILE, ELSEWHERE, HELD)
# The folder of another result folder a's schedule may name at its next start.
OTHER_RESULTS = "elsewhere"
# The program's settings, and their line of the folder protocols were last written into, which its start looks at.
SETTINGS = "R9.ini"
LAST_PROTOCOLS_FOLDER = b"DirReport="


class Program(ProgramFolder):
    def make(self, fixtures):
        os.makedirs(os.path.join(self.program, "Config"), exist_ok=True)
        shutil.copy(os.path.join(fixtures, "batch", "line3.cfg"), self.configuration())


def copy_folder(source, target):
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source, target, symlinks=True)


def empty_folder(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)


def fill_folder(folder, source):
    """The folder made to hold what `source` holds, the folder itself kept: a program running meanwhile may hold it
    open."""
    empty_folder(folder)
    for name in os.listdir(source):
        path = os.path.join(source, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.copytree(path, os.path.join(folder, name), symlinks=True)
        else:
            shutil.copy2(path, os.path.join(folder, name), follow_symlinks=False)


def rows_of(folder, comment):
    """How many contents rows carry an entry's comment."""
    if not os.path.exists(os.path.join(folder, CONTENTS_PAGE)):
        return 0
    return sum(f"&nbsp({comment})</FONT>" in title for title in ROW.findall(page_text(folder, CONTENTS_PAGE)))


def marked_names(*folders):
    return sorted(os.path.relpath(os.path.join(top, name), os.path.dirname(folders[0]))
                  for folder in folders for top, subdirs, names in os.walk(folder) for name in names + subdirs
                  if MARKED.search(name))


class Slot:
    """A worker's folders: a's program folder, its result folder and b's program folder, at fixed paths, and a
    template of a and its result folder per kind of run, made at those paths."""

    def __init__(self, root, fixtures):
        self.root, self.fixtures = root, fixtures
        self.a = Program(os.path.join(root, "a"), os.path.join(root, "results"))
        self.b_folder = os.path.join(root, "b")
        self.templates = os.path.join(root, "templates")
        self.earlier = {}

    def template(self, run):
        return os.path.join(self.templates, run.name)

    def prepare(self, run):
        for folder in (self.a.program, self.a.results, self.b_folder):
            shutil.rmtree(folder, ignore_errors=True)
        self.a.make(self.fixtures)
        os.makedirs(self.a.results)
        self.earlier[run.name] = run.prepare(self)
        for folder in (self.a.program, self.a.results):
            copy_folder(folder, os.path.join(self.template(run), os.path.basename(folder)))

    def restore(self, run):
        for folder in (self.a.program, self.a.results):
            copy_folder(os.path.join(self.template(run), os.path.basename(folder)), folder)
        shutil.rmtree(self.b_folder, ignore_errors=True)

    def b(self, run):
        return Program(self.b_folder, run.shared(self))

    def save(self, target):
        for folder in (self.a.program, self.a.results, self.b_folder):
            if os.path.isdir(folder):
                copy_folder(folder, os.path.join(target, os.path.basename(folder)))

    def load(self, source):
        for folder in (self.a.program, self.a.results, self.b_folder):
            shutil.rmtree(folder, ignore_errors=True)
            if os.path.isdir(os.path.join(source, os.path.basename(folder))):
                copy_folder(os.path.join(source, os.path.basename(folder)), folder)


def snapshot(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
            if os.path.isfile(os.path.join(folder, name)) and name != LOCK_NAME}


def entry_killed_at_contents(slot, comment, shim):
    """An entry of a killed before it writes the contents page: its journal on disk, uncommitted."""
    env = {"LD_PRELOAD": shim, "R9_FAULT_DIRS": slot.a.results, "R9_FAULT_KIND": "write",
           "R9_FAULT_MATCH": CONTENTS_PAGE, "R9_FAULT_WHEN": "1", "R9_FAULT_ACTION": "kill",
           "R9_FAULT_LOG": os.path.join(slot.root, "cut-entry.txt")}
    fresh_log(slot.a)
    run = Run(slot.a.program, schedule(slot.a), env=env)
    try:
        wait_for_start(run, slot.a, "a's start")
        time.sleep(1.0)  # a few blocks
        run.write("R9_307.mng", f"SAVE_PRT={comment}\r\n".encode("cp1251"))
        run.collect(120)
    finally:
        run.kill()
    if run.process.returncode != -9 or not any(JOURNAL.search(n) for n in os.listdir(slot.a.results)):
        raise AssertionError(f"the entry was not cut inside: {run.process.returncode}, {os.listdir(slot.a.results)}")


def wait_for_start(run, program, what):
    """Until the start is over, its START_R9 taken. Not its configuration's line: the start looks at its result folder
    (plays back what a cut left there, files a protocol left open) after it, and reads its mailbox only once that is
    done, so that what the folder is given after this is met by the run's entries, never by its start. The program's
    log must have been taken away before its start (fresh_log): the log of its run before holds that line too."""
    line = "Загружена конфигурация " + program.configuration()
    run.wait_for(lambda: line in run.log(), what, 120)
    run.command("START_R9")


def fresh_log(program):
    """The log of the program's run before taken away, which its start replaces: a line found there after the
    start is this start's."""
    path = os.path.join(program.program, "R9_307.msg")
    if os.path.exists(path):
        os.remove(path)


# The work of the starts that needs the shared folder's lock: a journal there, a protocol open there.
SHARED_WORK = "shared: "


def waiting_work(slot, run):
    """What a start finds to play back or file: the journals of a's and the shared folder, the comment fields open in
    the shared folder's list and contents pages, the protocols in a's work folders."""
    shared = run.shared(slot)
    work = [SHARED_WORK + name for name in os.listdir(shared) if JOURNAL.search(name)]
    for page in (LIST_PAGE, CONTENTS_PAGE):
        if os.path.isfile(os.path.join(shared, page)):
            work += [f"{SHARED_WORK}{page} open field {n + 1}" for n in range(page_text(shared, page).count(OPEN_FIELD))]
    for folder in (slot.a.program, slot.a.results):
        if folder != shared and os.path.isdir(folder):
            work += [os.path.relpath(os.path.join(folder, name), slot.root) for name in os.listdir(folder)
                     if JOURNAL.search(name)]
    report = os.path.join(slot.a.program, "Report")
    for name in sorted(os.listdir(report)) if os.path.isdir(report) else []:
        if name.startswith("Temp") and os.path.isdir(os.path.join(report, name)):
            if any(page.endswith(".html") for page in os.listdir(os.path.join(report, name))):
                work.append(f"a protocol in {name}")
    return sorted(work)


def schedule(program):
    return ["TIME_PERIOD_MS=100", "CLOSE_PROGRAM = NO", "CONFIG_NAME = " + program.configuration(),
            "RESULT_PATH = " + program.results]


class TableRun:
    """One run of a with the changes it makes: how its folders are prepared, its commands, the folder it shares with
    b, the folders the shim watches, and what a's own entries must be after the starts."""
    name = ""
    steps = [("CLOSE", None, 0)]
    changes = ()  # the names of the changes, one per journal the run commits, in order; "" for one not in the table
    second = None  # the wall clock's second for a's runs and b's, where they enter in one second
    unlocked = {}  # the shim's setting for a shared folder on a file system without locks, for every program of a row
    holder = False  # whether b holds a protocol of its own open in the shared folder across a's cut, and files it after
    actions, orders = ACTIONS, ORDERS

    def shared(self, slot):
        return slot.a.results

    def watched(self, slot):
        return [self.shared(slot)]

    def earlier_protocol(self, slot):
        entry_run(slot.a.program, slot.a.results, COMMENT)
        return snapshot(slot.a.results)

    def own_rows(self, committed, begun):
        """{comment: counts allowed} of a's entries, from which of the run's changes were committed and begun."""
        return {}

    def earlier_rows(self):
        return {COMMENT: {1}}


class EntriesRun(TableRun):
    name = "entries"
    steps = [("START_R9", None, 0), ("SAVE_PRT=alpha1", None, 0), ("SAVE_PRT=alpha2", None, 0),
             ("STOP_R9", None, 0), ("CLOSE", None, 0)]
    changes = ("first entry", "entry", "filing in place")

    def prepare(self, slot):
        return self.earlier_protocol(slot)

    def own_rows(self, committed, begun):
        rows = {}
        for number, comment in enumerate(("alpha1", "alpha2")):
            rows[comment] = {1} if committed[number] else {0, 1} if begun[number] else {0}
        return rows


class EmptyFolderRun(EntriesRun):
    name = "empty"
    steps = [("START_R9", None, 0), ("SAVE_PRT=alpha1", None, 0), ("STOP_R9", None, 0), ("CLOSE", None, 0)]
    changes = ("first entry, empty folder", "")

    def prepare(self, slot):
        return {}

    def own_rows(self, committed, begun):
        return {"alpha1": {1} if committed[0] else {0, 1} if begun[0] else {0}}

    def earlier_rows(self):
        return {COMMENT: {0}}


class SameSecondRun(EntriesRun):
    """a's first entry into a folder holding an earlier protocol, and b's entries after its cut, all in one second
    of the wall clock: b's protocol is named by the second a's was."""
    name = "same second"
    steps = EmptyFolderRun.steps
    changes = ("first entry, b entering in its second", "")
    second = int(time.time()) // 60 * 60 - 86400
    stamp = None  # the second of a's entry, as the name of its data page gives it (from the listing)

    def own_rows(self, committed, begun):
        return EmptyFolderRun.own_rows(self, committed, begun)


class StartFilingRun(TableRun):
    name = "start filing"
    changes = ("start's filing",)

    def prepare(self, slot):
        earlier = self.earlier_protocol(slot)
        entry_run(slot.a.program, slot.a.results, "alpha1", kill=True)
        return earlier

    def own_rows(self, committed, begun):
        return {"alpha1": {1}}


class BesideHeldRun(StartFilingRun):
    """a's start filing the protocol a killed run left open, on a file system without locks, while b, running, holds a
    protocol of its own open in the shared folder: with no lock to test, the start fills b's fields blank as well; b
    files after the cut, its comment over those fields, and the next start's play-back of a's journal leaves them as b
    wrote them."""
    name = "start filing beside b"
    changes = ("start's filing beside b's open protocol, no locks",)
    unlocked = {"R9_FAULT_FLOCK": str(errno.ENOLCK)}
    holder = True
    # b's one action is its live program's filing; two starts at once on a file system without locks are no safe
    # order to begin with.
    actions, orders = ("filing",), ("a first", "b first")


class PlayBackRun(TableRun):
    name = "play-back"
    changes = ("play-back",)

    def prepare(self, slot):
        earlier = self.earlier_protocol(slot)
        entry_killed_at_contents(slot, "alpha1", slot.shim)
        return earlier

    def own_rows(self, committed, begun):
        return {"alpha1": {0}}


class FilingAwayRun(TableRun):
    name = "filing away"
    changes = ("filing away",)

    def shared(self, slot):
        return os.path.join(slot.a.program, "Report", "UnsavedProtocol")

    def watched(self, slot):
        return [os.path.join(slot.a.program, "Report")]

    def prepare(self, slot):
        scratch = os.path.join(slot.root, "scratch")
        leave_protocol_open(slot.a.program, scratch, COMMENT)
        outcome = drive(slot.a, [("CLOSE", None, 0)], {})
        if outcome.status != 0 or os.listdir(os.path.join(slot.a.program, "Report", "Temp1")) not in ([], [LOCK_NAME]):
            raise AssertionError(f"the earlier filing away failed: {outcome.log}")
        earlier = snapshot(self.shared(slot))
        leave_protocol_open(slot.a.program, scratch, "alpha1")
        shutil.rmtree(scratch)
        return earlier

    def own_rows(self, committed, begun):
        return {"alpha1": {1}}


RUNS = [EmptyFolderRun(), EntriesRun(), SameSecondRun(), StartFilingRun(), BesideHeldRun(), PlayBackRun(),
        FilingAwayRun()]
UNLOCKED_RUNS = {run.name for run in RUNS if run.unlocked}


def segments(calls):
    """The run's calls split into its changes: each ends with the removal of its journal. [(first, last)], numbered
    from 1."""
    bounds, first = [], 1
    for number, (kind, _, _, result, paths, _) in enumerate(calls, 1):
        if kind == "unlink" and result == 0 and JOURNAL.search(paths[0]):
            bounds.append((first, number))
            first = number + 1
    if first <= len(calls):
        bounds.append((first, len(calls)))
    return bounds


def commit_calls(calls, first, last):
    """The write of a change's commit mark into its journal and the sync after it."""
    for number in range(last, first - 1, -1):
        kind, _, _, _, paths, _ = calls[number - 1]
        if kind == "write" and JOURNAL.search(paths[0]):
            return number, number + 1
    return None, None


def points(run, calls):
    """The rows' cut points of a run: (change, number of the call cut before, "kill" or "power")."""
    found = []
    for (first, last), change in zip(segments(calls), run.changes):
        if not change:
            continue
        for number in range(first, last + 1):
            kind, _, function, result, _, _ = calls[number - 2] if number > first else ("start", 0, "", 0, [], False)
            if kind != "sync" and result == 0:
                found.append((change, number, "kill"))
            if kind == "sync" and function in ("fsync", "fdatasync") and result == 0:
                found.append((change, number, "power"))
    return found


# A data page's name: its protocol's second, with a suffix where another protocol of that second had it first.
STAMPED_PAGE = re.compile(r"^(\d{6} \d{6})(?:-\d+)? _data_\d+\.html$")


def first_data_page(calls):
    """The second that names the first data page a program's calls wrote (the shim's lines), or None."""
    for kind, _, _, _, paths, _ in calls:
        page = STAMPED_PAGE.match(os.path.basename(paths[0]))
        if kind == "open" and page:
            return page.group(1)
    return None


class NotInSecond(Exception):
    """b's entry stood in another second than a's: by how many seconds it was later (None: it wrote no data page)."""

    def __init__(self, late, stamp, own):
        super().__init__(f"b's entry not in a's second {stamp}, but in {own}")
        self.late = late


def same_second(stamp, calls):
    """That b's entry stands in a's second `stamp`, as the name of the data page each wrote gives it. An entry's
    second is the held clock's plus the time its instrument counted since the run began, which a loaded machine
    stretches: one that missed raises NotInSecond, for b's try with its clock moved by as much."""
    own = first_data_page(calls)
    if own != stamp:
        late = None if own is None or stamp is None else int(
            time.mktime(time.strptime(own, "%y%m%d %H%M%S")) - time.mktime(time.strptime(stamp, "%y%m%d %H%M%S")))
        raise NotInSecond(late, stamp, own)


# The tries of b's action in a's second, each with its clock moved by as much as the try before missed. A loaded
# machine stretches each try's counted time by another amount, so that four tries were seen to miss by a second
# either way.
SECOND_TRIES = 8


def clock(run, moved=0):
    """The shim's setting of the wall clock for a run whose programs enter in one second (moved by `moved`
    seconds: b's where its instrument counted more or less time before its entry than a's)."""
    return {"R9_FAULT_CLOCK": str(run.second + moved)} if run.second else {}


def writes_back(run, calls, number, cut):
    """Whether the next start writes a page of the shared folder back after a kill before call `number`: a change's
    journal stands, written, not committed, and a list or contents page holds bytes the change wrote after it (for
    the start's play-back, one it has still to write)."""
    if cut != "kill":
        return False
    for first, last in segments(calls):
        if not first <= number <= last:
            continue
        written = [n for n in range(first, number) if calls[n - 1][0] == "write" and "/.r9-journal~" in calls[n - 1][4][0]]
        pages = [n for n in range(first, last + 1) if calls[n - 1][0] in ("write", "truncate", "rename")
                 and any(os.path.basename(path).startswith(("cnt0_", "cnt1_")) for path in calls[n - 1][4])]
        if not written:
            return any(n >= number for n in pages) and run.name == "play-back"
        commit, _ = commit_calls(calls, first, last)
        return any(written[0] < n < number for n in pages) and (commit is None or number <= commit)
    return False


def journal_left(calls, number, cut):
    """Whether a kill before call `number` leaves a change's journal (or the copy it is written as) in the shared
    folder."""
    if cut != "kill":
        return False
    for first, last in segments(calls):
        if first <= number <= last:
            return any(calls[n - 1][0] == "write" and os.path.basename(calls[n - 1][4][0]).startswith(JOURNAL_NAME)
                       and os.path.basename(os.path.dirname(calls[n - 1][4][0])) in ("results", "UnsavedProtocol")
                       for n in range(first, number))
    return False


def recorded(program, folder):
    """Whether the program folder records the folder as one its start plays back: a record holding its path."""
    for name in os.listdir(program):
        path = os.path.join(program, name)
        if name.startswith(".r9-journals~") and os.path.isfile(path):
            with open(path, "rb") as f:
                if f.read(65536).rstrip(b"/") == os.fsencode(folder).rstrip(b"/"):
                    return True
    return False


def expected_rows(run, calls, number, cut):
    """{comment: counts allowed} of a's entries and the earlier protocol's, for a cut before call `number`."""
    committed, begun = [], []
    for first, last in segments(calls):
        write, sync = commit_calls(calls, first, last)
        lasting = write if cut == "kill" else sync
        committed.append(lasting is not None and number > lasting)
        begun.append(number > first)
    return dict(run.earlier_rows(), **run.own_rows(committed, begun))


class Table:
    def __init__(self, program, fixtures, jobs, root):
        Run.program = program
        self.fixtures, self.root = fixtures, root
        self.shim = build_shim(root)
        self.preload = preload(program, self.shim)
        self.slots = queue.Queue()
        self.all_slots = [Slot(os.path.join(root, f"slot{n}"), fixtures) for n in range(jobs)]
        for slot in self.all_slots:
            slot.shim = self.preload
            self.slots.put(slot)

    def prepare(self, runs):
        def prepare_slot(slot):
            for run in runs:
                slot.prepare(run)

        with concurrent.futures.ThreadPoolExecutor(len(self.all_slots)) as pool:
            list(pool.map(prepare_slot, self.all_slots))

    def listing(self, run):
        slot = self.all_slots[0]
        slot.restore(run)
        log = os.path.join(slot.root, f"listing-{run.name}.txt")
        holder = self.hold_open(slot, run) if run.holder else None
        try:
            outcome = drive(slot.a, run.steps, self.env(slot, run, R9_FAULT_LOG=log))
            # Nothing held where nothing locks: the start uncut files b's protocol too, as the rows' cut ones begin to.
            if holder and open_anchors(run.shared(slot)):
                raise AssertionError(f"{run.name}: a's start left {sorted(open_anchors(run.shared(slot)))} open")
        finally:
            if holder:
                holder.kill()
        if outcome.status != 0 or outcome.log[-1:] != [CLOSE_LINE]:
            raise AssertionError(f"{run.name}: the listing run failed ({outcome.status}): {outcome.log}")
        return shim_calls(log)

    def env(self, slot, run, **extra):
        return dict({"LD_PRELOAD": self.preload, "R9_FAULT_DIRS": ":".join(run.watched(slot))}, **clock(run),
                    **run.unlocked, **extra)

    def locks(self, slot, run):
        """What a program of the row is given beyond its own: the shim's refusal of every lock in the shared folder,
        where the row's file system keeps none."""
        return {"LD_PRELOAD": self.preload, "R9_FAULT_DIRS": run.shared(slot), **run.unlocked} if run.unlocked else {}

    def hold_open(self, slot, run):
        """b started with the shared folder empty (its start must not file what a's killed run left open there), the
        folder then given back, and b's entry, its protocol left open: the running b. Its state checked: b's
        protocol stands open beside a's, and b was told the folder keeps no locks."""
        b, shared = slot.b(run), run.shared(slot)
        os.makedirs(b.program)
        b.make(self.fixtures)
        held = os.path.join(slot.root, "held")
        copy_folder(shared, held)
        empty_folder(shared)
        run_b = Run(b.program, schedule(b), env=self.locks(slot, run))
        try:
            wait_for_start(run_b, b, "b's start")
            fill_folder(shared, held)
            before, others = open_anchors(shared), set(marked_names(shared))
            time.sleep(1.0)  # a few blocks
            save_entry(run_b, "beta1", os.path.join(shared, CONTENTS_PAGE))
            # The folder's refusal of locks is told before the entry is written.
            run_b.wait_for(lambda: rows_of(shared, "beta1") == 1 and set(marked_names(shared)) <= others,
                           "b's entry committed")
            if not open_anchors(shared) - before or not any(UNLOCKED in line for line in run_b.log()):
                raise AssertionError(f"b's protocol not open ({sorted(open_anchors(shared))}) or the folder's locks "
                                     f"not refused: {run_b.log()}")
            return run_b
        except BaseException:
            run_b.kill()
            raise

    def job(self, run, calls, change, number, cut, rows):
        """a cut once, then each of `rows` ((action, order)) from the state it left; a result per row."""
        slot = self.slots.get()
        try:
            return self.job_in(slot, run, calls, change, number, cut, rows)
        finally:
            self.slots.put(slot)

    def job_in(self, slot, run, calls, change, number, cut, rows):
        slot.restore(run)
        base = {"run": run.name, "change": change, "number": number, "cut": cut,
                "call": f"{calls[number - 1][0]} {calls[number - 1][2]} "
                        f"{os.path.basename(calls[number - 1][4][0])}"}
        try:
            holder = self.hold_open(slot, run) if run.holder else None
        except AssertionError as error:
            return [dict(base, action=action, order=order, findings=[], told=[],
                         diverged=f"b held no protocol open: {str(error)[:300]}") for action, order in rows]
        try:
            return self.cut_and_rows(slot, run, calls, number, cut, rows, base, holder)
        finally:
            if holder:
                holder.kill()

    def cut_and_rows(self, slot, run, calls, number, cut, rows, base, holder):
        kept = os.path.join(slot.root, "kept")
        shutil.rmtree(kept, ignore_errors=True)
        synced = os.path.join(slot.root, "synced")
        shutil.rmtree(synced, ignore_errors=True)
        os.makedirs(synced)
        log = os.path.join(slot.root, "kill.txt")
        if os.path.exists(log):
            os.remove(log)
        watched = run.watched(slot)
        before = folder_state(watched)
        killed = drive(slot.a, run.steps, self.env(slot, run, R9_FAULT_LOG=log, R9_FAULT_ACTION="kill",
                                                   R9_FAULT_KIND="any", R9_FAULT_WHEN=str(number),
                                                   R9_FAULT_SYNCED=synced))
        made = shim_calls(log)
        hit = [c for c in made if c[5]]
        if killed.status != -9 or not hit or (hit[0][0], hit[0][2]) != (calls[number - 1][0], calls[number - 1][2]):
            return [dict(base, action=action, order=order, findings=[], told=[],
                         diverged=f"status {killed.status}, hit {hit[:1]}") for action, order in rows]
        if cut == "power":
            cut_power(watched, before, made, synced)
        slot.save(kept)
        expected = expected_rows(run, calls, number, cut)
        results = []
        by_action = collections.defaultdict(list)
        for action, order in rows:
            by_action[action].append(order)
        for action, orders in by_action.items():
            state = os.path.join(slot.root, "after-b")
            shutil.rmtree(state, ignore_errors=True)
            # a's entry's second as its cut run named its data page (the listing's where the cut came before it).
            stamp, moved, missed = (first_data_page(made) or run.stamp) if run.second else None, 0, None
            for _ in range(SECOND_TRIES if run.second else 1):
                if not holder:  # b's live program keeps its folder open
                    slot.load(kept)
                try:
                    notes, told_b = (self.b_files_held(slot, run, holder) if holder else
                                     self.b_does(slot, run, action, kept, stamp, moved))
                    missed = None
                    break
                except NotInSecond as miss:
                    missed = miss
                    if miss.late is None:
                        break
                    moved -= miss.late
            if missed:
                results += [dict(base, action=action, order=order, findings=[], told=[],
                                 diverged=f"not reached in {SECOND_TRIES} tries: {missed}") for order in orders]
                continue
            slot.save(state)
            for order in orders:
                slot.load(state)
                findings, told = self.starts(slot, run, order)
                findings += self.check(slot, run, action, order, expected)
                row = dict(base, action=action, order=order, findings=notes + findings, told=told_b + told,
                           diverged=None)
                # Read while the slot's folders still hold this row's state.
                row["findings"] += told_faults(row)
                results.append(row)
        return results

    def b_files_held(self, slot, run, run_b):
        """b's live program, which held its protocol open across a's cut, enters once more and files it: (findings,
        what b told)."""
        try:
            save_entry(run_b, "beta2", os.path.join(run.shared(slot), CONTENTS_PAGE))
            run_b.command("STOP_R9")
            run_b.command("CLOSE")
            return [], self.told(run_b.finish(120), "b")
        except AssertionError as error:
            return [f"b's filing of the protocol it held: {str(error)[:300]}"], self.told(run_b.log(), "b")

    def b_does(self, slot, run, action, kept, stamp, moved):
        """b started with the shared folder empty (its start must not meet a's cut change), the folder then given
        what the cut left, and b's action there: (findings, what b told)."""
        b = slot.b(run)
        if action == "nothing":
            return [], []
        os.makedirs(b.program)
        b.make(self.fixtures)
        shared = run.shared(slot)
        empty_folder(shared)
        calls = os.path.join(slot.root, "b-calls.txt")
        if os.path.exists(calls):
            os.remove(calls)
        env = {"LD_PRELOAD": self.preload, "R9_FAULT_DIRS": shared, "R9_FAULT_LOG": calls, **clock(run, moved),
               **run.unlocked}
        cut = B_CUTS.get(action)
        if cut:
            env.update({"R9_FAULT_KIND": cut.kind, "R9_FAULT_MATCH": cut.match, "R9_FAULT_WHEN": str(cut.when),
                        "R9_FAULT_ACTION": "kill"})
        run_b = Run(b.program, schedule(b), env=env)
        findings = []
        try:
            wait_for_start(run_b, b, "b's start")
            fill_folder(shared, os.path.join(kept, os.path.relpath(shared, slot.root)))
            others = set(marked_names(shared))
            time.sleep(1.0)  # a few blocks
            contents = os.path.join(shared, CONTENTS_PAGE)
            if not cut or cut.entry >= 2:
                save_entry(run_b, "beta1", contents)
                run_b.wait_for(lambda: set(marked_names(shared)) <= others, "b's first entry committed")
                if run.second:
                    same_second(stamp, shim_calls(calls))
            if cut and cut.entry == FILING:
                save_entry(run_b, "beta2", contents)
                run_b.wait_for(lambda: set(marked_names(shared)) <= others, "b's second entry committed")
            if cut:
                before_cut = snapshot(shared)
                for _ in range(30 if cut.entry < FILING else 0):
                    lines = len(run_b.log())
                    run_b.write("R9_307.mng", f"SAVE_PRT=beta{cut.entry}\r\n".encode("cp1251"))
                    run_b.wait_for(lambda: run_b.process.poll() is not None or NOT_READY in run_b.log()[lines:],
                                   "b's cut", 120)
                    if run_b.process.poll() is not None:
                        break
                    time.sleep(1.0)
                if cut.entry == FILING:
                    run_b.write("R9_307.mng", b"STOP_R9\r\n")
                run_b.collect(120)
                if run.second and cut.entry == 1:
                    same_second(stamp, shim_calls(calls))
                own = [name for name in os.listdir(shared) if JOURNAL.search(name) and name not in before_cut]
                if run_b.process.returncode != -9 or not own:
                    findings.append(f"b's own cut: status {run_b.process.returncode}, no journal of b's left")
                elif cut.last:
                    os.rename(os.path.join(shared, own[0]), os.path.join(shared, LAST_JOURNAL))
                after_cut = snapshot(shared)
                changed = sorted(name for name in after_cut
                                 if name.endswith(".html") and after_cut[name] != before_cut.get(name))
                missing = [page for page in cut.pages if not any(page in name for name in changed)]
                if not changed or missing:
                    findings.append(f"b's own cut left no bytes of its in {missing or 'any page'}: {changed} changed")
                return findings, self.told(run_b.log(), "b")
            save_entry(run_b, "beta2", contents)
            if action == "entries":
                run_b.wait_for(lambda: set(marked_names(shared)) <= others, "b's second entry committed")
                run_b.kill()
                return findings, self.told(run_b.log(), "b")
            run_b.command("STOP_R9")
            run_b.command("CLOSE")
            log = run_b.finish(120)
            return findings, self.told(log, "b")
        except AssertionError as error:
            return findings + [f"b's {action}: {str(error)[:300]}"], self.told(run_b.log(), "b")
        finally:
            run_b.kill()

    @staticmethod
    def told(log, who):
        """What a program's log tells beyond its commands, each line after who told it."""
        return [f"{who}: {line}" for line in log if line not in COMMANDS and line != CLOSE_LINE and line != NOT_READY
                and not line.startswith("Загружена конфигурация ")]

    def starts(self, slot, run, order):
        """The next starts in `order`: (findings, what they told)."""
        a, b = slot.a, slot.b(run)
        if not os.path.isdir(b.program):
            b.make(self.fixtures)
        findings, told = [], []

        def start(program, who, steps=(("CLOSE", None, 0),)):
            outcome = drive(program, list(steps), self.locks(slot, run))
            if outcome.status != 0 or outcome.log[-1:] != [CLOSE_LINE] or outcome.notes:
                findings.append(f"{who}'s start: status {outcome.status}, {outcome.notes}, last {outcome.log[-1:]}")
            if SANITIZER.search(outcome.output):
                findings.append(f"{who}'s start: sanitizer report {outcome.output[-2000:]}")
            told.extend(self.told(outcome.log, who))

        if order == "a first":
            start(a, "a")
            start(b, "b")
        elif order == "b first":
            start(b, "b")
            start(a, "a")
        elif order == "both at once":
            other = threading.Thread(target=start, args=(b, "b"))
            other.start()
            start(a, "a")
            other.join()
        elif order == HELD:
            findings += self.start_beside_open(slot, run, start, told)
        elif order == ELSEWHERE:
            findings += self.start_elsewhere(slot, run, start)
            start(b, "b")
        elif order == "a's left for later":
            findings += self.left_for_later(slot, run, told)
            start(b, "b")
            # A journal left for later in a folder no write of that run reached waits for the next start.
            start(a, "a again")
        else:
            findings += self.enter_meanwhile(slot, run, told)
        return findings, told

    def start_beside_open(self, slot, run, start, told):
        """b's start first, then b's entry, its protocol left open, and a's start while b runs: a's start leaves
        b's protocol (its comment fields, its table) to b, which enters once more and files it. The row's state:
        b's protocol stands open in the shared folder while a's start looks."""
        a, b, shared = slot.a, slot.b(run), run.shared(slot)
        fresh_log(b)
        run_b = Run(b.program, schedule(b), env={"LD_PRELOAD": self.preload, "R9_FAULT_DIRS": shared, **clock(run)})
        findings = []
        try:
            wait_for_start(run_b, b, "b's start")
            time.sleep(1.0)  # a few blocks
            contents = os.path.join(shared, CONTENTS_PAGE)
            others = set(marked_names(shared))
            save_entry(run_b, "beta3", contents)
            run_b.wait_for(lambda: set(marked_names(shared)) <= others, "b's entry committed")
            held = open_anchors(shared)
            if not held:
                findings.append("not reached: b's protocol stood open nowhere in the shared folder")
            start(a, "a")
            filed = sorted(held - open_anchors(shared))
            if filed:
                findings.append(f"a's start filed {filed}, which b held open")
            save_entry(run_b, "beta4", contents)
            run_b.command("STOP_R9")
            run_b.command("CLOSE")
            told.extend(self.told(run_b.finish(120), "b holding"))
        except AssertionError as error:
            findings.append(f"b's protocol held open while a starts: {str(error)[:300]}")
        finally:
            run_b.kill()
        return findings

    def start_elsewhere(self, slot, run, start):
        """a's start with its schedule naming another result folder (a user's next batch) and its settings no
        protocols folder of their own (their last one lost): what a's cut left in the shared folder it finds by its
        program folder's record of that folder alone, and plays back before b starts. The row's state: a's journal
        of the cut stands in the shared folder, recorded, and nothing else a's start reads names that folder."""
        shared = run.shared(slot)
        kept = os.path.join(slot.root, "kept", os.path.relpath(shared, slot.root))
        own = [name for name in os.listdir(kept) if name.startswith(JOURNAL_NAME)] if os.path.isdir(kept) else []
        if not own:
            return ["not reached: the cut left no journal of a's in the shared folder"]
        if not recorded(slot.a.program, shared):
            return [f"a's journals {own} stand in the shared folder, which a's program folder does not record"]
        elsewhere = os.path.join(slot.root, OTHER_RESULTS)
        shutil.rmtree(elsewhere, ignore_errors=True)
        os.makedirs(elsewhere)
        settings = os.path.join(slot.a.program, SETTINGS)
        if os.path.isfile(settings):
            with open(settings, "rb") as f:
                lines = f.read().split(b"\r\n")
            with open(settings, "wb") as f:
                f.write(b"\r\n".join(line for line in lines if not line.startswith(LAST_PROTOCOLS_FOLDER)))
            if os.fsencode(shared.rstrip("/")) in open(settings, "rb").read():
                return [f"not reached: a's settings still name the shared folder"]
        start(Program(slot.a.program, elsewhere), "a")
        left = [name for name in own if os.path.exists(os.path.join(shared, name))]
        return [f"a's start, its schedule naming another folder, left {left} in the folder its program folder "
                f"records"] if left else []

    def enter_meanwhile(self, slot, run, told):
        """b, started before (its own start meeting an empty folder), enters while a's start writes a page of the
        shared folder back: a stops before that write until b's entry waits for the folder's lock, or has been
        written past it."""
        a, b, shared = slot.a, slot.b(run), run.shared(slot)
        held = os.path.join(slot.root, "held")
        copy_folder(shared, held)
        empty_folder(shared)
        gate, busy = os.path.join(slot.root, "gate"), os.path.join(slot.root, "busy")
        for name in (gate, gate + ".reached", busy):
            if os.path.exists(name):
                os.remove(name)
        fresh_log(b)
        run_b = Run(b.program, schedule(b), env={"LD_PRELOAD": self.preload, "R9_FAULT_DIRS": shared,
                                                 "R9_FAULT_BUSY": busy, **clock(run)})
        run_a = None
        findings = []
        try:
            wait_for_start(run_b, b, "b's start")
            fill_folder(shared, held)
            time.sleep(1.0)  # a few blocks
            fresh_log(a)
            run_a = Run(a.program, schedule(a), env=self.env(slot, run, R9_FAULT_KIND="open",
                                                             R9_FAULT_MATCH="cnt", R9_FAULT_WHEN="1",
                                                             R9_FAULT_ACTION="wait", R9_FAULT_GATE=gate))
            # a's CLOSE is taken only once its start is over: a start that writes nothing back is known by that, not
            # by its configuration's line, which comes before it looks at its result folder.
            run_a.write("R9_307.mng", b"CLOSE\r\n")
            run_a.wait_for(lambda: os.path.exists(gate + ".reached") or run_a.read("R9_307.mng") == ACK,
                           "a's start at its first write of a page, or over", 120)
            if not os.path.exists(gate + ".reached"):
                findings.append("a's start wrote no page of the shared folder back")
            else:
                contents = os.path.join(shared, CONTENTS_PAGE)
                journals = set(marked_names(shared))
                for _ in range(30):
                    lines = len(run_b.log())
                    run_b.write("R9_307.mng", "SAVE_PRT=beta3\r\n".encode("cp1251"))
                    run_b.wait_for(lambda: os.path.exists(busy) or rows_of(shared, "beta3") == 1 and
                                   set(marked_names(shared)) <= journals or NOT_READY in run_b.log()[lines:],
                                   "b's entry waiting for the lock or written")
                    if NOT_READY not in run_b.log()[lines:]:
                        break
                    time.sleep(1.0)
                if not os.path.exists(busy):
                    findings.append("b's entry was written while a's start wrote the shared folder back")
                open(gate, "w").close()
                run_b.wait_for(lambda: rows_of(shared, "beta3") == 1 and set(marked_names(shared)) <= journals or
                               len(run_b.log()) > lines + 1, "b's entry after a's start")
            told.extend(self.told(run_a.finish(120), "a"))
            run_b.command("STOP_R9")
            run_b.command("CLOSE")
            told.extend(self.told(run_b.finish(120), "b meanwhile"))
        except AssertionError as error:
            findings.append(f"b's entry while a's start writes back: {str(error)[:300]}")
        finally:
            if not os.path.exists(gate):
                open(gate, "w").close()
            for program in (run_a, run_b):
                if program:
                    program.kill()
        return findings

    def left_for_later(self, slot, run, told):
        """a started while another program keeps the shared folder's lock past the start's wait, then, the lock
        free, a run of it with an entry. The lock is freed only once this start is over: what it found to play back
        or file in the shared folder stays, told."""
        shared = run.shared(slot)
        lock = open(os.path.join(shared, LOCK_NAME), "a+b")
        fcntl.flock(lock, fcntl.LOCK_EX)
        a = slot.a
        waiting = waiting_work(slot, run)
        fresh_log(a)
        run_a = Run(a.program, schedule(a))
        findings, own_told = [], []
        try:
            wait_for_start(run_a, a, "a's start")
            left = waiting_work(slot, run)
            own_told = run_a.log()
            lock.close()
            told.extend(self.told(own_told, "a"))
            taken = [work for work in waiting if work.startswith(SHARED_WORK) and work not in left]
            if taken:
                findings.append(f"a's start took on {taken} in a folder whose lock another program kept")
            postponed = any(any(words in line for words in LOCK_HELD) or LOCKED_FOLDER.match(line)
                            for line in own_told)
            # A protocol left open there may wait for the run's next entry or its close, which file it first.
            journals = [work for work in left if "open field" not in work]
            if journals and not postponed:
                findings.append(f"a's start left {journals} for later, untold")
            if postponed and not left:
                findings.append("a's start told of work left for later, and none is left")
            log = enter_and_file(run_a, "alpha3", os.path.join(a.results, CONTENTS_PAGE), started=True)
            told.extend(self.told(log[len(own_told):], "a later"))
            return findings
        except AssertionError as error:
            told.extend(self.told(run_a.log()[len(own_told):] if own_told else run_a.log(), "a later"))
            return findings + [f"a's run after the lock: {str(error)[:300]}"]
        finally:
            lock.close()
            run_a.kill()

    def check(self, slot, run, action, order, expected):
        shared = run.shared(slot)
        folders = [shared] + ([slot.a.results] if slot.a.results != shared else [])
        findings = []
        for folder in folders:
            findings += [f"{os.path.basename(folder)}: {fault}" for fault in protocol_faults(folder)]
            findings += [f"{os.path.basename(folder)}: {fault}"
                         for fault in listing_faults(folder, closings=action == TABLE_CLOSED)]
        findings += [f"{name} left" for name in marked_names(slot.a.program, slot.a.results, slot.b_folder)]
        for program in (slot.a.program, slot.b_folder):
            report = os.path.join(program, "Report")
            for name in sorted(os.listdir(report)) if os.path.isdir(report) else []:
                if not os.path.isdir(os.path.join(report, name)):
                    continue
                held = [n for n in os.listdir(os.path.join(report, name)) if n != LOCK_NAME]
                if name.startswith("Temp") and held:
                    findings.append(f"{os.path.basename(program)}'s work folder {name} still holds {held}")
        for name, data in slot.earlier[run.name].items():
            path = os.path.join(shared, name)
            if not os.path.exists(path) or not open(path, "rb").read().startswith(data):
                findings.append(f"the earlier protocol's page {name} changed")
        rows = dict(expected)
        cut = B_CUTS.get(action)
        rows["beta1"] = {0} if action == "nothing" else {0, 1} if cut and cut.entry == 1 else {1}
        rows["beta2"] = ({0} if action == "nothing" or cut and cut.entry == 1 else
                         {0, 1} if cut and cut.entry == 2 else {1})
        for comment, allowed in rows.items():
            if rows_of(shared, comment) not in allowed:
                findings.append(f"{rows_of(shared, comment)} rows of {comment}, not {sorted(allowed)}")
        for comment in ("beta3", "beta4") if order == HELD else ():
            if rows_of(shared, comment) != 1:
                findings.append(f"{rows_of(shared, comment)} rows of b's entry {comment} made beside a's start")
        if run.holder:
            # b filed the protocol it held after a's cut start had filled it blank: b's comment stands in it.
            fields, own = protocols_of(shared)
            held = [anchor for anchor, comments in own.items() if "beta1" in comments]
            for anchor in held:
                filed = [field.strip() for page in fields[anchor].values() for field in page]
                if filed != ["beta2", "beta2"]:
                    findings.append(f"b's protocol {anchor}, filed by b after a's start, holds {filed}, not beta2")
            if not held:
                findings.append("b's protocol is nowhere in the shared folder")
        if order == MEANWHILE and rows_of(shared, "beta3") != 1:
            findings.append(f"{rows_of(shared, 'beta3')} rows of b's entry made while a's start wrote back")
        if order == "a's left for later" and rows_of(slot.a.results, "alpha3") != 1:
            findings.append(f"{rows_of(slot.a.results, 'alpha3')} rows of a's entry after the lock")
        return findings


# What a filing gives a protocol's comment field when no entry's comment is the protocol's: the start's filing of a
# protocol left open, and a filing away of one whose comment was never given.
FILING_TEXTS = {"", "Комплекс под удаленным управлением"}
FRAMESET_PAGE = "_Start_1.html"
PART_HEAD, TABLE_END = "<HEAD><META", "</table>"
# A protocol's heading in the contents page, after the closing of whatever table stands before it.
HEADING_CLOSE = TABLE_END + "<A NAME="
TABLE_TAG = re.compile(r"<table\b|</table>")
ENTRY_COMMENT = re.compile(r"&nbsp\((.*?)\)</FONT>", re.S)


def fields_of(text):
    """The comment fields of a list or contents page, each with the anchor of the protocol it stands after:
    [(anchor, field, where its protocol's part of the page ends)]."""
    headers = list(HEADER.finditer(text))
    fields = []
    for number, header in enumerate(headers):
        anchors = ANCHOR_NAME.findall(text, 0, header.start())
        end = headers[number + 1].start() if number + 1 < len(headers) else len(text)
        fields.append((anchors[-1] if anchors else "(no anchor)", header.group(1), header.end(), end))
    return fields


def open_anchors(folder):
    """The anchors of the protocols with a comment field open in the folder's list or contents page."""
    return {anchor for page in (LIST_PAGE, CONTENTS_PAGE) if os.path.isfile(os.path.join(folder, page))
            for anchor, field, _, _ in fields_of(page_text(folder, page)) if field == OPEN_FIELD}


def protocols_of(folder):
    """The folder's protocols by their anchors: the comment fields of each in the list and contents pages
    ({anchor: {page: [field]}}), and the comments of its own entries ({anchor: {comment}})."""
    fields, own = {}, collections.defaultdict(set)
    for page in (LIST_PAGE, CONTENTS_PAGE):
        if not os.path.isfile(os.path.join(folder, page)):
            continue
        text = page_text(folder, page)
        # A protocol's entries are the rows that lead to its data page, wherever they stand: a later entry of a
        # protocol held open goes to the page's end, below what other programs filed there meanwhile.
        by_data_page = collections.defaultdict(set)
        for data_page, _, title in CONTENTS_ROW.findall(text):
            by_data_page[data_page].update(comment.strip() for comment in ENTRY_COMMENT.findall(title))
        for anchor, field, begin, end in fields_of(text):
            fields.setdefault(anchor, {}).setdefault(page, []).append(field)
            first = CONTENTS_ROW.search(text, begin, end)
            if page == CONTENTS_PAGE and first:
                own[anchor].update(by_data_page[first.group(1)])
    return fields, own


def shared_data_pages(folder):
    """The data pages that the first rows of two protocols of the contents page lead to: a new protocol's pages take
    names no page of the folder holds, also where another program's protocol began in the same second."""
    if not os.path.isfile(os.path.join(folder, CONTENTS_PAGE)):
        return []
    text = page_text(folder, CONTENTS_PAGE)
    protocols = collections.defaultdict(set)
    for anchor, _, begin, end in fields_of(text):
        first = CONTENTS_ROW.search(text, begin, end)
        if first:
            protocols[first.group(1)].add(anchor)
    return [f"protocols {sorted(anchors)} lead to one data page {page}" for page, anchors in sorted(protocols.items())
            if len(anchors) > 1]


def closed_twice(part):
    """How often a protocol's part of the contents page, after its heading, closes a table that none of its own
    holds open."""
    heading = part.find(HEADING_CLOSE)
    tables, twice = 0, 0
    for tag in TABLE_TAG.findall(part, heading + len(TABLE_END) if heading >= 0 else 0):
        if tag != TABLE_END:
            tables += 1
        elif tables:
            tables -= 1
        else:
            twice += 1
    return twice


def listing_faults(folder, closings=False):
    """Every protocol of the folder, by its anchor, with one comment field in the list page and one in the contents
    page, filled, the same in both, and holding a comment of one of its own entries, the rows that lead to its data
    page (or what a filing gives one without); no page holding a byte no program writes (a NUL); no two protocols
    leading to one data page."""
    faults = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".html") and os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                zeros = f.read().count(0)
            if zeros:
                faults.append(f"{name} holds {zeros} NUL bytes")
    if closings and os.path.isfile(os.path.join(folder, CONTENTS_PAGE)):
        # Each protocol's part of the contents page (from its head on) closes the table before its heading, and
        # after it closes only tables it opened: its own, and one an entry opens again when it joins its protocol
        # after another program closed the table behind it. A cut filing's closing lines go with its play-back,
        # wherever they stand by then.
        for number, part in enumerate(page_text(folder, CONTENTS_PAGE).split(PART_HEAD)):
            if closed_twice(part):
                faults.append(f"{CONTENTS_PAGE}: part {number} closes a closed table {closed_twice(part)} times")
    names = os.listdir(folder)
    if (LIST_PAGE in names or CONTENTS_PAGE in names) and FRAMESET_PAGE not in names:
        faults.append(f"{FRAMESET_PAGE}, the frameset of {LIST_PAGE} and {CONTENTS_PAGE}, is gone")
    fields, own = protocols_of(folder)
    for anchor, pages in sorted(fields.items()):
        for page in (LIST_PAGE, CONTENTS_PAGE):
            if len(pages.get(page, [])) != 1:
                faults.append(f"protocol {anchor} has {len(pages.get(page, []))} comment fields in {page}")
        every = [field for page in pages.values() for field in page]
        if OPEN_FIELD in every:
            faults.append(f"protocol {anchor} left open")
        comments = {field.strip() for field in every if field != OPEN_FIELD}
        if len(comments) > 1:
            faults.append(f"protocol {anchor} filed with different comments: {sorted(comments)}")
        foreign = comments - own[anchor] - FILING_TEXTS
        if foreign:
            faults.append(f"protocol {anchor} filed under {sorted(foreign)}, no comment of its entries "
                          f"{sorted(own[anchor])}")
    return faults + shared_data_pages(folder)


def told_faults(row):
    """What the starts told that did not happen: a failure or a postponement where no lock was held; a page to check
    for a part of an entry where nothing of it is."""
    faults = []
    for line in row["told"]:
        text = line.split(": ", 1)[1] if ": " in line else line
        if UNLOCKED in text and row["run"] in UNLOCKED_RUNS:
            continue
        if any(words in text for words in LOCK_HELD) or LOCKED_FOLDER.match(text):
            if row["order"] != "a's left for later":
                faults.append(f"told with no lock held: {line}")
            continue
        left = LEFT_IN_FILE.match(text)
        if left:
            entry, page = left.groups()
            comment = entry.split()[-1] if entry.split() else ""
            data = open(page, "rb").read().decode("cp1251", errors="replace") if os.path.isfile(page) else ""
            if comment not in data:
                faults.append(f"told to check {os.path.basename(page)} for {entry!r}, which is not there")
            continue
        faults.append(f"told: {line}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("fixtures")
    parser.add_argument("--sample", type=int, default=0, help="run this many rows, spread over the table")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--changes", help="only these kinds of change, by name, separated by ';'")
    parser.add_argument("--actions", help="only these actions of b, by name, separated by ';'")
    parser.add_argument("--orders", help="only these orders of the next starts, by name, separated by ';'")
    parser.add_argument("--written-back", action="store_true",
                        help="only the cuts that leave bytes the start takes back from the list or contents page")
    parser.add_argument("--without", help="not these kinds of change or actions of b, by name, separated by ';'")
    parser.add_argument("--only", help="only the rows whose description without the call begins so: "
                        "'entry, kill before #48, b: filing'")
    parser.add_argument("--report", help="write the figures as markdown into this file")
    parser.add_argument("--keep", action="store_true", help="keep the folders")
    arguments = parser.parse_args()
    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="r9-table-")
    try:
        check_model(build_shim(root))
        table = Table(os.path.abspath(arguments.program), os.path.abspath(arguments.fixtures), arguments.jobs, root)
        wanted = set(arguments.changes.split(";")) if arguments.changes else None
        runs = [run for run in RUNS if not wanted or wanted & set(run.changes)]
        table.prepare(runs)
        rows = []
        calls_of = {}
        for run in runs:
            calls_of[run.name] = table.listing(run)
            if run.second:
                run.stamp = first_data_page(calls_of[run.name])
            for change, number, cut in points(run, calls_of[run.name]):
                if wanted and change not in wanted:
                    continue
                rows += [(run, change, number, cut, action, order) for action in run.actions for order in run.orders
                         if order != MEANWHILE or writes_back(run, calls_of[run.name], number, cut)
                         if order != ELSEWHERE or journal_left(calls_of[run.name], number, cut)]
        if arguments.only:
            rows = [row for row in rows if key(*row[1:]).startswith(arguments.only)]
        for chosen_values, place in ((arguments.actions, 4), (arguments.orders, 5)):
            if chosen_values:
                unknown = set(chosen_values.split(";")) - set(ACTIONS if place == 4 else ORDERS)
                if unknown:
                    parser.error(f"no such {'action' if place == 4 else 'order'}: {sorted(unknown)}")
                rows = [row for row in rows if row[place] in chosen_values.split(";")]
        if arguments.written_back:
            rows = [row for row in rows if writes_back(row[0], calls_of[row[0].name], row[2], row[3])]
        if arguments.without:
            rows = [row for row in rows if not {row[1], row[4]} & set(arguments.without.split(";"))]
        chosen = cover(rows, arguments.sample)
        jobs = collections.OrderedDict()
        for run, change, number, cut, action, order in chosen:
            jobs.setdefault((run.name, change, number, cut), (run, []))[1].append((action, order))
        print(f"{len(rows)} rows in the table; running {len(chosen)} in {len(jobs)} cuts", flush=True)
        results = []
        with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
            futures = [pool.submit(table.job, run, calls_of[run.name], key[1], key[2], key[3], job_rows)
                       for key, (run, job_rows) in jobs.items()]
            for future in futures:
                for row in future.result():
                    results.append(row)
                    print(f"{'FAULT' if row['findings'] else 'ok   '} {describe(row)}"
                          + (f": {'; '.join(row['findings'])}" if row["findings"] else "")
                          + (f" [not reached: {row['diverged']}]" if row["diverged"] else ""), flush=True)
        report = summary(results, len(rows), time.monotonic() - started)
        print(report)
        if arguments.report:
            with open(arguments.report, "w") as f:
                f.write(report)
        return 1 if any(r["findings"] or r["diverged"] for r in results) else 0
    finally:
        if arguments.keep:
            print(f"folders kept in {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)


def cover(rows, sample):
    """`sample` of the rows, each in turn the first of the table's rows spread evenly over it whose kind of change,
    cut, action of b and order were chosen least so far; all of them without a sample."""
    if not sample or sample >= len(rows):
        return rows
    stride = max(1, len(rows) // sample)
    order = [rows[(n * stride + n // sample) % len(rows)] for n in range(len(rows))]
    chosen, counts = set(), [collections.Counter() for _ in range(4)]

    def values(row):
        return row[1:2] + row[3:6]

    for _ in range(sample):
        best = min((row for row in order if row not in chosen),
                   key=lambda row: sum(counts[n][value] for n, value in enumerate(values(row))))
        chosen.add(best)
        for n, value in enumerate(values(best)):
            counts[n][value] += 1
    return [row for row in rows if row in chosen]


def key(change, number, cut, action, order):
    return f"{change}, {cut} before #{number}, b: {action}, {order}"


def describe(row):
    return f"{key(row['change'], row['number'], row['cut'], row['action'], row['order'])} ({row['call']})"


def summary(results, listed, seconds):
    lines = [f"{len(results)} rows run of the {listed} of the table, {seconds / 60:.1f} min; "
             f"{sum(1 for r in results if r['findings'])} with a violation, "
             f"{sum(1 for r in results if r['diverged'])} not reached (not cut where the listing said, or b not in a's "
             f"second)", ""]
    for title, key in (("a's change", lambda r: r["change"]), ("cut", lambda r: r["cut"]),
                       ("what b does", lambda r: r["action"]), ("next starts", lambda r: r["order"])):
        lines += [f"| {title} | rows | cut points | with a violation |", "|---|---|---|---|"]
        for value in dict.fromkeys(key(r) for r in results):
            of = [r for r in results if key(r) == value]
            cuts = len({(r["run"], r["number"], r["cut"]) for r in of})
            lines.append(f"| {value} | {len(of)} | {cuts} | {sum(1 for r in of if r['findings'])} |")
        lines.append("")
    faulty = [r for r in results if r["findings"]]
    if faulty:
        lines += ["Violations, each row:", ""]
        lines += [f"- {describe(r)}: {'; '.join(r['findings'])}" for r in faulty]
    told = collections.Counter(re.sub(r"\d", "#", t.split(": ", 1)[-1])[:140] for r in results for t in r["told"])
    if told:
        lines += ["", "What the programs told (rows):", ""] + [f"- {n} x {t}" for t, n in told.most_common()]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(main())

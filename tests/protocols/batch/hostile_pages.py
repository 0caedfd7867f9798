#!/usr/bin/env python3
"""The run trusts the result folder no more than the start does. One hostile thing at a time (a link to a user's
file, a pipe, a folder, a 64 GB sparse file) under one name the run writes or reads in RESULT_PATH (the frameset,
list and contents pages, the coming entry's data and settings pages, its picture), planted at each moment the
program opens that name, in one run of the real program under batch control:
- before the start (the start looks for a protocol left open there) and so before the first SAVE_PRT;
- swapped for the page of the open protocol before a later SAVE_PRT;
- swapped for a page the filing fills before STOP_R9's filing.
Each planted thing is refused: the entry (or the filing) is taken back whole, the refusal told once naming the
file, and once the thing is gone the entry is made with the results kept (the filing done, at the latest by
CLOSE). The run ends by itself within the deadline, no file outside the result folder changes, and the
protocol filed at the end is whole under its comment.

The coming entry's names carry the moment of its results, which the run does not know beforehand: the thing is
planted under that name for every second of a window around SAVE_PRT.

usage: hostile_pages.py <r9 program> <fixtures folder>"""
import concurrent.futures
import datetime
import os
import re
import shutil
import sys
import tempfile
import time

from batch_program import NOT_READY, Run, expect_equal, folder_snapshot, protocol_faults

PROGRAM, FIXTURES = os.path.abspath(sys.argv[1]), sys.argv[2]
Run.program = PROGRAM
DEADLINE = 120
COMMENT = "Кабель 3"
CANNOT_OPEN = "Не могу открыть файл "
THINGS = ("link", "pipe", "folder", "huge")
WINDOW = 90  # seconds of names planted for the coming entry
PICTURE = re.compile(r"^\d{6}_\d{6}_1_(.*)\.jpg$")


def stamps(start):
    """Every name stem of the window's seconds: "ddMMyy hhmmss"."""
    return [(start + datetime.timedelta(seconds=s)).strftime("%d%m%y %H%M%S") for s in range(-5, WINDOW)]


def plant(thing, path, user):
    if thing == "link":
        os.symlink(user, path)
    elif thing == "pipe":
        os.mkfifo(path)
    elif thing == "folder":
        os.mkdir(path)
    else:
        with open(path, "wb") as f:
            f.truncate(64 * 1024 * 1024 * 1024)


def unplant(path):
    if os.path.isdir(path) and not os.path.islink(path):
        os.rmdir(path)
    else:
        os.unlink(path)


class Case:
    def __init__(self, root, thing, name, caption):
        self.thing, self.name, self.caption = thing, name, caption
        self.program, self.home, self.results = (os.path.join(root, n) for n in ("program", "home", "results"))
        for folder in (self.program, self.home, self.results):
            os.makedirs(folder)
        os.makedirs(os.path.join(self.program, "Config"))
        self.config = os.path.join(self.program, "Config", "line3.cfg")
        shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), self.config)
        self.user = os.path.join(self.home, "thesis.doc")
        with open(self.user, "w") as f:
            f.write("a user's thesis")
        self.planted, self.told = [], 0
        self.run = None

    def names(self, start):
        """The paths the thing goes under for an entry that opens a protocol near `start`."""
        if self.name in ("_Start_1.html", "cnt0_1.html", "cnt1_1.html"):
            return [os.path.join(self.results, self.name)]
        if self.name == "picture":
            return [os.path.join(self.results, f"{s.replace(' ', '_')}_1_{self.caption}.jpg") for s in stamps(start)]
        return [os.path.join(self.results, f"{s} {self.name}") for s in stamps(start)]

    def plant_all(self, paths):
        for path in paths:
            plant(self.thing, path, self.user)
        self.planted = paths

    def unplant_all(self):
        for path in self.planted:
            unplant(path)
        self.planted = []

    def told_lines(self):
        return [line for line in self.run.log() if line.startswith(CANNOT_OPEN)]

    def refused(self, command):
        """The command is refused naming one of the planted names, once."""
        before = len(self.told_lines())
        for _ in range(30):
            start = len(self.run.log())
            self.run.command(command)
            self.run.wait_for(lambda: len(self.told_lines()) > before or NOT_READY in self.run.log()[start:],
                              f"the refusal of {command}", seconds=DEADLINE)
            if len(self.told_lines()) > before:
                break
            time.sleep(1.0)
        time.sleep(0.5)  # a second telling would follow at once
        told = self.told_lines()[before:]
        expect_equal(len(told), 1, f"lines telling the refusal of {command}: {told}")
        named = told[0][len(CANNOT_OPEN):]
        if named not in self.planted:
            raise AssertionError(f"{command} refused {named}, which was not planted")
        self.told += 1
        return named

    def entry(self, entries):
        """SAVE_PRT made, with results kept or measured: the contents page holds one more entry."""
        contents = os.path.join(self.results, "cnt1_1.html")
        count = lambda: open(contents, "rb").read().count(b"<tr align=center>") if os.path.exists(contents) else 0
        for _ in range(30):
            start = len(self.run.log())
            self.run.command("SAVE_PRT=" + COMMENT)
            failed = lambda: [line for line in self.run.log()[start:] if line == NOT_READY or line.startswith("Не могу")]
            self.run.wait_for(lambda: count() == entries or failed(), "the entry of SAVE_PRT", seconds=DEADLINE)
            if count() == entries:
                return
            if failed() != [NOT_READY]:
                raise AssertionError(f"SAVE_PRT not made: {self.run.log()[start:]}")
            time.sleep(1.0)
        raise AssertionError("the results were never ready")

    def swap(self, page):
        """The open protocol's page moved aside, the thing in its place."""
        path = os.path.join(self.results, page)
        os.replace(path, os.path.join(self.home, "aside"))
        self.plant_all([path])

    def swap_back(self, page):
        self.unplant_all()
        os.replace(os.path.join(self.home, "aside"), os.path.join(self.results, page))

    def page_of_protocol(self):
        """The name the case's page has in the open protocol (the data and settings pages carry its stamp); None
        for the frameset and the picture, which only the first entry writes."""
        if self.name in ("cnt0_1.html", "cnt1_1.html"):
            return self.name
        if self.name in ("_Start_1.html", "picture"):
            return None
        return [n for n in os.listdir(self.results) if n.endswith(" " + self.name)][0]

    def go(self):
        before = folder_snapshot(os.path.dirname(self.results), {self.results, self.program})
        self.plant_all(self.names(datetime.datetime.now()))
        self.run = Run(self.program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + self.config,
                                      "RESULT_PATH = " + self.results, "CLOSE_PROGRAM = YES"])
        try:
            self.run.wait_for(lambda: "Загружена конфигурация " + self.config in self.run.log(),
                              "the configuration's log line", seconds=DEADLINE)
            self.run.command("START_R9")
            # Before the start, and so before the first SAVE_PRT.
            self.refused("SAVE_PRT=" + COMMENT)
            self.unplant_all()
            self.entry(1)
            page = self.page_of_protocol()
            entries = 1
            if page and page != "cnt0_1.html":
                # Swapped in before a later SAVE_PRT, which appends to every page but the list.
                self.swap(page)
                self.refused("SAVE_PRT=" + COMMENT)
                self.swap_back(page)
                entries += 1
                self.entry(entries)
            if page and not page.endswith("_sett_1.html"):
                # Swapped in before STOP_R9's filing: the protocol stays open, and CLOSE files it.
                self.swap(page)
                self.refused("STOP_R9")
                self.swap_back(page)
            else:
                self.run.command("STOP_R9")
            self.run.command("CLOSE")
            log = self.run.finish(DEADLINE)
        finally:
            self.run.kill()
        expect_equal(log[-1:], ["Закрытие программы."], "the log's last line")
        after = folder_snapshot(os.path.dirname(self.results), {self.results, self.program})
        expect_equal(sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p)), [],
                     "files outside the result folder changed")
        faults = protocol_faults(self.results, COMMENT)
        contents = open(os.path.join(self.results, "cnt1_1.html"), "rb").read()
        expect_equal(contents.count(b"<tr align=center>"), entries, "entries filed")
        expect_equal(faults, [], "the filed protocol's faults")
        leftover = [n for n in os.listdir(self.results) if re.search(r"\.~r9-|\.r9-journal~", n)]
        expect_equal(leftover, [], "marked files left in the result folder")


def picture_caption(root):
    """The caption the configuration's entries give their picture names, from one entry made in a folder of its
    own; None when its entries make no picture."""
    case = Case(root, "link", "cnt1_1.html", None)
    case.run = Run(case.program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + case.config,
                                  "RESULT_PATH = " + case.results])
    try:
        case.run.wait_for(lambda: "Загружена конфигурация " + case.config in case.run.log(), "the configuration",
                          seconds=DEADLINE)
        case.run.command("START_R9")
        case.entry(1)
        case.run.command("CLOSE")
        case.run.finish(DEADLINE)
    finally:
        case.run.kill()
    for name in os.listdir(case.results):
        if PICTURE.match(name):
            return PICTURE.match(name).group(1)
    return None


def one(root, thing, name, caption):
    started = time.monotonic()
    try:
        Case(os.path.join(root, f"{thing}-{name}"), thing, name, caption).go()
        return f"ok   {thing} under {name} ({time.monotonic() - started:.1f} s)", True
    except AssertionError as error:
        return f"FAIL {thing} under {name}: {error}", False


with tempfile.TemporaryDirectory() as root:
    caption = picture_caption(os.path.join(root, "caption"))
    names = ["_Start_1.html", "cnt0_1.html", "cnt1_1.html", "_data_1.html", "_sett_1.html"]
    if caption is not None:
        names.append("picture")
    else:
        print("the configuration's entries make no picture: no picture name planted")
    cases = [(thing, name) for thing in THINGS for name in names]
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda c: one(root, *c, caption), cases))
for text, _ in results:
    print(text)
failed = sum(1 for _, passed in results if not passed)
print(f"{len(results) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)

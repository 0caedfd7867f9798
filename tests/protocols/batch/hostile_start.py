#!/usr/bin/env python3
"""The start trusts only what the program wrote. Each folder the start reads (the program folder, the work
folder, Report/UnsavedProtocol, the result folder of the schedule, the protocol folder last used) gets, in a
run of its own, every hostile thing at once: journals whose notes of each kind name a file outside by an
absolute path, by "../" or through a symbolic link, a journal of the older format, a journal naming folders
outside the program folder, damaged and huge journals, and pipes, folders and links under the names of journals, kept
copies, temporaries and (in the program folder) folder records, and (run as root) another user's journal and
temporary, and that user's file under a kept copy's name that a journal of this user's names. The real program is started on it under
batch control and told CLOSE: it must close itself within the deadline, no file outside the planted folder
may change, this user's pages in it stay as they were, and every journal or marked name it refused is named in
its log.

usage: hostile_start.py <r9 program> <fixtures folder> [folder ...]"""
import hashlib
import os
import shutil
import sys
import tempfile
import time

from batch_program import Run, expect_equal, folder_snapshot

PROGRAM, FIXTURES = os.path.abspath(sys.argv[1]), sys.argv[2]
# Only the folders named (program, work, unsaved, results, last-used); every one without.
ONLY = sys.argv[3:]
Run.program = PROGRAM
DEADLINE = 60
LEFT_ALONE = "Файл не принят и оставлен как есть"
OTHER_USER = 65533


def journal(lines, header="r9-journal 2", commit=False):
    """A journal as the program writes one, its check line right: only its names make it hostile."""
    body = "\n".join([header] + lines) + "\n"
    text = body + f"check {1 + len(lines)} {hashlib.sha256(body.encode()).hexdigest()[:16]}\n"
    return (text + ("commit\n" if commit else "")).encode()


class Plant:
    """The hostile things of one folder, and the names of those the start must refuse and tell."""

    def __init__(self, folder, home):
        self.folder, self.home, self.refused, self.untouched, self.counter = folder, home, [], [], 0
        self.kept_as_is = {}
        os.makedirs(folder, exist_ok=True)

    def name(self, marker=".r9-journal~"):
        self.counter += 1
        return f"{marker}{0x0badf000 + self.counter:08x}"

    def outside(self, text):
        """A file of the user's outside the planted folder, which nothing may change."""
        self.counter += 1
        path = os.path.join(self.home, f"user{self.counter}.txt")
        with open(path, "w") as f:
            f.write(text)
        return path

    def write(self, name, data, refused=True):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)
        if refused:
            self.refused.append(name)

    def journals(self):
        for way in ("absolute", "up", "link"):
            for kind in ("created", "length", "bytes", "replaced", "moved", "finished-removes", "kept-removed"):
                target = self.outside(f"{kind} by {way}")
                if way == "absolute":
                    name = target
                elif way == "up":
                    name = os.path.relpath(target, self.folder)
                else:
                    name = self.name("exit-")
                    os.symlink(target, os.path.join(self.folder, name))
                kept = name + ".~r9-kept~0000000" + str(self.counter % 10)
                decoy = os.path.join(self.folder, os.path.basename(kept))
                with open(decoy, "w") as f:
                    f.write("decoy")
                lines = {"created": [f"created {name} -1"], "length": [f"length {name} 0"],
                         "bytes": [f"bytes {name} 0 {b'PWNED'.hex()}"], "replaced": [f"replaced {name} {kept}"],
                         "moved": [f"moved inside{self.counter} {name} -1"],
                         "finished-removes": [f"finished-removes {name}"],
                         "kept-removed": [f"replaced inside{self.counter} {name}"]}[kind]
                committed = kind in ("finished-removes", "kept-removed")
                # A link in the folder is a name of the folder: what its notes do stays in the folder (the
                # link itself may go, the file it leads to never changes).
                self.write(self.name(), journal(lines, commit=committed), refused=way != "link")
        # The journal of the report: the older format, with paths.
        thesis, notes = self.outside("thesis"), self.outside("notes")
        self.write(self.name(), f"r9-journal 1\ncreated {thesis}\nbytes {notes} 0 {b'PWNED'.hex()}\n".encode())
        # A journal that names folders belongs in the program folder, which only the program writes: anywhere
        # else it is refused.
        if os.path.basename(os.path.normpath(self.folder)) != "program":
            target = self.outside("named by a journal of folders")
            self.write(self.name(), journal([f"folder {os.path.dirname(target)}",
                                             f"created {os.path.basename(target)} -1"], header="r9-folders 2"))
        # Damaged: cut short, a line changed after the check, random bytes, huge.
        whole = journal([f"created fresh{self.counter} -1"])
        self.write(self.name(), whole[:-5])
        self.write(self.name(), whole.replace(b"fresh", b"fresH"))
        self.write(self.name(), os.urandom(4096))
        huge = self.name()
        with open(os.path.join(self.folder, huge), "wb") as f:
            f.truncate(64 * 1024 * 1024)
        self.refused.append(huge)

    def files(self):
        """Random and huge files under a temporary's name (a killed write's leftovers by their name: they go)
        and under a kept copy's (opened only through a journal that names it: it stays)."""
        gone = []
        for marker, kept in (("page.html.~r9-write~", False), ("page.html.~r9-kept~", True)):
            for size in (4096, 64 * 1024 * 1024):
                name = self.name(marker)
                with open(os.path.join(self.folder, name), "wb") as f:
                    if size == 4096:
                        f.write(os.urandom(size))
                    else:
                        f.truncate(size)
                (self.untouched if kept else gone).append(name)
        return gone

    def others(self):
        """In a shared folder, another user's journal (its check line right) naming a page of this user's, that
        user's temporary, and that user's files under the kept copy's name and a name made that a journal of
        this user's names: the start plays back and removes none of them, tells the first three, and this
        user's page stays as it was; this user's journal is played back and goes. Only root can give files to
        another user. The names that go."""
        if os.geteuid() != 0:
            return []
        page = self.name("page-")
        self.write(page, b"this user's page", refused=False)
        self.kept_as_is[page] = b"this user's page"
        others = [self.name(), self.name(page + ".~r9-write~"), self.name(page + ".~r9-kept~")]
        self.write(others[0], journal([f"bytes {page} 0 {b'<script>'.hex()}", f"length {page} 3"]))
        self.write(others[1], b"another user's write")
        self.write(others[2], b"<script>")
        for name in others:
            os.chown(os.path.join(self.folder, name), OTHER_USER, OTHER_USER)
        # A later file of a name this user's journal made: that user's, and it stays.
        later = self.name("later-")
        self.write(later, b"another user's later file", refused=False)
        os.chown(os.path.join(self.folder, later), OTHER_USER, OTHER_USER)
        self.kept_as_is[later] = b"another user's later file"
        own = self.name()
        self.write(own, journal([f"created {later} -1", f"replaced {page} {others[2]}"]), refused=False)
        return [own]

    def specials(self, markers, told=True):
        """A pipe, a folder and a link to a user's file under each marked name: left alone, and told where the
        start would have opened it."""
        for marker in markers:
            pipe, folder, link = self.name(marker), self.name(marker), self.name(marker)
            os.mkfifo(os.path.join(self.folder, pipe))
            os.mkdir(os.path.join(self.folder, folder))
            os.symlink(self.outside("behind a link"), os.path.join(self.folder, link))
            (self.refused if told else self.untouched).extend([pipe, folder, link])


def case(root, planted_in):
    program = os.path.join(root, "program")
    home = os.path.join(root, "home")
    results = os.path.join(root, "results")
    last_used = os.path.join(root, "last-used")
    for folder in (program, home, results, last_used):
        os.makedirs(folder)
    config = os.path.join(program, "Config", "line3.cfg")
    os.makedirs(os.path.dirname(config))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    unsaved = os.path.join(program, "Report", "UnsavedProtocol")
    folders = {"program": program, "work": os.path.join(program, "Report", "Temp1"), "unsaved": unsaved,
               "results": results, "last-used": last_used}
    for folder in folders.values():
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "users.txt"), "w") as f:
            f.write("a user's file")
    # The result folder is reached three ways when it was the last protocol folder too and is recorded: it is
    # still told of once.
    reused = results if planted_in == "results" else last_used
    with open(os.path.join(program, "R9.ini"), "wb") as f:
        f.write(("[R9 ДЕМО-режим]\r\nDirReport=" + reused + "/\r\n").encode("cp1251"))
    # An earlier filing into the unsaved protocols recorded that folder for the start.
    for recorded in (unsaved, results):
        record = ".r9-journals~" + hashlib.sha1(recorded.encode()).hexdigest()[:16]
        with open(os.path.join(program, record), "w") as f:
            f.write(recorded)
    plant = Plant(folders[planted_in], home)
    plant.journals()
    plant.specials([".r9-journal~", "page.html.~r9-write~"])
    # A kept copy is opened only through a journal that names it.
    plant.specials(["page.html.~r9-kept~"], told=False)
    gone = plant.files() + plant.others()
    told_and_gone = []
    if planted_in == "program":
        plant.specials([".r9-journals~0badf00d"])
        # A record of random bytes names no folder: it goes, told.
        told_and_gone.append(plant.name(".r9-journals~0badf00d"))
        plant.write(told_and_gone[-1], b"x" + os.urandom(64), refused=False)
        # A record larger than any path is no record of the program's: left alone, told.
        huge = plant.name(".r9-journals~0badf00d")
        with open(os.path.join(program, huge), "wb") as f:
            f.truncate(1024 * 1024)
        plant.refused.append(huge)
    memory_names = []
    if planted_in == "program" and os.geteuid() == 0:
        # Another user's files make the start remember them in the program folder: under the names that memory
        # may take stand a link to a user's file, a link leading nowhere and a folder. None is written through,
        # nothing is made where a link leads, and each is told once.
        memory_names = [".r9-told~others", ".r9-told~others~2", ".r9-told~others~3"]
        os.symlink(plant.outside("behind the memory's name"), os.path.join(program, memory_names[0]))
        os.symlink(os.path.join(home, "made-through-a-link.txt"), os.path.join(program, memory_names[1]))
        os.mkdir(os.path.join(program, memory_names[2]))
        plant.untouched.extend(memory_names)
    before = folder_snapshot(root, [folders[planted_in]])
    run = Run(program, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "CONFIG_NAME = " + config,
                        "RESULT_PATH = " + results])
    try:
        run.wait_for(lambda: "Загружена конфигурация " + config in run.log(), "the configuration's log line",
                     seconds=DEADLINE)
        run.command("CLOSE")
        log = run.finish(DEADLINE)
    finally:
        run.kill()
    expect_equal(log[-1:], ["Закрытие программы."], "the log's last line")
    after = folder_snapshot(root, [folders[planted_in]])
    # The program folder is the run's own (its log, settings, records): only the user's files there count.
    counts = lambda path: not path.startswith(program + "/") or os.path.basename(path) == "users.txt"
    changed = sorted(path for path in set(before) | set(after) if counts(path) and before.get(path) != after.get(path))
    expect_equal(changed, [], f"files outside {planted_in} changed")
    text = "\n".join(log)
    untold = [name for name in plant.refused + told_and_gone if name not in text]
    expect_equal(untold, [], f"refused in {planted_in} but not told")
    told_again = [name for name in plant.refused if text.count(os.path.join(folders[planted_in], name)) > 1]
    expect_equal(told_again, [], f"refused in {planted_in} and told more than once")
    # The memory's names begin alike: each is counted by the lines that end in it.
    told = {name: sum(line.rstrip().endswith(os.path.join(program, name)) for line in log) for name in memory_names}
    expect_equal(told, {name: 1 for name in memory_names}, "what stands under the memory's names, told")
    left = [name for name in plant.refused + plant.untouched if not os.path.lexists(os.path.join(folders[planted_in], name))]
    left += [name for name in told_and_gone + gone if os.path.lexists(os.path.join(folders[planted_in], name))]
    expect_equal(left, [], f"refused in {planted_in} but not kept, or a record of no folder kept")
    changed = [name for name, data in plant.kept_as_is.items() if open(os.path.join(folders[planted_in], name), "rb").read() != data]
    expect_equal(changed, [], f"this user's pages in {planted_in} changed")


failed = 0
planted = [folder for folder in ("program", "work", "unsaved", "results", "last-used") if not ONLY or folder in ONLY]
with tempfile.TemporaryDirectory() as root:
    for planted_in in planted:
        started = time.monotonic()
        try:
            case(os.path.join(root, planted_in), planted_in)
            print(f"ok   {planted_in} ({time.monotonic() - started:.1f} s)")
        except AssertionError as error:
            failed += 1
            print(f"FAIL {planted_in}: {error}")
print(f"{len(planted) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)

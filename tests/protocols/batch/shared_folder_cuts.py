#!/usr/bin/env python3
"""Two program folders filing into one RESULT_PATH, as two analysers do: program a is killed (as a power cut stops
it) at a chosen file call inside its entry or inside its protocol's filing in place, its journal on disk and its
pages appended to; program b, running meanwhile, files two more entries and its protocol there; then a is started
again and b is, in either order. Whichever start meets a's journal plays it back under the folder's lock and takes
out what a's cut change wrote, and only that: every entry of b stands in the contents page, b's protocol is whole
and listed under its comment, a's cut entry is gone or whole, the earlier protocol of the folder is as it was, and
no journal is left. A cut first entry in an empty folder leaves the frameset it made, which b's protocol relies on;
two cut first entries there, a's and b's, leave no page at all, whichever journal is played first.

usage: shared_folder_cuts.py <r9 program> <fixtures folder> [case ...]"""
import fcntl
import os
import re
import shutil
import sys
import time

from batch_faults import COMMENT, JOURNAL, MARKED, Slot, build_shim, config_run_listed, drive, preload, shim_calls
from batch_program import (CONTENTS_PAGE, LIST_PAGE, NOT_READY, OPEN_FIELD, Run, expect_equal, fields_by_anchor,
                           page_text, protocol_faults, run_cases, save_entry)
from recovery_table import listing_faults

PROGRAM = os.path.abspath(sys.argv[1])
Run.program = PROGRAM
FIXTURES = sys.argv[2]
ONLY = sys.argv[3:]
CLOSE_LINE = "Закрытие программы."
B_COMMENTS = ("beta1", "beta2")
CONTENTS_ROW = re.compile(r'<tr align=center><td align=left><A href="[^"#]*#([^"]*)"><STRONG><SMALL>(.*?)</SMALL>', re.S)


def kill_points(calls, results):
    """The calls of a's configuration run to kill it at, by what they are: inside the entry, once the pages but the
    contents page hold what it wrote (before the contents page's write) and once all do (before its journal's
    commit mark); inside the filing in place, once the pages hold its comment and the contents page its closing tag
    (before the filing journal's commit mark)."""
    contents = os.path.join(results, CONTENTS_PAGE)
    numbered = list(enumerate(calls, 1))
    writes = lambda test: [n for n, (call, _, _, _, paths, _) in numbered if call == "write" and test(paths[0])]
    data = writes(lambda path: path.endswith("_data_1.html"))
    contents_writes = writes(lambda path: path == contents)
    journal_writes = writes(lambda path: JOURNAL.search(path))
    entry_contents = min(n for n in contents_writes if n > data[0])
    filing_contents = max(contents_writes)
    return {"the entry, before its contents page's write": entry_contents,
            "the entry, before its commit mark": min(n for n in journal_writes if n > entry_contents),
            "the filing in place, before its commit mark": min(n for n in journal_writes if n > filing_contents)}


def start_b(slot):
    """Program b under batch control with its configuration, measuring: started before a's kill, so that its own
    start found no journal of a's."""
    config = slot.configuration()
    run = Run(slot.program, ["TIME_PERIOD_MS=100", "CLOSE_PROGRAM = NO", "CONFIG_NAME = " + config,
                             "RESULT_PATH = " + slot.results])
    run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config], "b's configuration's log line")
    run.command("START_R9")
    time.sleep(1.0)  # a few blocks
    return run


def b_files(run, results):
    """b's two entries and its protocol filed in place, then its close. Its first entry falls into a second after
    a's cut one: the anchors two entries of one second take from two program folders are another matter."""
    time.sleep(1.5)
    for comment in B_COMMENTS:
        save_entry(run, comment, os.path.join(results, CONTENTS_PAGE))
    run.command("STOP_R9")
    run.command("CLOSE")
    expect_equal(run.finish()[-1:], [CLOSE_LINE], "b's log's last line")


def restart(slot, who):
    outcome = drive(slot, [("CLOSE", None, 0)], {})
    expect_equal((outcome.status, outcome.log[-1:], outcome.notes), (0, [CLOSE_LINE], []), f"{who}'s start")
    return outcome.log


def folder_faults(results, earlier):
    """What is amiss in the shared folder after both starts."""
    faults = protocol_faults(results) + [f"{name} left" for name in os.listdir(results) if MARKED.search(name)]
    for name, old in earlier.items():
        with open(os.path.join(results, name), "rb") as f:
            if not f.read().startswith(old):
                faults.append(f"the earlier protocol's page {name} changed")
    # A cut filing taken back is filed again: no protocol's comment field stays open once both have started.
    faults += [f"a comment field left open in {page}" for page in (LIST_PAGE, CONTENTS_PAGE)
               if OPEN_FIELD in page_text(results, page)]
    rows = CONTENTS_ROW.findall(page_text(results, CONTENTS_PAGE))
    titles = [title for _, title in rows]
    for comment in B_COMMENTS:
        rows_of = sum(f"&nbsp({comment})</FONT>" in title for title in titles)
        if rows_of != 1:
            faults.append(f"b's entry {comment} stands {rows_of} times in the contents page")
    # a's entry stands whole beside the earlier protocol's of its comment, or is gone.
    a_rows = sum(f"&nbsp({COMMENT})</FONT>" in title for title in titles)
    if a_rows not in (1, 2):
        faults.append(f"{a_rows} rows of a's comment in the contents page: the earlier protocol's and a's")
    # b's protocol is headed by its first entry's anchor, in the list and the contents page, under its comment.
    first = next((anchor for anchor, title in rows if f"&nbsp({B_COMMENTS[0]})</FONT>" in title), None)
    fields = fields_by_anchor(results).get(first)
    if fields != [(LIST_PAGE, B_COMMENTS[-1]), (CONTENTS_PAGE, B_COMMENTS[-1])]:
        faults.append(f"b's protocol {first} not listed and headed once under its comment: {fields}")
    return faults


def cut_in_a_shared_folder(folder):
    """a killed at each kill point; b files meanwhile; a's and b's starts in both orders."""
    kind, a, env, calls = config_run_listed(os.path.join(folder, "a"), PROGRAM, FIXTURES)
    b = Slot(os.path.join(folder, "b"))
    b.results = a.results
    earlier = {name: data for name, data in a.earlier()["results"].items() if "/" not in name}
    findings = []
    for what, number in kill_points(calls, a.results).items():
        for order in (("a", "b"), ("b", "a")):
            a.restore()
            shutil.rmtree(b.program, ignore_errors=True)
            os.makedirs(os.path.join(b.program, "Config"))
            shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), b.configuration())
            running = start_b(b)
            try:
                log = os.path.join(folder, f"kill{number}-{''.join(order)}.txt")
                killed = kind.run(a, dict(env, R9_FAULT_LOG=log, R9_FAULT_ACTION="kill", R9_FAULT_KIND="any",
                                          R9_FAULT_WHEN=str(number)))
                hit = [(call, paths) for call, _, _, _, paths, injected in shim_calls(log) if injected]
                expect_equal((killed.status, [call for call, _ in hit]), (-9, [calls[number - 1][0]]),
                             f"{what}: the kill")
                if not any(JOURNAL.search(name) for name in os.listdir(a.results)):
                    raise AssertionError(f"{what}: the kill left no journal of a's")
                b_files(running, a.results)
            finally:
                running.kill()
            for who in order:
                restart(a if who == "a" else b, who)
            findings += [f"{what}, {' then '.join(order)} started: {fault}" for fault in folder_faults(a.results, earlier)]
    expect_equal(findings, [], "the shared folder after the starts")


def cut_first_entry_in_a_shared_folder(folder):
    """a's first entry in an empty result folder, which makes the frameset, killed before its commit mark; b enters
    there meanwhile under that frameset and files its protocol; a's start takes a's entry back and leaves the
    frameset b's protocol relies on: b's protocol stands whole, frameset, list and contents."""
    kind, a, env, _ = config_run_listed(os.path.join(folder, "a"), PROGRAM, FIXTURES)
    b = Slot(os.path.join(folder, "b"))
    b.results = a.results
    template = os.path.join(a.template, "results")
    shutil.rmtree(template)
    os.makedirs(template)
    a.restore()
    listing = os.path.join(folder, "first-listing.txt")
    kind.run(a, dict(env, R9_FAULT_LOG=listing))
    number = kill_points(shim_calls(listing), a.results)["the entry, before its commit mark"]
    a.restore()
    os.makedirs(os.path.join(b.program, "Config"))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), b.configuration())
    running = start_b(b)
    try:
        log = os.path.join(folder, "first-kill.txt")
        killed = kind.run(a, dict(env, R9_FAULT_LOG=log, R9_FAULT_ACTION="kill", R9_FAULT_KIND="any",
                                  R9_FAULT_WHEN=str(number)))
        expect_equal(killed.status, -9, "the kill")
        if "_Start_1.html" not in os.listdir(a.results):
            raise AssertionError(f"the kill left no frameset of a's: {os.listdir(a.results)}")
        b_files(running, a.results)
    finally:
        running.kill()
    restart(a, "a")
    faults = protocol_faults(a.results, B_COMMENTS[-1]) + [f"{name} left" for name in os.listdir(a.results)
                                                           if MARKED.search(name)]
    titles = [title for _, title in CONTENTS_ROW.findall(page_text(a.results, CONTENTS_PAGE))]
    faults += [f"b's entry {comment} not in the contents page once" for comment in B_COMMENTS
               if sum(f"&nbsp({comment})</FONT>" in title for title in titles) != 1]
    expect_equal(faults, [], "the shared folder after a's start")


def page_size(folder, name):
    path = os.path.join(folder, name)
    return os.path.getsize(path) if os.path.isfile(path) else -1


def first_entry_killed(run, comment):
    """Sends the running program's entry, again while its results are not ready, until the shim kills it inside."""
    for _ in range(30):
        lines = len(run.log())
        run.write("R9_307.mng", f"SAVE_PRT={comment}\r\n".encode("cp1251"))
        run.wait_for(lambda: run.process.poll() is not None or NOT_READY in run.log()[lines:], f"{comment}'s cut", 120)
        if run.process.poll() is not None:
            break
        time.sleep(1.0)
    run.collect(120)
    return run.process.returncode


# b's first entry cut: once its list item is appended (before it writes the contents page), or once it wrote every
# page (before it syncs the contents page, its write-back started): the shim's settings.
B_FIRST_ENTRY_CUTS = {"listed": {"R9_FAULT_KIND": "write", "R9_FAULT_MATCH": CONTENTS_PAGE, "R9_FAULT_WHEN": "1"},
                      "pages written": {"R9_FAULT_KIND": "sync", "R9_FAULT_MATCH": CONTENTS_PAGE, "R9_FAULT_WHEN": "2"}}


def two_cut_first_entries_in_an_empty_folder(folder):
    """Two first entries into one empty result folder, both cut: a's, which makes the frameset, list and contents
    pages, killed before it writes the contents page; b's, started before and entering after a's cut, killed once its
    list item is appended after a's, or once it wrote every page. The two journals played by one start, whichever is
    named first, or a's by a start while b's is held by another start that plays it next (two starts at once): each play-back takes out its own, wherever the other's left it, and a page left holding nobody's bytes goes
    with the frameset that leads to it: no page stays, not an empty list page, not a frameset leading nowhere."""
    shim = os.path.join(folder, "shim")
    os.makedirs(shim)
    shim = preload(PROGRAM, build_shim(shim))
    findings = []
    # b's cut; whose journal is named first; whose journal a start of another holds while the first start plays the
    # other's; which program starts first.
    rounds = (("listed", "a", None, "ab"), ("listed", "b", None, "ba"), ("listed", "b", "b", "ab"),
              ("pages written", "a", None, "ab"), ("pages written", "b", None, "ab"))
    for number, (b_cut, first, held, starts) in enumerate(rounds):
        what = f"b's entry cut {b_cut}, {first}'s journal named first" + (f", {held}'s held" if held else "")
        what += f", {' then '.join(starts)} started"
        round_folder = os.path.join(folder, str(number))
        a, b = Slot(os.path.join(round_folder, "a")), Slot(os.path.join(round_folder, "b"))
        b.results = a.results
        for slot in (a, b):
            os.makedirs(os.path.join(slot.program, "Config"))
            shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), slot.configuration())
        os.makedirs(a.results)
        watched = {"LD_PRELOAD": shim, "R9_FAULT_DIRS": a.results, "R9_FAULT_ACTION": "kill"}
        config = b.configuration()
        running = Run(b.program, ["TIME_PERIOD_MS=100", "CLOSE_PROGRAM = NO", "CONFIG_NAME = " + config,
                                  "RESULT_PATH = " + b.results], env=dict(watched, **B_FIRST_ENTRY_CUTS[b_cut]))
        try:
            running.wait_for(lambda: running.log()[:1] == ["Загружена конфигурация " + config], "b's configuration")
            running.command("START_R9")
            time.sleep(1.0)  # a few blocks
            killed = drive(a, [("START_R9", None, 0), ("SAVE_PRT=alpha1", None, 0), ("CLOSE", None, 0)],
                           dict(watched, **B_FIRST_ENTRY_CUTS["listed"]))
            journals = {"a": [name for name in os.listdir(a.results) if JOURNAL.search(name)]}
            listed_by_a = page_size(a.results, LIST_PAGE)
            status = first_entry_killed(running, "beta1")
        finally:
            running.kill()
        journals["b"] = [name for name in os.listdir(a.results) if JOURNAL.search(name) and name not in journals["a"]]
        sizes = [page_size(a.results, page) for page in (LIST_PAGE, CONTENTS_PAGE)]
        reached = (killed.status, status, len(journals["a"]), len(journals["b"]), sizes[0] > listed_by_a,
                   sizes[1] > 0)
        if reached != (-9, -9, 1, 1, True, b_cut == "pages written"):
            findings.append(f"{what}: not cut as named (statuses, journals, b's list item after a's, b's bytes in "
                            f"the contents page): {reached}")
            continue
        names = {"a": "00000000", "b": "ffffffff"} if first == "a" else {"a": "ffffffff", "b": "00000000"}
        for who, name in names.items():
            renamed = os.path.join(a.results, ".r9-journal~" + name)
            os.rename(os.path.join(a.results, journals[who][0]), renamed)
            journals[who] = renamed
        for who in starts:
            holder = open(journals[held], "rb") if held and who == starts[0] else None
            try:
                if holder:
                    fcntl.flock(holder, fcntl.LOCK_EX)
                restart(a if who == "a" else b, who)
            finally:
                if holder:
                    holder.close()
        left = sorted(name for name in os.listdir(a.results) if not name.startswith(".r9-"))
        findings += [f"{what}: {fault}" for fault in protocol_faults(a.results)]
        findings += [f"{what}: {name} left" for name in os.listdir(a.results) if MARKED.search(name)]
        if left:
            findings.append(f"{what}: left {[(name, os.path.getsize(os.path.join(a.results, name))) for name in left]}")
    expect_equal(findings, [], "the folder after two cut first entries and the starts")


def journal_held_by_another_start(folder):
    """a's change cut in the shared folder, its journal held by another start that is about to play it (a lock on the
    journal, as that start's play-back takes it) while b starts: b's start files what stands open there, but not a
    protocol whose cut change's journal still waits, nor closes its table; the start that plays the journal, a's
    here, leaves the folder whole. a's first entry cut into a folder holding an earlier protocol (before it writes
    the contents page, or before its commit mark), its filing in place cut before its commit mark, and its first entry
    into an empty folder cut before its commit mark, which leaves no page once played back."""
    kind, a, env, calls = config_run_listed(os.path.join(folder, "a"), PROGRAM, FIXTURES)
    earlier = {name: data for name, data in a.earlier()["results"].items() if "/" not in name}
    rounds = [(what, number, False) for what, number in kill_points(calls, a.results).items()]
    a_empty = Slot(os.path.join(folder, "empty"))
    a_empty.setup(kind, FIXTURES)
    shutil.rmtree(os.path.join(a_empty.template, "results"))
    os.makedirs(os.path.join(a_empty.template, "results"))
    a_empty.restore()
    listing = os.path.join(folder, "empty-listing.txt")
    kind.run(a_empty, dict(env, R9_FAULT_DIRS=a_empty.results, R9_FAULT_LOG=listing))
    rounds.append(("the first entry into an empty folder, before its commit mark",
                   kill_points(shim_calls(listing), a_empty.results)["the entry, before its commit mark"], True))
    findings = []
    for number, (what, call, into_empty) in enumerate(rounds):
        slot = a_empty if into_empty else a
        slot.restore()
        log = os.path.join(folder, f"held-kill{number}.txt")
        killed = kind.run(slot, dict(env, R9_FAULT_DIRS=slot.results, R9_FAULT_LOG=log, R9_FAULT_ACTION="kill",
                                     R9_FAULT_KIND="any", R9_FAULT_WHEN=str(call)))
        journals = [name for name in os.listdir(slot.results) if JOURNAL.search(name)]
        if killed.status != -9 or len(journals) != 1:
            findings.append(f"{what}: not cut as named: status {killed.status}, journals {journals}")
            continue
        b = Slot(os.path.join(folder, f"b{number}"))
        b.results = slot.results
        os.makedirs(os.path.join(b.program, "Config"))
        shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), b.configuration())
        with open(os.path.join(slot.results, journals[0]), "rb") as holder:
            fcntl.flock(holder, fcntl.LOCK_EX)
            restart(b, "b")
            if not os.path.exists(os.path.join(slot.results, journals[0])):
                findings.append(f"{what}: b's start played back the journal another start held")
        restart(slot, "a")
        faults = protocol_faults(slot.results) + listing_faults(slot.results, closings=True)
        faults += [f"{name} left" for name in os.listdir(slot.results) if MARKED.search(name)]
        for name, old in ({} if into_empty else earlier).items():
            with open(os.path.join(slot.results, name), "rb") as f:
                if not f.read().startswith(old):
                    faults.append(f"the earlier protocol's page {name} changed")
        if into_empty:
            faults += [f"{name} left, {os.path.getsize(os.path.join(slot.results, name))} bytes"
                       for name in sorted(os.listdir(slot.results)) if not name.startswith(".r9-")]
        findings += [f"{what}: {fault}" for fault in faults]
    expect_equal(findings, [], "the shared folder after b's start beside a held journal and a's start")


CASES = [cut_in_a_shared_folder, cut_first_entry_in_a_shared_folder]
CASES += [two_cut_first_entries_in_an_empty_folder, journal_held_by_another_start]

run_cases(CASES, ONLY)

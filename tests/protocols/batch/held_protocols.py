#!/usr/bin/env python3
"""Two program folders filing into one RESULT_PATH while one of them, b, still writes its protocol there: a, killed
once its entry stood, starts again beside it. a's start files a's own protocol and leaves b's (its comment fields and
the contents table) to b, which enters once more and files under its own comment, every row inside a table; a b that
is gone (killed with its protocol open, or killed inside its filing) has its protocol filed by a's start. And where a
start of a program that could not tell b holds its protocol closed b's table and filled its fields all the same, b
opens a table again for its next row and fills its own fields; a field holding another comment is told in b's log.

usage: held_protocols.py <r9 program> <fixtures folder> [case ...]"""
import os
import re
import shutil
import sys
import time

from batch_faults import JOURNAL, MARKED, build_shim, preload
from batch_program import (CONTENTS_PAGE, FIELD_WIDTH, LIST_PAGE, OPEN_FIELD, Run, entry_run, expect_equal,
                           fields_by_anchor, page_text, protocol_faults, run_cases, save_entry)

Run.program = os.path.abspath(sys.argv[1])
FIXTURES = sys.argv[2]
ONLY = sys.argv[3:]
CLOSE_LINE = "Закрытие программы."
A_COMMENT = "alpha"
B_COMMENTS = ("beta1", "beta2", "beta3")
CONTENTS_ROW = re.compile(r'<tr align=center><td align=left><A href="[^"#]*#([^"]*)"><STRONG><SMALL>(.*?)</SMALL>', re.S)
TABLE_TAG = re.compile(r"<table\b|</table>|<tr\b")
LOST = "не записан в протокол каталога"
OPEN = OPEN_FIELD.rstrip(" ")  # an open field as fields_by_anchor gives it


def program_folder(root, name):
    folder = os.path.join(root, name)
    os.makedirs(os.path.join(folder, "Config"))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), os.path.join(folder, "Config", "line3.cfg"))
    return folder


def start_running(folder, results, env=None):
    """A program under batch control filing into `results`, measuring."""
    config = os.path.join(folder, "Config", "line3.cfg")
    run = Run(folder, ["TIME_PERIOD_MS=100", "CLOSE_PROGRAM = NO", "CONFIG_NAME = " + config,
                       "RESULT_PATH = " + results], env=env)
    run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config], "the configuration's log line")
    run.command("START_R9")
    time.sleep(1.0)  # a few blocks
    return run


def enter(run, results, comment):
    """An entry, which stands once its row does and its journal is gone: a kill before that is a cut entry, which the
    next start takes back."""
    save_entry(run, comment, os.path.join(results, CONTENTS_PAGE))
    run.wait_for(lambda: f"&nbsp({comment})</FONT>" in page_text(results, CONTENTS_PAGE) and
                 not any(MARKED.search(name) for name in os.listdir(results)), f"the entry {comment} committed")


def file_and_close(run):
    run.command("STOP_R9")
    run.command("CLOSE")
    log = run.finish(120)
    expect_equal(log[-1:], [CLOSE_LINE], "b's log's last line")
    return log


def start_once(folder, results):
    """A start with nothing to do but what it finds: its log."""
    run = Run(folder, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + os.path.join(folder, "Config", "line3.cfg"),
                       "RESULT_PATH = " + results])
    try:
        run.wait_for(lambda: run.log()[:1] and run.log()[0].startswith("Загружена конфигурация"), "a's start")
        run.command("CLOSE")
        return run.finish()
    finally:
        run.kill()


def rows_outside_tables(text):
    """The contents page's rows that stand outside any table: after a table's end, before the next one begins."""
    outside, open_table = 0, False
    for tag in TABLE_TAG.findall(text):
        if tag == "<table":
            open_table = True
        elif tag == "</table>":
            open_table = False
        elif not open_table:
            outside += 1
    return outside


def b_protocol(results):
    """The anchor b's protocol is headed by: the anchor of its first entry's row."""
    rows = CONTENTS_ROW.findall(page_text(results, CONTENTS_PAGE))
    return next((anchor for anchor, title in rows if f"&nbsp({B_COMMENTS[0]})</FONT>" in title), None)


def folder_faults(results, b_fields, a_fields=("",)):
    """What is amiss in the shared folder once everyone has filed: links, anchors, marked files, an open field, a row
    outside a table, an entry not once, b's and a's protocols not under the comments named."""
    contents = page_text(results, CONTENTS_PAGE)
    faults = protocol_faults(results) + [f"{name} left" for name in os.listdir(results) if MARKED.search(name)]
    faults += [f"a comment field left open in {page}" for page in (LIST_PAGE, CONTENTS_PAGE)
               if OPEN_FIELD in page_text(results, page)]
    if rows_outside_tables(contents):
        faults.append(f"{rows_outside_tables(contents)} rows of the contents page outside any table")
    if not contents.endswith("</table>\n"):
        faults.append("the contents table is not closed")
    titles = [title for _, title in CONTENTS_ROW.findall(contents)]
    for comment in B_COMMENTS + (A_COMMENT,):
        times = sum(f"&nbsp({comment})</FONT>" in title for title in titles)
        if times != 1:
            faults.append(f"the entry {comment} stands {times} times in the contents page")
    fields = fields_by_anchor(results)
    first = b_protocol(results)
    if fields.get(first) != [(LIST_PAGE, field) for field in b_fields[:1]] + [(CONTENTS_PAGE, b_fields[-1])]:
        faults.append(f"b's protocol {first}: its fields {fields.get(first)}, not {b_fields}")
    others = {anchor: found for anchor, found in fields.items() if anchor != first}
    if [field for found in others.values() for _, field in found] != [field for field in a_fields for _ in (0, 1)]:
        faults.append(f"a's protocol's fields {others}, not {a_fields}")
    return faults


def killed_beside_b(root, b_env=None):
    """b started and entered into an empty result folder; a's run into the same folder killed once its entry stood;
    b enters again. The folders, b's run and the result folder."""
    results = os.path.join(root, "results")
    os.makedirs(results)
    a, b = program_folder(root, "a"), program_folder(root, "b")
    running = start_running(b, results, b_env)
    try:
        enter(running, results, B_COMMENTS[0])
        entry_run(a, results, A_COMMENT, kill=True)
        enter(running, results, B_COMMENTS[1])
    except BaseException:
        running.kill()
        raise
    return a, running, results


def a_starts_beside_b_holding_its_protocol(root):
    """b runs with its protocol open; a's start files a's protocol only, leaving b's fields open and its table; b's
    next entry stands inside a table and b's filing gives its protocol its comment."""
    a, running, results = killed_beside_b(root)
    try:
        log = start_once(a, results)
        fields = fields_by_anchor(results)
        expect_equal(fields.get(b_protocol(results)), [(LIST_PAGE, OPEN), (CONTENTS_PAGE, OPEN)],
                     "b's fields after a's start")
        if page_text(results, CONTENTS_PAGE).endswith("</table>\n"):
            raise AssertionError("a's start closed the contents table b still writes")
        if any(field == OPEN for anchor, found in fields.items() if anchor != b_protocol(results)
               for _, field in found):
            raise AssertionError(f"a's start left its own protocol open: {fields}; log {log}")
        enter(running, results, B_COMMENTS[2])
        b_log = file_and_close(running)
    finally:
        running.kill()
    if any(LOST in line for line in b_log):
        raise AssertionError(f"b told a lost comment: {b_log}")
    expect_equal(folder_faults(results, (B_COMMENTS[-1],)), [], "the shared folder after b's filing")


def a_starts_after_b_was_killed(root):
    """b killed with its protocol open, or inside its filing in place (its journal on disk): nobody holds b's
    protocol any longer, and a's start files it with a's own, with an empty comment, and closes the table."""
    for inside_filing in (False, True):
        where = os.path.join(root, "filing" if inside_filing else "open")
        env = None
        if inside_filing:
            # b's fourth write of its contents page: its start writes none, each entry one, and the filing's first
            # change there (its comment field) comes after the third entry.
            env = {"LD_PRELOAD": preload(Run.program, build_shim(root)), "R9_FAULT_DIRS": os.path.join(where, "results"),
                   "R9_FAULT_ACTION": "kill", "R9_FAULT_KIND": "write", "R9_FAULT_MATCH": CONTENTS_PAGE,
                   "R9_FAULT_WHEN": "4"}
        a, running, results = killed_beside_b(where, env)
        try:
            enter(running, results, B_COMMENTS[2])
            if inside_filing:
                running.command("STOP_R9")
                running.wait_for(lambda: running.process.poll() is not None, "b's kill inside its filing", 60)
                if not any(JOURNAL.search(name) for name in os.listdir(results)):
                    raise AssertionError(f"b's kill left no journal of its filing: {os.listdir(results)}")
        finally:
            running.kill()
        if running.process.returncode != -9:
            raise AssertionError(f"b ended with {running.process.returncode}, not killed")
        start_once(a, results)
        expect_equal(folder_faults(results, ("",)), [], f"the shared folder ({where}) after a's start")


def the_table_closed_behind_b_anyway(root):
    """As a start of a program that could not tell b holds its protocol would: b's fields filled, blank or with
    another comment, and the contents table closed behind b. b's next entry stands inside a table, its filing fills
    its own blank fields, and a field with another comment in it is told in b's log, not taken for a success."""
    for foreign in ("", "gamma"):
        where = os.path.join(root, foreign or "blank")
        a, running, results = killed_beside_b(where)
        try:
            for page in (LIST_PAGE, CONTENTS_PAGE):
                path = os.path.join(results, page)
                with open(path, "rb") as f:
                    data = f.read()
                first = data.index(OPEN_FIELD.encode())
                filled = (foreign or " ").ljust(FIELD_WIDTH).encode()
                # b's field (the first open one: b's protocol began before a's), and then a's, as that start fills them.
                data = data[:first] + filled + data[first + FIELD_WIDTH:]
                data = data.replace(OPEN_FIELD.encode(), b" " * FIELD_WIDTH)
                if page == CONTENTS_PAGE:
                    data += b"</table>\n"
                with open(path, "wb") as f:
                    f.write(data)
            enter(running, results, B_COMMENTS[2])
            b_log = file_and_close(running)
        finally:
            running.kill()
        told = [line for line in b_log if LOST in line]
        expect_equal(len(told), 1 if foreign else 0, f"b's log telling a lost comment ({foreign!r}): {b_log}")
        b_fields = (foreign,) if foreign else (B_COMMENTS[-1],)
        expect_equal(folder_faults(results, b_fields), [], f"the shared folder, b's field filled {foreign!r}")


CASES = [a_starts_beside_b_holding_its_protocol, a_starts_after_b_was_killed, the_table_closed_behind_b_anyway]

run_cases(CASES, ONLY)

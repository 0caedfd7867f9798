#!/usr/bin/env python3
"""Runs the program as a controlling program would: each case starts it as a process of its own in a
program folder of its own, with a schedule in windows-1251 and CRLF, writes commands into the mailbox
R9_307.mng one at a time (atomically, each once the previous one was acknowledged with NONE), waits for
the program to close itself and reads what it left: the log R9_307.msg, the mailbox, the files.

usage: batch_runs.py <r9 program> <fixtures folder> <simulated line program> [case ...]"""
import difflib
import errno
import fcntl
import functools
import os
import pwd
import random
import re
import shutil
import subprocess
import sys
import time
import unicodedata

import batch_faults
import batch_program
import lock_cases
import refused_filings
from batch_faults import (COMMENT, KINDS_OF_RUN, MARKED, NEXT_COMMENT, Slot, build_shim, config_run_listed, drive,
                          entry_steps, preload, shim_calls)
from batch_program import (ACK, NOT_READY, CONTENTS_PAGE, CONTENTS_ROW, LIST_PAGE, Links, Run, check_protocol_folder,
                           comment_faults, ended_badly, expect_equal, fields_by_anchor, fill_up, page_text, protocol_faults,
                           protocol_names, run_cases, save_entry, write_scenario)

PROGRAM = sys.argv[1]
Run.program = PROGRAM
FIXTURES = sys.argv[2]
LINE = sys.argv[3]
ONLY = sys.argv[4:]
line3_config = functools.partial(batch_program.line3_config, FIXTURES)
# A failing disk, in the program's words.
EIO_TEXT = "Ошибка чтения или записи: диск или сетевая папка не отвечает; проверьте диск или подключение к сети"


def without_early_saves(log):
    """The log without the SAVE_PRTs that came before the first results (save_entry sends them again)."""
    early = {i for i in range(len(log) - 1) if log[i] == "Получена команда SAVE_PRT" and log[i + 1] == NOT_READY}
    return [line for i, line in enumerate(log) if i not in early and i - 1 not in early]


def config_run(folder, env=None):
    config = os.path.join(folder, "Config", "line3.cfg")
    os.makedirs(os.path.dirname(config))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "CONFIG_NAME = " + config,
                       "RESULT_PATH = " + os.path.join(folder, "out")], env=env)
    run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config], "the configuration's log line")
    running = lambda: os.path.exists(run.path("Report"))
    run.command("START_R9", running)
    save_entry(run, "Кабель 3, пара 2", os.path.join(folder, "out", CONTENTS_PAGE))
    run.command("STOP_R9")
    run.command("CLOSE")
    expect_equal(without_early_saves(run.finish()),
                 ["Загружена конфигурация " + config, "Получена команда START_R9", "Получена команда SAVE_PRT",
                  "Получена команда STOP_R9", "Получена команда CLOSE", "Закрытие программы."], "log")
    for name in ("R9.ini", "Config/default1.cfg"):
        if not os.path.exists(run.path(name)):
            raise AssertionError(f"{name} was not written")
    check_protocol_folder(os.path.join(folder, "out"), "Кабель 3, пара 2")


def a_russian_desktop_reads_and_writes_numbers_with_a_point(folder):
    """The same run under the C locale and under a Russian desktop's, whose numbers take a decimal comma: the
    program reads its configuration alike and saves the same default1.cfg, its numbers with a point."""
    saved = {}
    for name, locale in (("c", "C.UTF-8"), ("ru", "ru_RU.UTF-8")):
        program = os.path.join(folder, name)
        config_run(program, {"LC_ALL": locale, "LANG": locale})
        with open(os.path.join(program, "Config", "default1.cfg"), "rb") as f:
            # Its folders name the program folder of its run.
            saved[name] = f.read().replace(os.fsencode(program), b"<program>").split(b"\r\n")
    if not any(re.fullmatch(rb"[^=]*=-?[0-9]+[.][0-9]+", line) for line in saved["c"]):
        raise AssertionError("default1.cfg holds no number with a fraction to compare")
    differing = [(c, ru) for c, ru in zip(saved["c"], saved["ru"]) if c != ru]
    if differing or len(saved["c"]) != len(saved["ru"]):
        raise AssertionError(f"default1.cfg saved under the Russian locale differs in {len(differing)} lines, first "
                             f"{differing[:3]}; {len(saved['ru'])} lines, under C {len(saved['c'])}")


def file_size_limit(folder):
    """Under a file-size limit, as a service manager or a shared host may set, that the default
    configuration exceeds: its write at STOP_R9 fails as on a full disk. The old file stays, the failure is
    logged naming the file, its cause follows on a line of its own, no temporary file is left, and the
    program goes on and closes itself as told.
    R9.ini, which holds the program folder's path several times, fits the limit or not depending on that
    path: in a folder with a long path it does not, its failure at the close is logged, and the close line
    still ends the log."""
    for program_folder, r9ini_fits in ((folder, None), (os.path.join(folder, "p" * 120), False)):
        file_size_limit_run(program_folder, r9ini_fits)


OLD_DEFAULT = b"[old]\r\n"


def stop_with_failed_default_write(folder, env=None, file_size_limit=None):
    """A configuration loaded, started and stopped, the default configuration's write at STOP_R9 failing,
    and the close: the configuration's and the old default configuration's paths, and the log."""
    config = os.path.join(folder, "Config", "line3.cfg")
    os.makedirs(os.path.dirname(config))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    default = os.path.join(folder, "Config", "default1.cfg")
    with open(default, "wb") as f:
        f.write(OLD_DEFAULT)
    if file_size_limit is not None and os.path.getsize(config) <= file_size_limit:
        raise AssertionError("the configuration must exceed the limit for this case to mean anything")
    run = Run(folder, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config], env=env, file_size_limit=file_size_limit)
    try:
        run.wait_for(lambda: "Загружена конфигурация " + config in run.log(), "the configuration's log line")
        run.command("START_R9", lambda: os.path.exists(run.path("Report")))
        run.command("STOP_R9", lambda: "Не могу открыть файл " + default in run.log())
        run.command("CLOSE")
        return config, default, run.finish()
    finally:
        run.kill()


def file_size_limit_run(folder, r9ini_fits):
    config, default, log = stop_with_failed_default_write(folder, file_size_limit=2048)
    # The program's text, then the reason in its own words.
    cause = "Файл слишком большой"
    failure = log.index("Не могу открыть файл " + default)
    expect_equal(log[failure + 1:failure + 2], [cause], "the cause after the default configuration's failure")
    r9ini_failure = "Не могу открыть файл " + os.path.join(folder, "R9.ini")
    closing = log[log.index("Получена команда CLOSE") + 1:]
    if r9ini_fits is False and r9ini_failure not in closing:
        raise AssertionError(f"R9.ini's failure at the close is not logged: {log}")
    if r9ini_failure in closing:
        expect_equal(closing[closing.index(r9ini_failure) + 1], cause, "the cause after R9.ini's failure")
    expect_equal([line for line in closing if line not in (r9ini_failure, cause)], ["Закрытие программы."],
                 "log after CLOSE, R9.ini's failure aside")
    expect_equal(log[-1], "Закрытие программы.", "log's last line")
    expect_equal(closing.count(r9ini_failure) <= 1, True, "R9.ini's failure told once")
    with open(default, "rb") as f:
        expect_equal(f.read(), OLD_DEFAULT, "the old default configuration")
    for where in (folder, os.path.dirname(config)):
        left = [name for name in os.listdir(where) if "~r9-write~" in name]
        expect_equal(left, [], f"temporary files in {where}")


def default_write_sync_failure(folder):
    """The default configuration's write at STOP_R9 replaces the file whole and waits once, on its own bytes:
    its folder is not synced after the rename (the file stands old or new after a power cut all the same).
    That one sync fails with EIO (the fault shim fails exactly that call): the write is told as failed, naming
    the file with the cause on the next line, the old file stays, no temporary is left, and the program goes
    on and closes itself as told."""
    os.makedirs(folder)
    calls = os.path.join(folder, "calls.log")
    shim = batch_faults.build_shim(folder)
    env = {"LD_PRELOAD": batch_faults.preload(PROGRAM, shim), "R9_FAULT_DIRS": os.path.join(folder, "Config"),
           "R9_FAULT_KIND": "sync", "R9_FAULT_WHEN": "1", "R9_FAULT_ERRNO": str(errno.EIO), "R9_FAULT_LOG": calls}
    config, default, log = stop_with_failed_default_write(folder, env)
    with open(calls) as f:
        syncs = [line for line in f.read().splitlines() if line.startswith("sync\t")]
    expect_equal([line.split("\t")[2] for line in syncs], ["fdatasync"], "the configuration folder's syncs")
    expect_equal(["INJECTED" in line for line in syncs], [True], "the failed call: the default configuration's")
    failure = log.index("Не могу открыть файл " + default)
    expect_equal(log[failure + 1:failure + 2], [EIO_TEXT], "the cause after the failure")
    expect_equal(log[-1], "Закрытие программы.", "log's last line")
    with open(default, "rb") as f:
        expect_equal(f.read(), OLD_DEFAULT, "the old default configuration")
    left = [name for name in os.listdir(os.path.dirname(config)) if "~r9-write~" in name]
    expect_equal(left, [], "temporary files")


def acknowledgement_outlives_a_power_cut(folder):
    """The mailbox's "NONE" stays after a power cut: the program folder's first sync after the acknowledgement's
    rename is the folder's own, before anything else waits on the disk, so a restart never finds the command
    there again and carries it out a second time."""
    program = os.path.join(folder, "program")
    config = os.path.join(program, "Config", "line3.cfg")
    os.makedirs(os.path.dirname(config))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    calls = os.path.join(folder, "calls.log")
    shim = batch_faults.build_shim(folder)
    env = {"LD_PRELOAD": batch_faults.preload(PROGRAM, shim), "R9_FAULT_DIRS": program, "R9_FAULT_LOG": calls}
    run = Run(program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config], env=env)
    try:
        run.wait_for(lambda: "Загружена конфигурация " + config in run.log(), "the configuration's log line")
        run.command("CLOSE")
        expect_equal(run.finish()[-1:], ["Закрытие программы."], "the log's last line")
    finally:
        run.kill()
    with open(calls) as f:
        lines = [line.split("\t") for line in f.read().splitlines()]
    mailbox = os.path.join(program, "R9_307.mng")
    renames = [at for at, fields in enumerate(lines) if fields[0] == "rename" and fields[5:6] == [mailbox]]
    expect_equal(len(renames), 1, "the acknowledgement's renames")
    syncs = [fields[4] for fields in lines[renames[0] + 1:] if fields[0] == "sync"]
    expect_equal(syncs[:1], [program], "the first sync after the acknowledgement")

def failed_record_tidying_at_start(folder):
    """The start forgets the record of a folder it found with nothing to play back; a failed removal of that
    record, or a failed sync of the program folder after it (an I/O error, injected by the fault shim at that
    call), is told with its cause, and the run goes on and closes itself as told."""
    # The first removal in the program folder is the batch log's, which is not there yet.
    for kind, when in (("unlink", 2), ("sync", 1)):
        case = os.path.join(folder, kind)
        program, recorded = os.path.join(case, "program"), os.path.join(case, "results")
        config = os.path.join(program, "Config", "line3.cfg")
        os.makedirs(os.path.dirname(config))
        os.makedirs(recorded)
        # The program's folders stand already, so that the start makes none: the first sync in the program
        # folder is then the one after the record's removal.
        for name in ("Picture", "Data", "Report", "Masks"):
            os.makedirs(os.path.join(program, name))
        shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
        with open(os.path.join(program, ".r9-journals~0123456789abcdef"), "w") as f:
            f.write(recorded)
        calls = os.path.join(case, "calls.log")
        shim = batch_faults.build_shim(case)
        env = {"LD_PRELOAD": batch_faults.preload(PROGRAM, shim), "R9_FAULT_DIRS": program, "R9_FAULT_KIND": kind,
               "R9_FAULT_WHEN": str(when), "R9_FAULT_ERRNO": str(errno.EIO), "R9_FAULT_LOG": calls}
        run = Run(program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config], env=env)
        try:
            run.wait_for(lambda: "Загружена конфигурация " + config in run.log(), "the configuration's log line")
            run.command("CLOSE")
            log = run.finish()
        finally:
            run.kill()
        with open(calls) as f:
            injected = [line.split("\t")[4] for line in f.read().splitlines() if "INJECTED" in line]
        failed = os.path.join(program, ".r9-journals~0123456789abcdef") if kind == "unlink" else program
        expect_equal(injected, [failed], f"the failed {kind}")
        told = [at for at, line in enumerate(log) if line == "Не могу открыть файл " + failed]
        expect_equal(len(told), 1, f"the failed {kind} told once ({log})")
        expect_equal(log[told[0] + 1:told[0] + 2], [EIO_TEXT], "the cause after it")
        expect_equal(log[-1:], ["Закрытие программы."], "the log's last line")

def two_row_scenario(folder):
    """A scenario of two rows whose configurations average over 5 s, so that their results are ready when
    their time is up."""
    config = line3_config(5, 0)
    return write_scenario(folder, [("first", 0, config), ("second", 0, config)])


def write_firmware(folder):
    # The simulated boot loader takes any firmware; this one is the smallest Intel-HEX file.
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "r9_307.i00"), "wb") as f:
        f.write(b":0400100012345678D8\r\n:00000001FF\r\n")


def run_scenario(folder, schedule=(), arguments=("/demo",), env=None, results=None, encoding="cp1251"):
    """START_SCN runs the scenario to its end: each row's loading, execution and completion, the summary,
    the end of the scenario and the close; the protocol with the summary is filed in the result folder. A result
    folder the configuration cannot hold is told once, after the scenario's line."""
    scenario = two_row_scenario(folder)
    results = results or os.path.join(folder, "out")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                       "RESULT_PATH = " + results, *schedule], arguments, env, encoding=encoding)
    run.wait_for(lambda: run.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    run.command("START_SCN")
    rows = [f"{name}={state}" for name in ("first", "second") for state in ("Загрузка", "Исполнение", "Выполнена")]
    log = run.finish(120)
    told = [line for line in log if LEFT_OUT in line] + [line for line in log if line.startswith("- ")]
    told += [line for line in log if line.startswith("Папка остается в силе")]
    expect_equal([line for line in log if line not in told],
                 ["Загружен сценарий " + scenario, "Получена команда START_SCN", "Исполнение сценария " + scenario,
                  *rows, "Итог Выполнен", "Завершен сценарий " + scenario, "Закрытие программы."], "log")
    for name in ("R9.ini", "Config/default1.cfg"):
        if not os.path.exists(run.path(name)):
            raise AssertionError(f"{name} was not written")
    check_protocol_folder(results, "Результаты исполнения сценария")
    return run


def scenario_run(folder):
    run_scenario(folder)


def name_of_every_class(seed):
    """A folder's name of a Cyrillic letter and, drawn at random, a Latin letter with a mark, a letter of another script,
    a symbol and an emoji, the last four of characters windows-1251 lacks."""
    draw = random.Random(seed)
    ranges = [(0x410, 0x44F), (0xC0, 0x24F), (0x4E00, 0x4FFF), (0x2600, 0x26FF), (0x1F600, 0x1F64F)]
    name = ""
    for first, last in ranges:
        while True:
            c = chr(draw.randint(first, last))
            lacking = c.encode("cp1251", "replace") == b"?"
            if unicodedata.category(c)[0] in "LS" and lacking == (first != 0x410):
                name += c
                break
    return name


def logged(text):
    """A text as the log writes it: a character windows-1251 lacks as its code."""
    return "".join(c if c.encode("cp1251", "replace") != b"?" or c == "?" else f"<U+{ord(c):04X}>" for c in text)


LEFT_OUT = "не записываются в файлы конфигураций и сценариев"


def check_result_folder_left_out(run, results, config=None):
    """A run whose result folder the configuration cannot hold: the log tells it once, naming the folder, and
    nothing refused; default1.cfg holds every section of the configuration loaded and no folder, which R9.ini
    (UTF-8) keeps in force."""
    log = run.log()
    told = [i for i, line in enumerate(log) if LEFT_OUT in line]
    if len(told) != 1 or not log[told[0] + 1].startswith("- Папка протоколов: " + logged(results)):
        raise AssertionError(f"the result folder is not told once: {log}")
    for line in log:
        if "Ничего не записано" in line or "Не могу открыть файл" in line:
            raise AssertionError(f"a file was refused: {line}")
    saved = read_ini(run.path("Config/default1.cfg"), "cp1251")
    if any(key == "DirReport" for section in saved.values() for key in section):
        raise AssertionError("default1.cfg holds the result folder")
    if config:
        loaded = read_ini(config, "cp1251")
        missing = [section for section in loaded if section not in saved]
        if missing or saved["Общие R9"] != loaded["Общие R9"]:
            raise AssertionError(f"default1.cfg lacks {missing}; its [Общие R9] is {saved.get('Общие R9')}")
    r9ini = read_ini(run.path("R9.ini"), "utf-8")
    if r9ini["R9 ДЕМО-режим"].get("DirReport", "").rstrip("/") != results.rstrip("/"):
        raise AssertionError(f"R9.ini keeps {r9ini['R9 ДЕМО-режим'].get('DirReport')} for {results}")


def read_ini(path, encoding):
    """The sections of an INI file, each its keys' values."""
    sections, section = {}, None
    with open(path, "rb") as f:
        for line in f.read().decode(encoding).splitlines():
            if line.startswith("[") and line.endswith("]"):
                section = sections.setdefault(line[1:-1], {})
            elif "=" in line and section is not None:
                key, value = line.split("=", 1)
                section[key] = value
    return sections


def result_folder_the_configuration_cannot_hold(folder):
    """A result folder named with characters the configuration (windows-1251) lacks, the schedule in UTF-8: STOP_R9
    and the CLOSE of a running measurement save default1.cfg with every value but that folder, told once in the log;
    the next start loads it whole and tells nothing again."""
    config = os.path.join(folder, "Config", "line3.cfg")
    os.makedirs(os.path.dirname(config))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    results = os.path.join(folder, "Prüfung " + name_of_every_class(1365))
    schedule = ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "CONFIG_NAME = " + config, "RESULT_PATH = " + results]
    run = Run(folder, schedule, encoding="utf-8")
    run.wait_for(lambda: "Загружена конфигурация " + config in run.log(), "the configuration's log line")
    running = lambda: os.path.exists(run.path("Report"))
    run.command("START_R9", running)
    save_entry(run, "Кабель 3", os.path.join(results, CONTENTS_PAGE))
    run.command("STOP_R9", lambda: os.path.exists(run.path("Config/default1.cfg")))
    os.remove(run.path("Config/default1.cfg"))
    # The mailbox is read again only once START_R9 has been carried out: CLOSE meets a running measurement.
    run.command("START_R9")
    run.command("CLOSE")
    log = run.finish()
    if log[-1] != "Закрытие программы.":
        raise AssertionError(f"log: {log}")
    check_result_folder_left_out(run, results, config)
    check_protocol_folder(results, "Кабель 3")
    again = Run(folder, schedule[:2] + ["CONFIG_NAME = " + run.path("Config/default1.cfg"), schedule[3]],
                encoding="utf-8")
    again.wait_for(lambda: "Загружена конфигурация " + again.path("Config/default1.cfg") in again.log(),
                   "the saved configuration's log line")
    again.command("CLOSE")
    expect_equal(again.finish(), ["Загружена конфигурация " + again.path("Config/default1.cfg"),
                                  "Получена команда CLOSE", "Закрытие программы."], "the next start's log")


def scenario_into_a_result_folder_the_configuration_cannot_hold(folder):
    """A scenario run to its end into such a result folder: the close at its end saves default1.cfg without the
    folder, told once."""
    results = os.path.join(folder, name_of_every_class(1366))
    run = run_scenario(folder, results=results, encoding="utf-8")
    check_result_folder_left_out(run, results)


def scenario_on_the_simulated_instrument(folder):
    write_firmware(folder)
    run_scenario(folder, ["USB_PORT = 0002"], arguments=(), env={"R9_USB_BACKEND": "sim"})


REMOTE_COMMENT = "Комплекс под удаленным управлением"


def page_texts(folder):
    """The pages of a protocol folder as one text."""
    return "".join(page_text(folder, name) for name in sorted(os.listdir(folder)) if name.endswith(".html"))


class Line:
    """The measured line between simulated instruments, the first `drop` messages of the end that joins first
    lost on it, and the programs put on it."""

    def __init__(self, folder, drop=0):
        os.makedirs(folder)
        self.socket = os.path.join(folder, "line")
        self.process = subprocess.Popen([LINE, self.socket, *["drop"] * drop], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.runs = []
        if self.process.stdout.readline() != b"listening\n":
            self.close()
            raise AssertionError("the simulated line does not listen")

    def run(self, folder, schedule):
        """The program in `folder` on a simulated instrument joined to this line, its schedule naming it."""
        write_firmware(folder)
        run = Run(folder, ["USB_PORT = 0002", *schedule], arguments=(),
                  env={"R9_USB_BACKEND": "sim", "R9_SIM_LINE": self.socket})
        self.runs.append(run)
        return run

    def close(self):
        """Ends what a failed case left running and the line; the messages each end handed it, as "a=n". A line
        that died on the way, or a program on it that ended by itself with a fault, fails the case: the
        messages it should have carried never came, so what the case saw proves nothing."""
        for run in self.runs:
            run.kill()
        carried, errors = self.process.communicate(timeout=30)
        faults = [fault for run in self.runs for fault in run.faults()]
        faults += ended_badly("the simulated line", self.process.returncode, errors)
        if faults:
            raise AssertionError("\n".join(faults))
        return [word.decode() for word in carried.split()[1:]]


def master_run(line, folder, rows, log, seconds=120):
    """The master: its scenario of `rows` started by START_SCN, each row logging `log`, run to its end within
    `seconds`."""
    scenario = write_scenario(folder, rows)
    master = line.run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                               "RESULT_PATH = " + os.path.join(folder, "out")])
    master.wait_for(lambda: master.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    master.command("START_SCN")
    expect_equal(master.finish(seconds), ["Загружен сценарий " + scenario, "Получена команда START_SCN",
                                      "Исполнение сценария " + scenario, *log, "Завершен сценарий " + scenario,
                                      "Закрытие программы."], "master's log")
    return master


def saved_settings(run):
    """The lines of the default configuration `run` saved, its own program folder named alike in all, but what
    follows the windows and protocols of the session rather than its settings: the sections of the windows open (a
    pairing's automatic window change opens the peer's results), the list of those open, and the folder the last
    protocol was filed into (one filed at the peer's request goes to the remote-control folder)."""
    text = run.read(os.path.join("Config", "default1.cfg")).decode("cp1251")
    if not text:
        raise AssertionError(f"{run.folder}: no default configuration was saved")
    sections = re.split(r"\r\n(?=\[)", text.replace(run.folder, "<program folder>"))
    window_lines = re.compile(r"^(ActiveMDIChild_Tag|DirReport|Form_\w+(\[\d+\])?)=")
    return [line for section in sections if "\r\nFormVersion=" not in section
            for line in section.split("\r\n") if not window_lines.match(line)]


def remote_pair(folder):
    """Two instances, each in its own program folder under a controlling program of its own, on simulated
    instruments joined by one measured line. Each of the master's two scenario rows asks for the link to the
    peer and for its results; the controlled instance, measuring its configuration, answers both into one
    protocol and files it at the request of the master's last row, into its own result folder with the
    remote-control comment, before anything of its own controlling program ends the measurement; each closes
    through its own mailbox."""
    line = Line(folder)
    controlled_folder, master_folder = os.path.join(folder, "controlled"), os.path.join(folder, "master")
    controlled_out, master_out = os.path.join(controlled_folder, "out"), os.path.join(master_folder, "out")
    unpaired_folder = os.path.join(folder, "unpaired")
    try:
        config = os.path.join(folder, "line3.cfg")
        with open(config, "wb") as f:
            f.write(line3_config(0, 0))
        controlled = line.run(controlled_folder, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config,
                                                  "RESULT_PATH = " + controlled_out])
        # The same configuration measured alike on an instrument of its own that nobody pairs with.
        write_firmware(unpaired_folder)
        unpaired = Run(unpaired_folder, ["USB_PORT = 0002", "TIME_PERIOD_MS=100", "CONFIG_NAME = " + config,
                                         "RESULT_PATH = " + os.path.join(unpaired_folder, "out")],
                       arguments=(), env={"R9_USB_BACKEND": "sim"})
        line.runs.append(unpaired)
        controlled.wait_for(lambda: len(controlled.log()) == 1, "the configuration's log line")
        unpaired.wait_for(lambda: len(unpaired.log()) == 1, "the configuration's log line")
        # The master's start opens its instrument as this one does, and only then does its row ask for the
        # link, so this instance measures by the time the pairing arrives.
        controlled.command("START_R9")
        unpaired.command("START_R9")

        # The link makes both ends average over at least 5 s, and the peer's results are asked for when the
        # master's row is up. A row averaging 0 s lasts only its set-up time past the link, leaving the
        # peer about a second to get its results ready, too little on a busy machine. Averaging over the
        # same 5 s, each row lasts a whole averaging pass longer than the peer's results take to be ready;
        # the run is given the rows' time and the 45 s each row's transfer may wait.
        averaging = 5
        linked = line3_config(averaging, 1)
        states = ("Загрузка", "Исполнение", "Передача результатов", "Разрыв соединения", "Выполнена")
        master = master_run(line, master_folder, [("first", 1, linked), ("second", 1, linked)],
                            [f"{name}={state}" for name in ("first", "second") for state in states] + ["Итог Выполнен"],
                            120 + 2 * (averaging + 45))

        controlled.wait_for(lambda: os.path.isdir(controlled_out) and REMOTE_COMMENT in page_texts(controlled_out),
                            "the controlled instance's protocol filed with the remote-control comment")
        controlled.command("CLOSE")
        expect_equal(controlled.finish(), ["Загружена конфигурация " + config, "Получена команда START_R9",
                                           "Получена команда CLOSE", "Закрытие программы."],
                     "controlled instance's log")
        unpaired.command("CLOSE")
        expect_equal(unpaired.finish(), ["Загружена конфигурация " + config, "Получена команда START_R9",
                                         "Получена команда CLOSE", "Закрытие программы."], "unpaired instance's log")
    finally:
        carried = line.close()
    # Per row: the master's pairing, its request and its break; the controlled instance's answer.
    expect_equal(carried, ["a=2", "b=6"], "messages carried from the controlled (a) and the master (b)")
    # Once the pairings have ended, the controlled instance's settings are its user's again: its close saves what
    # the same measurement saves that nobody paired with, the meter impedance the configuration keeps apart from the
    # generator's included.
    paired_lines, unpaired_lines = saved_settings(controlled), saved_settings(unpaired)
    if paired_lines != unpaired_lines:
        raise AssertionError("the default configuration saved after the pairings is not the one saved unpaired:\n" +
                             "\n".join(difflib.unified_diff(unpaired_lines, paired_lines, "unpaired", "paired",
                                                            lineterm="", n=0)))

    for run in (master, controlled):
        if not os.path.exists(run.path("R9.ini")):
            raise AssertionError(f"{run.folder}: R9.ini was not written")
    check_protocol_folder(controlled_out, REMOTE_COMMENT)
    check_protocol_folder(master_out, "Результаты исполнения сценария")
    # One controlled protocol, headed by the master's scenario and pass, its entries titled by the master's
    # rows; the master's protocol holds the peer's entries and is filed without the remote-control comment.
    protocols = page_text(controlled_out, "cnt0_1.html")
    expect_equal(protocols.count("<LI>"), 1, "protocols filed by the controlled instance")
    if "<NOBR>a №0001</NOBR>" not in protocols:
        raise AssertionError("the controlled protocol does not name the master's scenario")
    expect_equal(re.findall(r"<NOBR>[\d.]+ [\d:]+ </NOBR> <NOBR>(\w+)</NOBR>", page_text(controlled_out, "cnt1_1.html")),
                 ["first", "second"], "the controlled instance's entries")
    expect_equal(page_text(master_out, "cnt1_1.html").count("_REMOTE_R9_1"), 4,
                 "links to the peer's two entries and their settings")
    master_pages = page_texts(master_out)
    if "(уд.R-9)" not in master_pages or REMOTE_COMMENT in master_pages:
        raise AssertionError("the master's protocol lacks the peer's entries or carries the remote-control comment")
    remote_folder = controlled.path(os.path.join("Report", "Remote"))
    if os.path.isdir(remote_folder) and os.listdir(remote_folder):
        raise AssertionError(f"under batch control pages went to {remote_folder}: {os.listdir(remote_folder)}")


def pairing_in_a_series_wait(folder):
    """Two instances on the simulated line. One runs a series of two runs under its controlling program;
    while it waits between them, the other's scenario row pairs with it and asks for its results. The
    series answers the peer, but keeps its protocol to itself: nothing of the peer joins it, nothing files
    it before its end, and its result folder holds the series whole, filed once at its end; the peer's
    protocol holds the series instance's results."""
    line = Line(folder)
    series_folder, master_folder = os.path.join(folder, "series"), os.path.join(folder, "master")
    series_out, master_out = os.path.join(series_folder, "out"), os.path.join(master_folder, "out")
    try:
        # The wait between the runs leaves the peer's whole row room (its pairing, averaging and transfer) on a
        # loaded machine, where the row has taken longer than a minute and a half.
        scenario = write_scenario(series_folder, [("own", 0, line3_config(5, 0))], repeat=(3, 150, 2))
        series = line.run(series_folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                                          "RESULT_PATH = " + series_out])
        series.wait_for(lambda: series.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
        series.command("START_SCN", lambda: "Итог Выполнен" in series.log())
        averaging = 5
        states = ("Загрузка", "Исполнение", "Передача результатов", "Разрыв соединения", "Выполнена")
        master_run(line, master_folder, [("first", 1, line3_config(averaging, 1))],
                   [f"first={state}" for state in states] + ["Итог Выполнен"], 120 + averaging + 45)
        if series.log().count("Итог Выполнен") != 1:
            raise AssertionError(f"the series' next run did not wait for its time: {series.log()}")
        log = series.finish(240)
    finally:
        carried = line.close()
    # The series instance's answer; the master's pairing, its request and its break.
    expect_equal(carried, ["a=1", "b=3"], "messages carried from the series (a) and the master (b)")
    rows = ["own=Загрузка", "own=Исполнение", "own=Выполнена", "Итог Выполнен"]
    expect_equal(log, ["Загружен сценарий " + scenario, "Получена команда START_SCN", "Исполнение сценария " + scenario,
                       *rows, *rows, "Завершен сценарий " + scenario, "Закрытие программы."], "the series' log")
    check_protocol_folder(series_out, "Результаты исполнения сценария")
    expect_equal(page_text(series_out, "cnt0_1.html").count("<LI>"), 2, "protocols filed by the series, one a run")
    expect_equal(re.findall(r"<NOBR>[\d.]+ [\d:]+ </NOBR> <NOBR>(\w+)</NOBR>", page_text(series_out, "cnt1_1.html")),
                 ["own", "Итог", "own", "Итог"], "the series' entries and summaries")
    series_pages = page_texts(series_out)
    if "REMOTE_R9" in series_pages or REMOTE_COMMENT in series_pages:
        raise AssertionError("the peer's request left an entry or its comment in the series' protocol")
    for name in ("UnsavedProtocol", "Remote"):
        left = os.path.join(series_folder, "Report", name)
        if os.path.isdir(left) and os.listdir(left):
            raise AssertionError(f"the series' pages went to {left}: {os.listdir(left)}")
    if "(уд.R-9)" not in page_texts(master_out):
        raise AssertionError("the master's protocol lacks the series instance's results")


def linked_master(line, folder, averaging):
    """An instance on the simulated line whose scenario, loaded, has one row that pairs with the peer and,
    after `averaging` seconds, asks for its results."""
    scenario = write_scenario(folder, [("linked", 1, line3_config(averaging, 1))])
    master = line.run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                               "RESULT_PATH = " + os.path.join(folder, "out")])
    master.wait_for(lambda: master.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    return master


def pairing_during_an_own_row(folder):
    """Two instances on the simulated line. One runs a scenario row of its own that asks nothing of the peer
    (averaging over 20 s); the other's row pairs with it and asks for its results at the end. The pairing
    makes the own row load its configuration and measure anew, which gives the link up, so the peer's
    request arrives unpaired and is refused: that refusal is this instance's, not the peer's refusal of the
    own row's mode, and the own row ends "Выполнена" with its entry; at most the peer's request fails."""
    line = Line(folder)
    own_folder, master_folder = os.path.join(folder, "own"), os.path.join(folder, "master")
    own_out = os.path.join(own_folder, "out")
    try:
        scenario = write_scenario(own_folder, [("own", 0, line3_config(20, 0))])
        own = line.run(own_folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                                    "RESULT_PATH = " + own_out])
        own.wait_for(lambda: own.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
        own.command("START_SCN", lambda: "own=Исполнение" in own.log())
        averaging = 5
        master = linked_master(line, master_folder, averaging)
        master.command("START_SCN")
        master_log = master.finish(120 + averaging + 45)
        log = own.finish(180)
    finally:
        line.close()
    if "linked=Передача результатов" not in master_log:
        raise AssertionError(f"the peer's row did not ask for the results: {master_log}")
    # The controlling program reads each state of the peer's row once: a refused request ends it with one
    # "Нет соединения", after the link's break.
    linked = [entry for entry in master_log if entry.startswith("linked=")]
    if len(linked) != len(set(linked)):
        raise AssertionError(f"the peer's row logged a state twice: {linked}")
    expect_equal(linked.count("linked=Нет соединения"), 0 if "linked=Выполнена" in linked else 1,
                 f"the peer's row's \"Нет соединения\" lines: {linked}")
    rows = [entry for entry in log if entry.startswith("own=")]
    if rows[-1:] != ["own=Выполнена"] or "own=Режим не поддерживается" in rows:
        raise AssertionError(f"the own row did not end with its results: {log}")
    expect_equal(log[-3:], ["Итог Выполнен", "Завершен сценарий " + scenario, "Закрытие программы."], "log's end")
    entries = re.findall(r"<NOBR>[\d.]+ [\d:]+ </NOBR> <NOBR>(\w+)</NOBR>", page_text(own_out, "cnt1_1.html"))
    expect_equal(entries, ["own", "Итог"], "the own row's entry and the summary")


def own_entry_while_paired_in_a_pause(folder):
    """Two instances on the simulated line. One pauses its scenario run with BREAK_SCN once its first row's
    entry is written; while the other's scenario row pairs with it, its controlling program adds an entry of
    its own with SAVE_PRT. The paused run's protocol, its row's entry and the own one, is filed when CLOSE
    ends the run, with the controlling program's comment: nothing of it is marked as made under the peer's
    control, and nothing goes to Report/Remote; the summary filed says the run ended before its last row."""
    line = Line(folder)
    held_folder, master_folder = os.path.join(folder, "held"), os.path.join(folder, "master")
    held_out = os.path.join(held_folder, "out")
    try:
        scenario = write_scenario(held_folder, [("first", 0, line3_config(5, 0)), ("second", 0, line3_config(5, 0))])
        held = line.run(held_folder, ["TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario, "RESULT_PATH = " + held_out])
        held.wait_for(lambda: held.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
        held.command("START_SCN", lambda: "first=Выполнена" in held.log())
        held.command("BREAK_SCN", lambda: "Прерван пользователем." in held.log())

        averaging = 5
        master = linked_master(line, master_folder, averaging)
        master.command("START_SCN", lambda: "linked=Исполнение" in master.log())
        save_entry(held, COMMENT, os.path.join(held_out, "cnt1_1.html"))
        if "linked=Передача результатов" in master.log():
            raise AssertionError(f"the entry came after the peer's row: {master.log()}")
        master.finish(120 + averaging + 45)
        held.command("CLOSE")
        log = held.finish()
    finally:
        line.close()
    expect_equal(log[-1], "Закрытие программы.", "the held instance's last log line")
    pages = page_texts(held_out)
    if REMOTE_COMMENT in pages:
        raise AssertionError("the held run's protocol was filed as made under the peer's control")
    fields = batch_program.comment_fields(held_out)
    expect_equal({protocol: {field.strip() for _, field in entries} for protocol, entries in fields.items()},
                 {protocol: {COMMENT} for protocol in fields}, "the comment of the held run's protocol")
    entries = re.findall(r"<NOBR>[\d.]+ [\d:]+ </NOBR> <NOBR>([^<]+)", page_text(held_out, "cnt1_1.html"))
    # The run ended at CLOSE before its last row, so its summary is filed after the two entries.
    if len(entries) != 3 or entries[0] != "first" or entries[2] != "Итог":
        raise AssertionError(f"the held run's entries, its row's, the own one and the summary: {entries}")
    remote_folder = held.path(os.path.join("Report", "Remote"))
    if os.path.isdir(remote_folder) and os.listdir(remote_folder):
        raise AssertionError(f"pages went to {remote_folder}: {os.listdir(remote_folder)}")


def lost_pairing(folder):
    """The master's row asks for the link, and the line loses the pairing: the row ends with "Нет
    соединения" at once, the scenario ends in error, and the program closes without asking anybody."""
    line = Line(folder, drop=1)
    try:
        master = master_run(line, os.path.join(folder, "master"), [("first", 1, line3_config(0, 1))],
                            ["first=Загрузка", "first=Нет соединения", "Итог Ошибка!"])
    finally:
        carried = line.close()
    expect_equal(carried, ["a=1", "b=0"], "messages handed to the line")
    if not os.path.exists(master.path("R9.ini")):
        raise AssertionError("R9.ini was not written")


def scenario_break(folder):
    """BREAK_SCN in the middle of a row pauses the run; the program goes on listening and CLOSE ends it."""
    scenario = two_row_scenario(folder)
    run = Run(folder, ["TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario])
    run.wait_for(lambda: run.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    run.command("START_SCN", lambda: "first=Исполнение" in run.log())
    run.command("BREAK_SCN", lambda: "Прерван пользователем." in run.log())
    run.command("CLOSE")
    log = run.finish()
    expect_equal(log[:4], ["Загружен сценарий " + scenario, "Получена команда START_SCN",
                           "Исполнение сценария " + scenario, "first=Загрузка"], "log's start")
    # The run ends at CLOSE before its last row: its summary says so.
    expect_equal(log[-5:], ["Получена команда BREAK_SCN", "Прерван пользователем.", "Получена команда CLOSE",
                            "Итог Ошибка!", "Закрытие программы."], "log's end")
    if any(line.startswith("second=") or line.startswith("Завершен сценарий") for line in log):
        raise AssertionError(f"the run went on after BREAK_SCN: {log}")


def schedule_faults(folder):
    os.makedirs(folder)
    scenario = os.path.join(folder, "a.scn")
    with open(scenario, "wb") as f:
        f.write("[Сценарий]\r\n".encode("cp1251"))
    cases = [
        (["SCENARIO_NAME = " + scenario, "TIME_PERIOD_MS=abc"], ["Синтаксическая ошибка в файле-расписании"]),
        (["SCENARIO_NAME = " + scenario, "RESULT_PATH =   "],
         ["Не задан каталог результатов в строке RESULT_PATH файла-расписания", "Закрытие программы."]),
        (["SCENARIO_NAME = " + os.path.join(folder, "missing.scn")],
         ["Сценарий " + os.path.join(folder, "missing.scn") + " не найден", "Закрытие программы."]),
        (["CONFIG_NAME = " + os.path.join(folder, "missing.cfg")],
         ["Конфигурация  " + os.path.join(folder, "missing.cfg") + " не найдена", "Закрытие программы."]),
    ]
    for number, (schedule, log) in enumerate(cases):
        run = Run(os.path.join(folder, str(number)), schedule)
        expect_equal(run.finish(), log, f"log of {schedule}")


def mailbox_names(folder):
    os.makedirs(folder)
    config = os.path.join(folder, "line3.cfg")
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    run = Run(folder, ["TIME_PERIOD_MS=50", "CONFIG_NAME=" + config])
    run.wait_for(lambda: len(run.log()) == 1, "the configuration's log line")
    for command in ("NEW_SCN", "NEW_SCN=" + os.path.join(folder, "none.scn"), "NEW_CFG=",
                    "NEW_CFG=" + os.path.join(folder, "none.cfg"), "NEW_CFG=" + config, "CLOSE"):
        run.command(command)
    expect_equal(run.finish(), [
        "Загружена конфигурация " + config,
        "Получена команда NEW_SCN", "Не задано имя сценария в команде NEW_SCN",
        "Получена команда NEW_SCN", "Cценарий " + os.path.join(folder, "none.scn") + " не найден",
        "Получена команда NEW_CFG", "Не задано имя конфигурации в команде NEW_CFG",
        "Получена команда NEW_CFG", "Конфигурация " + os.path.join(folder, "none.cfg") + " не найдена",
        "Получена команда NEW_CFG", "Загружена конфигурация " + config,
        "Получена команда CLOSE", "Закрытие программы.",
    ], "log")


REFUSED_UNACKNOWLEDGED = ("Команда SAVE_PRT не выполнена: программа не может записать в файл команд отметку о приеме "
                          "(NONE). Управляющая программа должна разрешить программе запись в этот файл и записать "
                          "команду заново")


def unwritable_mailbox(folder):
    """The controlling program writes SAVE_PRT into the mailbox as its own file, which the program (run as
    another user) may read but not write: the command is refused, told once with its cause and what to do,
    and not taken again at the next polls of that writing; no entry is made. The next command, written with
    rights the program has, is taken. Needs root and setpriv; skipped without them."""
    nobody = pwd.getpwnam("nobody") if os.geteuid() == 0 and shutil.which("setpriv") else None
    if nobody is None:
        print("skip unwritable_mailbox: running the program as another user needs root and setpriv")
        return

    class RunAsNobody(Run):
        """The controlling program writes a file of the run as the program's user's, or as its own."""

        def write(self, name, data, writable=True):
            temporary = self.path(name + ".part")
            with open(temporary, "wb") as f:
                f.write(data)
            if writable:
                os.chown(temporary, nobody.pw_uid, nobody.pw_gid)
            os.replace(temporary, self.path(name))

    # The other user reaches the case's folders through the suite's own.
    os.chmod(os.path.dirname(folder), 0o711)
    program, results = os.path.join(folder, "program"), os.path.join(folder, "out")
    config = os.path.join(program, "Config", "line3.cfg")
    os.makedirs(os.path.dirname(config))
    os.makedirs(results)
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    for top, folders, names in os.walk(folder):
        for name in [top, *(os.path.join(top, n) for n in folders + names)]:
            os.chown(name, nobody.pw_uid, nobody.pw_gid)
    contents = os.path.join(results, CONTENTS_PAGE)
    entries = lambda: len(re.findall(r'<A NAME="', page_text(results, CONTENTS_PAGE))) if os.path.exists(contents) else 0
    run = RunAsNobody(program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config, "RESULT_PATH = " + results],
                      wrapper=["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"])
    try:
        run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config], "the configuration's log line")
        run.command("START_R9")
        time.sleep(1.0)  # a few blocks
        run.write("R9_307.mng", b"SAVE_PRT=once\r\n", writable=False)
        run.wait_for(lambda: "Нет прав на запись" in run.log(), "the failure told")
        time.sleep(1.0)  # ten more polls of the same writing
        log = run.log()
        taken = log.index("Получена команда SAVE_PRT")
        expect_equal(log[taken:], ["Получена команда SAVE_PRT", "Не могу открыть файл " + run.path("R9_307.mng"),
                                   "Нет прав на запись", REFUSED_UNACKNOWLEDGED], "the refusal told once")
        expect_equal((run.read("R9_307.mng"), entries()), (b"SAVE_PRT=once\r\n", 0), "the mailbox and the entries")
        save_entry(run, "later", contents)
        # The log may tell the command before the page has grown.
        run.wait_for(lambda: entries() >= 1, "the entry of the next SAVE_PRT")
        expect_equal(entries(), 1, "the entries after the next SAVE_PRT")
        run.command("STOP_R9")
        run.command("CLOSE")
        expect_equal(run.finish()[-1:], ["Закрытие программы."], "the log's last line")
    finally:
        run.kill()
    check_protocol_folder(results, "later")


def another_users_protocol_in_a_shared_folder(folder):
    """A RESULT_PATH shared by two users (1777) holding the other user's protocol: the entry is refused with one
    message and leaves nothing, no journal either; nothing is told as not restored, then or at the next start.
    Needs root and setpriv; skipped without them."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        print("skip another_users_protocol_in_a_shared_folder: running the program as another user needs root and "
              "setpriv")
        return
    # The other user reaches the case's folders through the suite's own, and may replace what is written for it.
    os.chmod(os.path.dirname(folder), 0o711)
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    umask = os.umask(0)
    try:
        refused_filings.shared_folder_case(folder, FIXTURES, None)
    finally:
        os.umask(umask)

def missing_instrument(folder):
    os.makedirs(folder)
    config = os.path.join(folder, "line3.cfg")
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    run = Run(folder, ["USB_PORT = 9999", "CONFIG_NAME=" + config], arguments=(), env={"R9_USB_BACKEND": "sim"})
    expect_equal(run.finish(), ["R-9_307 9999 не найден!", "Нет доступного порта или порт занят."], "log")
    if not run.read("R9_307.msg").startswith(b"R9_307.exe: "):
        raise AssertionError("the instrument's line has the program's source")


def modal_watch(folder):
    """The guard of the runs above must itself be able to fail: outside batch control, a protocol left open
    by an earlier run is filed away at start-up with a warning box, which the guard turns into status 86."""
    temp = os.path.join(folder, "Report", "Temp1")
    os.makedirs(temp)
    for name in ("_Start_1.html", "cnt0_1.html", "cnt1_1.html"):
        with open(os.path.join(temp, name), "wb") as f:
            f.write(b"<HTML></HTML>\n")
    environment = dict(os.environ, R9_PROGRAM_DIR=folder, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=folder,
                       ASAN_OPTIONS="detect_leaks=0", R9_NO_MODAL="1")
    run = subprocess.run([PROGRAM, "/demo"], env=environment, cwd=folder, capture_output=True, timeout=60)
    err = run.stderr.decode(errors="replace")
    if run.returncode != 86 or "R9_NO_MODAL: a modal window opened: QMessageBox" not in err:
        raise AssertionError(f"status {run.returncode}, stderr: {err[-2000:]}")


def protocol_entries(folder):
    """The anchors of the entries of a filed protocol's data page: the rows' entries and the summaries'."""
    pages = [n for n in os.listdir(folder) if n.endswith("_data_1.html")]
    if len(pages) != 1:
        raise AssertionError(f"no single data page in {sorted(os.listdir(folder))}")
    parser = Links()
    parser.feed(page_text(folder, pages[0]))
    rows = sorted(a for a in parser.anchors if "ITOG" not in a)
    return rows, sorted(a for a in parser.anchors if "ITOG" in a)


def default_configuration_rows(folder):
    """Three rows of a configuration as a new one is (averaging 0 s, the smallest block) each measure long
    enough for a snapshot of their results: every row ends "Выполнена", and the protocol holds the three
    rows' entries and the summary."""
    config = line3_config(0, 0)
    names = ("one", "two", "three")
    scenario = write_scenario(folder, [(name, 0, config) for name in names])
    out = os.path.join(folder, "out")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                       "RESULT_PATH = " + out])
    run.wait_for(lambda: run.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    run.command("START_SCN")
    rows = [f"{name}={state}" for name in names for state in ("Загрузка", "Исполнение", "Выполнена")]
    expect_equal(run.finish(180), ["Загружен сценарий " + scenario, "Получена команда START_SCN",
                                   "Исполнение сценария " + scenario, *rows, "Итог Выполнен",
                                   "Завершен сценарий " + scenario, "Закрытие программы."], "log")
    check_protocol_folder(out, "Результаты исполнения сценария")
    entries, summaries = protocol_entries(out)
    if len(entries) != 3 or len(summaries) != 1:
        raise AssertionError(f"entries {entries} and summaries {summaries}, expected three and one")


def commands_during_a_run(folder):
    """While a scenario runs, the commands whose controls the windows lock then are refused, each with a log
    line: another scenario, another configuration, a protocol entry of its own, a Start of the measurement,
    a second start of the scenario. The run goes on with its own rows and configurations into
    its own protocol, which holds its rows' entries and its summary alone."""
    other = write_scenario(folder, [("third", 0, line3_config(5, 0))])
    os.replace(other, os.path.join(folder, "b.scn"))
    other = os.path.join(folder, "b.scn")
    other_config = os.path.join(folder, "other.cfg")
    with open(other_config, "wb") as f:
        f.write(line3_config(7, 0))
    scenario = two_row_scenario(folder)
    out = os.path.join(folder, "out")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                       "RESULT_PATH = " + out])
    run.wait_for(lambda: run.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    run.command("START_SCN", lambda: "first=Исполнение" in run.log())
    commands = ["NEW_SCN=" + other, "NEW_CFG=" + other_config, "SAVE_PRT=чужая запись", "START_R9", "START_SCN"]
    refusals = []
    for command in commands:
        refusals.append(f"Команда {command.split('=')[0]} не выполнена: исполняется сценарий " + scenario)
        run.command(command, lambda: refusals[-1] in run.log())
    log = run.finish(120)
    rows = [f"{name}={state}" for name in ("first", "second") for state in ("Загрузка", "Исполнение", "Выполнена")]
    expect_equal([line for line in log if "=" in line], rows, "rows run")
    expect_equal(log[-3:], ["Итог Выполнен", "Завершен сценарий " + scenario, "Закрытие программы."], "log's end")
    for command, refusal in zip(commands, refusals):
        if log.count("Получена команда " + command.split("=")[0]) != (2 if command == "START_SCN" else 1) \
                or log.count(refusal) != 1:
            raise AssertionError(f"{command} was not refused once: {log}")
    if any(other in line or other_config in line for line in log if line not in refusals):
        raise AssertionError(f"the other scenario or configuration was loaded: {log}")
    texts = page_texts(out)
    if "a №0001" not in texts or "b №" in texts or "чужая запись" in texts:
        raise AssertionError("the protocol is not the first scenario's alone")
    entries, summaries = protocol_entries(out)
    if len(entries) != 2 or len(summaries) != 1:
        raise AssertionError(f"entries {entries} and summaries {summaries}, expected two and one")


def break_between_runs(folder):
    """BREAK_SCN while a series waits for its next run stops the series, as its log line says: the commands
    the series kept locked are carried out again, and the scenario NEW_SCN opens then ends the series,
    whose protocol is filed in the result folder, and is not run by it."""
    other = write_scenario(folder, [("third", 0, line3_config(5, 0))])
    os.replace(other, os.path.join(folder, "b.scn"))
    other = os.path.join(folder, "b.scn")
    scenario = write_scenario(folder, [("first", 0, line3_config(5, 0))], repeat=(3, 20, 2))
    out = os.path.join(folder, "out")
    run = Run(folder, ["TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario, "RESULT_PATH = " + out])
    run.wait_for(lambda: run.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    run.command("START_SCN", lambda: "Итог Выполнен" in run.log())
    run.command("BREAK_SCN", lambda: "Прерван пользователем." in run.log())
    run.command("NEW_SCN=" + other, lambda: "Загружен сценарий " + other in run.log())
    check_protocol_folder(out, "Результаты исполнения сценария")
    run.command("CLOSE")
    expect_equal(run.finish(), ["Загружен сценарий " + scenario, "Получена команда START_SCN",
                                "Исполнение сценария " + scenario, "first=Загрузка", "first=Исполнение",
                                "first=Выполнена", "Итог Выполнен", "Получена команда BREAK_SCN",
                                "Прерван пользователем.", "Получена команда NEW_SCN", "Загружен сценарий " + other,
                                "Получена команда CLOSE", "Закрытие программы."], "log")
    if "third" in page_text(out, "cnt1_1.html"):
        raise AssertionError("the other scenario ran")


def series_of_three(folder):
    """A series of three runs, each ten seconds after the last one's start: between the runs the commands
    the series keeps locked are refused with a log line and nothing they would change is changed. The series
    runs its three runs by its timer alone and files a protocol for each run, with the run's entry and
    summary; the log's end tells that the scenario has run."""
    other_config = os.path.join(folder, "other.cfg")
    os.makedirs(folder, exist_ok=True)
    with open(other_config, "wb") as f:
        f.write(line3_config(7, 0))
    scenario = write_scenario(folder, [("first", 0, line3_config(5, 0))], repeat=(2, 10, 3))
    out = os.path.join(folder, "out")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                       "RESULT_PATH = " + out])
    run.wait_for(lambda: run.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
    run.command("START_SCN", lambda: "Итог Выполнен" in run.log())
    commands = ["SAVE_PRT=чужая запись", "NEW_CFG=" + other_config, "START_R9"]
    for command in commands:
        refusal = f"Команда {command.split('=')[0]} не выполнена: исполняется сценарий " + scenario
        run.command(command, lambda: refusal in run.log())
    log = run.finish(180)
    expect_equal([line for line in log if "=" in line], ["first=Загрузка", "first=Исполнение", "first=Выполнена"] * 3,
                 "rows run")
    expect_equal(log.count("Итог Выполнен"), 3, "summaries")
    expect_equal(log[-2:], ["Завершен сценарий " + scenario, "Закрытие программы."], "log's end")
    if any(other_config in line for line in log if "не выполнена" not in line and "Получена" not in line):
        raise AssertionError(f"the other configuration was loaded: {log}")
    if "чужая запись" in page_texts(out):
        raise AssertionError("an entry of its own joined the series' protocol")
    check_protocol_folder(out, "Результаты исполнения сценария")
    expect_equal(page_text(out, "cnt0_1.html").count("<LI>"), 3, "protocols, one a run")
    expect_equal(run_entries(out), [[False, True]] * 3, "each run's data page: its row's entry and its summary")


def run_entries(folder):
    """Per data page of a protocol folder, in the order of their names: for each entry whether it is a
    summary."""
    pages = []
    for name in sorted(n for n in os.listdir(folder) if n.endswith("_data_1.html")):
        parser = Links()
        parser.feed(page_text(folder, name))
        pages.append(sorted("ITOG" in anchor for anchor in parser.anchors))
    return pages


def commands_in_the_wait(folder):
    """Commands sent while a series of three runs waits between its runs, its next run due 20 s after the
    last one's end, as the window's Start, Open and Pause and the main window's Stop work there: START_SCN
    files the series and begins a new one; NEW_SCN files it and loads the scenario, which does not run;
    BREAK_SCN holds it, and nothing runs when its next run would have been due; STOP_R9 stops the
    measurement and files the series, and the program closes as CLOSE_PROGRAM asks, the log saying how the
    run ended. Each command lands in the wait: the log has it after a run's summary and before any row of
    another run, and nothing runs but what START_SCN starts. Each series is one protocol of its own in the
    result folder, holding its run's entry and summary."""
    interval = 20
    scenario = write_scenario(folder, [("first", 0, line3_config(5, 0))], repeat=(3, interval, 3))
    out = os.path.join(folder, "out")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                       "RESULT_PATH = " + out])
    loaded = "Загружен сценарий " + scenario

    def summaries(count):
        return lambda: run.log().count("Итог Выполнен") == count

    try:
        run.wait_for(lambda: run.log() == [loaded], "the scenario's log line")
        run.command("START_SCN", summaries(1))
        run.command("START_SCN", summaries(2))
        run.command("NEW_SCN=" + scenario, lambda: run.log().count(loaded) == 2)
        run.command("START_SCN", summaries(3))
        ended = time.monotonic()
        run.command("BREAK_SCN", lambda: "Прерван пользователем." in run.log())
        # Nothing runs past the time the held series' next run was due (and the earlier series' next runs,
        # had they not ended).
        time.sleep(max(0.0, ended + interval + 5 - time.monotonic()))
        if run.log()[-1] != "Прерван пользователем.":
            raise AssertionError(f"something ran in the held series: {run.log()}")
        run.command("START_SCN", summaries(4))
        run.command("STOP_R9")
        log = run.finish()
    finally:
        run.kill()
    rows = ["first=Загрузка", "first=Исполнение", "first=Выполнена", "Итог Выполнен"]
    started = ["Получена команда START_SCN", "Исполнение сценария " + scenario, *rows]
    expect_equal(log, [loaded, *started, *started, "Получена команда NEW_SCN", loaded, *started,
                       "Получена команда BREAK_SCN", "Прерван пользователем.", *started, "Получена команда STOP_R9",
                       "Сценарий " + scenario + " прерван остановкой измерения", "Закрытие программы."], "log")
    check_protocol_folder(out, "Результаты исполнения сценария")
    expect_equal(page_text(out, "cnt0_1.html").count("<LI>"), 4, "protocols filed, one a series")
    expect_equal(run_entries(out), [[False, True]] * 4, "each series' data page: one row's entry and one summary")


def fault_in_a_series_wait(folder):
    """On the simulated instrument, the instrument fails (its DSP program reports itself hung) while a
    series of three runs waits between its runs: the measurement stops, the series ends and is filed into
    the result folder with its one run, no run follows, and the program closes as CLOSE_PROGRAM asks, the
    log telling how the run ended."""
    write_firmware(folder)
    scenario = write_scenario(folder, [("first", 0, line3_config(5, 0))], repeat=(3, 20, 3))
    out = os.path.join(folder, "out")
    fault = os.path.join(folder, "fault")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "USB_PORT = 0002", "SCENARIO_NAME = " + scenario,
                       "RESULT_PATH = " + out], arguments=(), env={"R9_USB_BACKEND": "sim", "R9_SIM_FAULT": fault})
    loaded = "Загружен сценарий " + scenario
    try:
        run.wait_for(lambda: run.log() == [loaded], "the scenario's log line")
        run.command("START_SCN", lambda: "Итог Выполнен" in run.log())
        with open(fault, "wb"):
            pass
        log = run.finish()
    finally:
        run.kill()
    expect_equal(log, [loaded, "Получена команда START_SCN", "Исполнение сценария " + scenario, "first=Загрузка",
                       "first=Исполнение", "first=Выполнена", "Итог Выполнен", "Зависание DSP",
                       "Сценарий " + scenario + " прерван остановкой измерения", "Закрытие программы."], "log")
    check_protocol_folder(out, "Результаты исполнения сценария")
    entries, summaries = protocol_entries(out)
    if len(entries) != 1 or len(summaries) != 1:
        raise AssertionError(f"entries {entries} and summaries {summaries}, expected the one run's")


def work_folder_as_result_folder(folder):
    """A result folder that is the program's work folder, which every Start empties, is refused however the
    schedule spells it: the log says so and the run ends before anything is loaded or filed."""
    os.makedirs(folder)
    config = os.path.join(folder, "line3.cfg")
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    for number, spelling in enumerate(("/Report/Temp1", "/Report/../Report/Temp1///", "/link")):
        program = os.path.join(folder, str(number))
        os.makedirs(program)
        # The link leads to the work folder the program has not made yet.
        os.symlink(os.path.join(program, "Report", "Temp1"), os.path.join(program, "link"))
        result = program + spelling
        run = Run(program, ["CONFIG_NAME = " + config, "RESULT_PATH = " + result, "TIME_PERIOD_MS=100"])
        expect_equal(run.finish(), ["Каталог результатов " + result + " в строке RESULT_PATH файла-расписания "
                                    "служит для построения протоколов и очищается при каждом пуске измерения",
                                    "Закрытие программы."], f"log of {result}")


def unfiled_protocol_without_result_path(folder):
    """A protocol left open in the work folder that the start cannot file away into Report/UnsavedProtocol,
    under a schedule that names no result folder: the close never files it into the program folder beside
    R9.ini. On a disk still full (a file-size limit) it stays open and whole in the work folder, and the
    close's try that fails for the same cause tells nothing more; once there is room (a file that stood at
    Report/UnsavedProtocol gone), it goes to Report/UnsavedProtocol. Either way the log says where it is."""
    cases = [("blocked", "room again at the close"), ("full", "still full at the close")]
    for name, what in cases:
        program = os.path.join(folder, name)
        os.makedirs(os.path.join(program, "Config"))
        config = os.path.join(program, "Config", "line3.cfg")
        shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
        scratch = os.path.join(folder, name + "-killed")
        os.makedirs(scratch)
        work = batch_program.leave_protocol_open(program, scratch, "Кабель 3")
        protocol = {n: open(os.path.join(work, n), "rb").read() for n in os.listdir(work)}
        unsaved = os.path.join(program, "Report", "UnsavedProtocol")
        os.remove(os.path.join(program, "R9_307.msg"))  # the killed run's, which names the configuration too
        limit = None
        if name == "full":
            # Below the largest page: none of the protocol's pages can be written anywhere.
            limit = max(len(data) for n, data in protocol.items() if n.endswith(".html")) - 1
        else:
            with open(unsaved, "wb") as f:
                f.write(b"not a folder")
        run = Run(program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config], file_size_limit=limit)
        try:
            run.wait_for(lambda: "Загружена конфигурация " + config in run.log(), "the configuration's log line")
            if name == "blocked":
                os.remove(unsaved)
            run.command("CLOSE")
            log = run.finish()
        finally:
            run.kill()
        refused = f"Сохранение протокола в каталог {unsaved}/ не произведено!"
        left = f"Протокол оставлен в каталоге {work}/"
        pages = [n for n in os.listdir(program) if n.endswith((".html", ".jpg"))]
        expect_equal(pages, [], f"{what}: protocol files in the program folder")
        closing = log.index("Получена команда CLOSE")
        expect_equal([line for line in log[:closing] if line in (refused, left)], [refused, left],
                     f"{what}: the start's lines on the protocol")
        close_lines = [line for line in log[closing:] if "ротокол" in line]
        if name == "full":
            expect_equal(close_lines, [], f"{what}: the close's lines on the protocol (told at the start)")
            expect_equal({n: open(os.path.join(work, n), "rb").read() for n in os.listdir(work)}, protocol,
                         f"{what}: the work folder")
        else:
            expect_equal(close_lines, [f"Протокол сохранен в каталоге {unsaved}/"], f"{what}: the close's lines")
            check_protocol_folder(unsaved, "")
            expect_equal([n for n in os.listdir(work) if n.endswith(".html")], [], f"{what}: pages left in work")
        expect_equal(log[-1], "Закрытие программы.", f"{what}: the log's last line")


LONG_COMMENT = ("Кабель 3 <пара 2> & муфта; " * 12)[:300]


def html_cut(text, width):
    """The text escaped for a page and cut to width characters without splitting an entity."""
    escaped = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")[:width]
    amp = escaped.rfind("&")
    return escaped[:amp] if amp >= 0 and ";" not in escaped[amp:] else escaped


def same_second_entries(folder):
    """SAVE_PRT twice within one second, with a comment of 300 characters, until two entries share a
    second: each entry has an anchor of its own that its contents row links to, no page holds an anchor
    twice, every link resolves, and every title carries the comment cut to the comment field's width."""
    config = os.path.join(folder, "Config", "line3.cfg")
    os.makedirs(os.path.dirname(config))
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
    out = os.path.join(folder, "out")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "CONFIG_NAME = " + config, "RESULT_PATH = " + out])
    run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config], "the configuration's log line")
    run.command("START_R9", lambda: os.path.exists(run.path("Report")))
    time.sleep(1.0)  # a few blocks
    row = re.compile(r'<tr align=center><td align=left><A href="\.\\[^"#]*_data_1\.html#([^"]*)"')

    def anchors():
        contents = os.path.join(out, "cnt1_1.html")
        return row.findall(page_text(out, "cnt1_1.html")) if os.path.exists(contents) else []

    def shared_second():
        seconds = [anchor[:17] for anchor in anchors()]
        return len(seconds) != len(set(seconds))

    for _ in range(8):
        run.command("SAVE_PRT=" + LONG_COMMENT)
        run.command("SAVE_PRT=" + LONG_COMMENT)
        if shared_second():
            break
    if not shared_second():
        raise AssertionError(f"no two entries in one second: {anchors()}")
    run.command("STOP_R9")
    run.command("CLOSE")
    run.finish()
    written = anchors()
    if len(set(written)) != len(written):
        raise AssertionError(f"contents rows share an anchor: {written}")
    checked = subprocess.run(["python3", os.path.join(FIXTURES, "protocols", "check_links.py"), out],
                             capture_output=True, text=True)
    if checked.returncode != 0:
        raise AssertionError(checked.stdout)
    shown = "&nbsp(" + html_cut(LONG_COMMENT, 59) + ")</FONT>"
    for name in ("cnt1_1.html", *(n for n in os.listdir(out) if n.endswith(("_data_1.html", "_sett_1.html")))):
        expect_equal(page_text(out, name).count(shown), len(written), f"titles with the cut comment in {name}")
    check_protocol_folder(out, html_cut(LONG_COMMENT, 59))


def counted_scenario(folder, name, count, rows):
    """A scenario file `name` that states the row count `count` and holds `rows` rows of Config/line.cfg."""
    os.makedirs(os.path.join(folder, "Config"), exist_ok=True)
    with open(os.path.join(folder, "Config", "line.cfg"), "wb") as f:
        f.write(line3_config(5, 0))
    lines = ["[Сценарий]", "Тип автоповтора сценария=1", "Интервал автоповтора, сек=0", "Количество автоповторов=1",
             f"Количество конфигураций={count}"]
    lines += [f"Конфигурация №{number} Имя=line.cfg" for number in range(1, rows + 1)]
    scenario = os.path.join(folder, name)
    with open(scenario, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
    return scenario


def huge_row_count(folder):
    """A row count that the program's list of file names cannot hold is refused: a log line and code -5, no
    crash."""
    scenario = counted_scenario(folder, "huge.scn", 100000, 2)
    run = Run(folder, ["TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario])
    log = run.finish()
    refused = "Сценарий не может содержать 100000 конфигураций: не более "
    if len(log) != 2 or not re.fullmatch(re.escape(refused) + r"[0-9]+\.", log[0]) or log[1] != "Закрытие программы.":
        raise AssertionError(f"log: {log}")


def repeated_loads(folder):
    """A long unattended run loads the same scenario again and again: every load is whole, and the last one
    still runs its first row. (That the list of file names stays bounded over hundreds of loads is shown by
    r9_scenario_tests, where a load costs far less than here.)"""
    scenario = counted_scenario(folder, "big.scn", 40, 40)
    run = Run(folder, ["TIME_PERIOD_MS=50", "SCENARIO_NAME = " + scenario])
    try:
        loaded = "Загружен сценарий " + scenario
        run.wait_for(lambda: run.log() == [loaded], "the scenario's log line")
        for load in range(2, 12):
            run.command("NEW_SCN=" + scenario, lambda: run.log().count(loaded) == load)
        run.command("START_SCN", lambda: "line=Загрузка" in run.log())
        run.command("BREAK_SCN", lambda: "Прерван пользователем." in run.log())
        run.command("CLOSE")
        log = run.finish()
    finally:
        run.kill()
    expect_equal(log[:3], [loaded, "Получена команда NEW_SCN", loaded], "log's start")
    expect_equal(log[19:23], ["Получена команда NEW_SCN", loaded, "Получена команда START_SCN",
                              "Исполнение сценария " + scenario], "log after the last load")
    expect_equal(log[-3:], ["Получена команда CLOSE", "Итог Ошибка!", "Закрытие программы."], "log's end")


def damaged_scenario(folder):
    """A scenario whose rows do not match its count is a loading error, whether named by the schedule or by
    NEW_SCN: its line names the file, what the file lacks follows on a line of its own, the run ends with
    code -5, and the file stays as it was."""
    os.makedirs(folder)
    short = counted_scenario(folder, "short.scn", 3, 2)
    negative = counted_scenario(folder, "negative.scn", -7, 2)
    files = {}
    for name in (short, negative):
        with open(name, "rb") as f:
            files[name] = f.read()
    damaged = "Файл сценария поврежден:"
    run = Run(os.path.join(folder, "0"), ["TIME_PERIOD_MS=100", "SCENARIO_NAME = " + short])
    expect_equal(run.finish(), [damaged + short, "Не задано имя конфигурации №3", "Закрытие программы."],
                 "log of the schedule's scenario")
    config = os.path.join(folder, "Config", "line.cfg")
    run = Run(os.path.join(folder, "1"), ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config])
    run.wait_for(lambda: len(run.log()) == 1, "the configuration's log line")
    run.command("NEW_SCN=" + negative)
    expect_equal(run.finish(), ["Загружена конфигурация " + config, "Получена команда NEW_SCN",
                                damaged + negative, "Количество конфигураций=-7", "Закрытие программы."],
                 "log of NEW_SCN")
    for name, data in files.items():
        with open(name, "rb") as f:
            if f.read() != data:
                raise AssertionError(f"{name} was written")


def damaged_configuration(folder):
    """A configuration cut in half loads as far as it goes and the log says so in lines of their own, naming
    the file, and the run goes on; an empty one is a damaged file, not an old version, and ends the run."""
    os.makedirs(os.path.join(folder, "Config"))
    cut = os.path.join(folder, "Config", "cut.cfg")
    with open(os.path.join(FIXTURES, "batch", "line3.cfg"), "rb") as f:
        whole = f.read()
    with open(cut, "wb") as f:
        f.write(whole[:len(whole) // 2])
    run = Run(os.path.join(folder, "cut"), ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + cut])
    run.wait_for(lambda: "Загружена конфигурация " + cut in run.log(), "the configuration's log line")
    run.command("CLOSE")
    expect_equal(run.finish(), ["Файл конфигурации поврежден:" + cut,
                                "Файл обрывается: недостающие значения взяты по умолчанию.",
                                "Конфигурация загружена; проверьте настройки, прежде чем сохранять ее.",
                                "Загружена конфигурация " + cut, "Получена команда CLOSE", "Закрытие программы."],
                 "log of a configuration cut in half")
    empty = os.path.join(folder, "Config", "empty.cfg")
    open(empty, "wb").close()
    run = Run(os.path.join(folder, "empty"), ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + empty])
    expect_equal(run.finish(), ["Файл конфигурации поврежден:" + empty, "Файл пуст.", "Закрытие программы."],
                 "log of an empty configuration")


def start_without_rows(folder):
    """START_SCN on a scenario without rows is refused with a log line, as the window offers no Start without
    rows: nothing runs, the program goes on listening, and the scenario file is not written."""
    scenario = counted_scenario(folder, "empty.scn", 0, 0)
    with open(scenario, "rb") as f:
        data = f.read()
    run = Run(folder, ["TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario])
    run.wait_for(lambda: len(run.log()) == 1, "the scenario's log line")
    run.command("START_SCN", lambda: len(run.log()) == 3)
    run.command("CLOSE")
    expect_equal(run.finish(), ["Загружен сценарий " + scenario, "Получена команда START_SCN",
                                "Сценарий не содержит конфигураций!", "Получена команда CLOSE",
                                "Закрытие программы."], "log")
    with open(scenario, "rb") as f:
        if f.read() != data:
            raise AssertionError("the scenario file was written")


def full_disk_at_a_series_end(folder):
    """The result folder fills up during the last run of a series whose protocol follows an entry of the
    controlling program's comment: the series' filing fails, and that is told once, naming the file that
    failed (the journal) with its cause, although the program tries again while it closes; the comment stays
    with the protocol left open, and the next start, the disk freed, files every protocol of the folder under
    it. The folder is a small file system of its own, filled to its last byte, where the case may mount one;
    elsewhere the fault shim fails every write into it from that moment on, until the disk is freed."""
    out = os.path.join(folder, "out")
    os.makedirs(out)
    try:
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", out], capture_output=True, text=True)
        refused = None if mount.returncode == 0 else (mount.stderr.strip() or f"status {mount.returncode}").splitlines()[0]
    except OSError as error:
        refused = str(error)
    if refused is None:
        try:
            full_disk_at_a_series_end_run(folder, out, {}, lambda: fill_up(out))
        finally:
            subprocess.run(["umount", out], check=False)
        return
    print(f"full_disk_at_a_series_end: the fault shim fills the result folder (no tmpfs: {refused})")
    full = os.path.join(folder, "disk-full")

    def fill():
        open(full, "w").close()
        return full

    env = {"LD_PRELOAD": preload(PROGRAM, build_shim(folder)), "R9_FAULT_DIRS": out, "R9_FAULT_FULL": full}
    full_disk_at_a_series_end_run(folder, out, env, fill)


def full_disk_at_a_series_end_run(folder, out, env, fill):
    """The case on the result folder `out`, each program run with `env`: `fill` makes the disk full and
    returns the file whose removal frees it."""
    scenario = write_scenario(folder, [("own", 0, line3_config(5, 0))], repeat=(3, 2, 2))
    contents = os.path.join(out, "cnt1_1.html")
    run = Run(folder, ["CLOSE_PROGRAM = YES", "TIME_PERIOD_MS=100", "SCENARIO_NAME = " + scenario,
                       "RESULT_PATH = " + out], env=env)
    try:
        run.wait_for(lambda: run.log()[:1] == ["Загружен сценарий " + scenario], "the scenario's log line")
        run.command("START_R9", lambda: os.path.exists(run.path("Report")))
        save_entry(run, COMMENT, contents)
        # The disk fills while the last run measures: not while the first one's summary is written.
        run.command("START_SCN", lambda: run.log().count("own=Исполнение") == 2)
        filler = fill()
        log = run.finish(120)
    finally:
        run.kill()
    refused = f"Сохранение протокола в каталог {out}/ не произведено!"
    expect_equal(log.count(refused), 1, f"the series' filing failure told once: {log}")
    told = log.index(refused)
    failed = [(line, log[at + 1]) for at, line in enumerate(log[:told]) if line.startswith("Не могу открыть файл ")]
    journal = failed[-1][0][len("Не могу открыть файл "):]
    if os.path.dirname(journal) != out or not batch_faults.JOURNAL.search(journal):
        raise AssertionError(f"the failure names {journal!r}, not the journal in {out}: {log}")
    expect_equal(failed[-1][1], "Нет места на диске", "the cause after the journal's failure")
    # The last run's row could not write its entry: it ends without results, and its run in error.
    second = [at for at, line in enumerate(log) if line == "own=Исполнение"][1]
    after = log[second + 1:]
    entry_failure = next((at for at, line in enumerate(after) if line.startswith("Не могу открыть файл ")), None)
    if entry_failure is None:
        raise AssertionError(f"the last run's entry did not fail: {log}")
    expect_equal([line for line in after if line.startswith(("own=", "Итог "))], ["own=Нет результатов", "Итог Ошибка!"],
                 f"the last run's row and run: {log}")
    if after.index("own=Нет результатов") < entry_failure:
        raise AssertionError(f"the row's end came before its entry's failure: {log}")
    expect_equal(log[-2:], ["Завершен сценарий " + scenario, "Закрытие программы."], "log's end")
    left_open = [protocol for protocol, fields in batch_program.comment_fields(out).items()
                 if any(field == batch_program.OPEN_FIELD for _, field in fields)]
    if not left_open:
        raise AssertionError("the series' protocol was filed on a full disk")

    os.remove(filler)
    config = os.path.join(folder, "Config", "own.cfg")
    again = Run(folder, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config, "RESULT_PATH = " + out], env=env)
    try:
        again.wait_for(lambda: "Загружена конфигурация " + config in again.log(), "the configuration's log line")
        again.command("CLOSE")
        expect_equal(again.finish()[-1], "Закрытие программы.", "the restart's last log line")
    finally:
        again.kill()
    fields = batch_program.comment_fields(out)
    if not set(left_open) < set(fields):
        raise AssertionError(f"the protocols of the folder: {fields}, those left open {left_open}")
    expect_equal({protocol: {field.strip() for _, field in entries} for protocol, entries in fields.items()},
                 {protocol: {COMMENT} for protocol in fields}, "each protocol's comment")
    expect_equal(protocol_faults(out), [], "the filed protocols")


def killed_entry_and_filing(folder):
    """The program killed (as a power cut stops it) before its last write of an entry's data section, and
    before its last change of the contents page in STOP_R9's filing in place, each time into a result folder
    that holds an earlier protocol; then started again by the controlling program, which makes its next run
    there: every page has its head and every link its anchor, every protocol stands once in the list and
    contents pages, filed whole under the killed run's comment or none (never the next run's), the next run's
    protocol under its own, and no marked file is left."""
    kind, slot, env, listed = config_run_listed(folder, PROGRAM, FIXTURES)
    calls = list(enumerate(listed, 1))
    contents = os.path.join(slot.results, "cnt1_1.html")
    entry = max(n for n, (call, _, _, _, paths, _) in calls if call == "write" and paths[0].endswith("_data_1.html"))
    filing = max(n for n, (call, _, _, _, paths, _) in calls if call in ("write", "rename") and paths[-1] == contents)
    for number in (entry, filing):
        slot.restore()
        log = os.path.join(folder, f"kill{number}.txt")
        killed = kind.run(slot, dict(env, R9_FAULT_LOG=log, R9_FAULT_ACTION="kill", R9_FAULT_KIND="any",
                                     R9_FAULT_WHEN=str(number)))
        hit = [(call, [slot.normal(p) for p in paths]) for call, _, _, _, paths, injected in shim_calls(log) if injected]
        chosen = calls[number - 1][1]
        expect_equal((killed.status, hit), (-9, [(chosen[0], [slot.normal(p) for p in chosen[4]])]), "the kill")
        before = protocol_names([slot.results])
        again = drive(slot, entry_steps(NEXT_COMMENT) + [("CLOSE", None, 0)], {})
        expect_equal((again.status, again.log[-1:]), (0, ["Закрытие программы."]), f"the restart: {again.log}")
        faults = protocol_faults(slot.results, COMMENT) + comment_faults(slot.results, before, COMMENT, NEXT_COMMENT)
        faults += [name for name in os.listdir(slot.results) if MARKED.search(name)]
        expect_equal(faults, [], f"what a kill before {hit[0]} left after the restart")


def failed_entry_journal(folder):
    """The journal of SAVE_PRT's entry cannot be written (no space; the fault shim fails that one write): its
    first write, before any page is touched, and its commit mark, after the pages are whole. Either way the
    entry is taken back, and the failure names the journal, the file that failed, not its folder or a page
    it was about to write, with its cause on the next line; the program goes on and closes itself as told."""
    kind, slot, env, calls = config_run_listed(folder, PROGRAM, FIXTURES)
    entry = min(n for n, (call, _, _, _, paths, _) in enumerate(calls) if call == "write" and
                paths[0].endswith("_data_1.html"))
    journal_writes = [(n, number, paths[0]) for n, (call, number, _, _, paths, _) in enumerate(calls)
                      if call == "write" and ".r9-journal~" in paths[0]]
    writes = {"its first": max(number for n, number, _ in journal_writes if n < entry),
              "its commit mark": min(number for n, number, path in journal_writes
                                     if n > entry and batch_faults.JOURNAL.search(path))}
    for which, number in writes.items():
        slot.restore()
        log = os.path.join(folder, f"calls{number}.txt")
        outcome = kind.run(slot, dict(env, R9_FAULT_LOG=log, R9_FAULT_KIND="write", R9_FAULT_WHEN=str(number),
                                      R9_FAULT_ERRNO=str(errno.ENOSPC)))
        hit = [batch_faults.TEMPORARY.sub("", paths[0]) for _, _, _, _, paths, injected in shim_calls(log) if injected]
        if len(hit) != 1 or not batch_faults.JOURNAL.search(hit[0]):
            raise AssertionError(f"{which}: the failed write: {hit}, not the journal's")
        told = [(line, outcome.log[n + 1:n + 2]) for n, line in enumerate(outcome.log) if line.startswith("Не могу открыть")]
        expect_equal(told, [("Не могу открыть файл " + hit[0], ["Нет места на диске"])], f"{which}: the failure told")
        expect_equal((outcome.status, outcome.log[-1:]), (0, ["Закрытие программы."]), f"{which}: {outcome.notes}")


def folder_record_swapped_at_its_open(folder):
    """The program folder's record of the result folder, which the filing's journal holds, swapped between the look
    at its name and its open (a start of another copy removing it while another writer of the folder makes it
    anew): the fault shim fails that open as the open of another file under the name fails, ELOOP, which the
    program reads as something else standing there. The record is looked at again: the entry is written and
    filed, nothing told."""
    kind = KINDS_OF_RUN["config"]
    slot = Slot(folder)
    slot.setup(kind, FIXTURES)
    shim = preload(PROGRAM, build_shim(folder))
    listing = os.path.join(folder, "listing.txt")
    slot.restore()
    kind.run(slot, {"LD_PRELOAD": shim, "R9_FAULT_DIRS": slot.program, "R9_FAULT_LOG": listing})
    record = next(paths[0] for _, _, _, _, paths, _ in shim_calls(listing) if batch_faults.RECORDS.search(paths[0]))
    # The opens of the record alone, counted apart from the mailbox's, whose count varies with the machine's speed:
    # the last one is the filing's hold of it, not a start's look at the records an earlier run left.
    env = {"LD_PRELOAD": shim, "R9_FAULT_DIRS": record, "R9_FAULT_KIND": "read"}
    reads = os.path.join(folder, "reads.txt")
    slot.restore()
    kind.run(slot, dict(env, R9_FAULT_LOG=reads))
    last = max(number for call, number, _, _, _, _ in shim_calls(reads) if call == "read")
    slot.restore()
    log = os.path.join(folder, "calls.txt")
    outcome = kind.run(slot, dict(env, R9_FAULT_LOG=log, R9_FAULT_WHEN=str(last), R9_FAULT_ERRNO=str(errno.ELOOP)))
    hit = [paths[0] for _, _, _, _, paths, injected in shim_calls(log) if injected]
    if len(hit) != 1 or not batch_faults.RECORDS.search(hit[0]):
        raise AssertionError(f"the failed open: {hit}, not the folder record's")
    expect_equal([line for line in outcome.log if line.startswith("Не могу")], [], "failures told")
    expect_equal((outcome.status, outcome.log[-1:]), (0, ["Закрытие программы."]), f"the run: {outcome.notes}")
    check_protocol_folder(slot.results, COMMENT)


LIST_ITEM = re.compile(r'<LI><A NAME="([^"]*)"')


def listed_protocols(results):
    """The anchors of the protocols the list page of a result folder names."""
    path = os.path.join(results, LIST_PAGE)
    return set(LIST_ITEM.findall(page_text(results, LIST_PAGE))) if os.path.exists(path) else set()


def send_at_once(runs, commands):
    """Writes each program's command into its mailbox, one right after the other, so that both take theirs in
    the same poll period; then waits for every acknowledgement."""
    for name, text in commands.items():
        runs[name].write("R9_307.mng", (text + "\r\n").encode("cp1251"))
    for name, text in commands.items():
        runs[name].wait_for(lambda run=runs[name]: run.read("R9_307.mng") == ACK, f"acknowledgement of {text}")


def entries_at_once(runs, comments, results):
    """SAVE_PRT to both programs at once, each with its comment, sent again (to those whose results were not
    ready yet) until each entry's row stands in the shared contents page."""
    contents = os.path.join(results, CONTENTS_PAGE)
    entered = lambda comment: os.path.exists(contents) and f"&nbsp({comment})</FONT>" in page_text(results,
                                                                                                   CONTENTS_PAGE)
    pending = dict(comments)
    for _ in range(30):
        before = {name: len(runs[name].log()) for name in pending}
        send_at_once(runs, {name: "SAVE_PRT=" + comment for name, comment in pending.items()})
        for name, comment in pending.items():
            run = runs[name]
            run.wait_for(lambda: entered(comment) or NOT_READY in run.log()[before[name]:], "what came of SAVE_PRT")
        pending = {name: comment for name, comment in pending.items() if not entered(comment)}
        if not pending:
            return
        time.sleep(0.5)
    raise AssertionError(f"the results of {sorted(pending)} were not ready 30 times")


def two_programs_filing(folder, result_paths, results):
    """Two analysers started from two program folders (each instance 1 in its own) under batch control, each
    with its RESULT_PATH in `result_paths`, which all name the folder `results`: ten rounds of SAVE_PRT sent to
    both at once (A alpha<n>, B beta<n>), so that their entries, and the protocols their first ones begin, fall
    into one second, then STOP_R9 to both at once, each filing its protocol in place. Every anchor stands once in
    every page, every contents row leads to the data section of its own entry, each protocol is listed and
    headed under its own comment, every link of the shared folder resolves, and no marked file is left."""
    runs = {}
    rounds = 10
    try:
        # Both start before either writes: a start files what it finds open in the result folder.
        for name, result_path in result_paths.items():
            program = os.path.join(folder, name)
            config = os.path.join(program, "Config", "line3.cfg")
            os.makedirs(os.path.dirname(config))
            shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), config)
            runs[name] = run = Run(program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config,
                                             "RESULT_PATH = " + result_path])
            run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config],
                         "the configuration's log line")
        for run in runs.values():
            run.command("START_R9")
        time.sleep(1.0)  # a few blocks
        for n in range(1, rounds + 1):
            entries_at_once(runs, {"a": f"alpha{n}", "b": f"beta{n}"}, results)
        last = {"a": f"alpha{rounds}", "b": f"beta{rounds}"}
        send_at_once(runs, {name: "STOP_R9" for name in runs})
        # Filed when no comment field of the list and contents pages is open any more.
        for run in runs.values():
            run.wait_for(lambda: not any("<NOBR/NOBR>" in page_text(results, page) for page in (LIST_PAGE, CONTENTS_PAGE)),
                         "both protocols filed")
        for run in runs.values():
            run.command("CLOSE")
        for run in runs.values():
            expect_equal(run.finish()[-1:], ["Закрытие программы."], "the log's last line")
    finally:
        for run in runs.values():
            run.kill()
    rows = CONTENTS_ROW.findall(page_text(results, CONTENTS_PAGE))
    anchors = [anchor for _, anchor, _ in rows]
    expect_equal(len(rows), 2 * rounds, "the contents rows")
    shared = sorted({anchor for anchor in anchors if anchors.count(anchor) > 1})
    if shared:
        raise AssertionError(f"{len(shared)} of {rounds} rounds' anchors stand in two rows: {shared}")
    # Each row leads to the data section of its own entry: the section under its anchor has the row's title.
    for page, anchor, title in rows:
        data = page_text(results, page.replace("\\", ""))
        at = data.find(f'<A NAME="{anchor}"></A>')
        if at < 0 or title not in data[at:at + 200 + len(title)]:
            raise AssertionError(f"the row {anchor} ({title}) leads to another entry's section in {page}")
    # Each program's protocol is listed under the anchor of its first entry, with its last comment.
    first = {name: next(anchor for _, anchor, title in rows if f"&nbsp({stem}1)" in title)
             for name, stem in (("a", "alpha"), ("b", "beta"))}
    expected = {first[name]: [(LIST_PAGE, comment), (CONTENTS_PAGE, comment)] for name, comment in last.items()}
    expect_equal(fields_by_anchor(results), expected, "each protocol's comment fields")
    faults = protocol_faults(results) + [name for name in os.listdir(results) if MARKED.search(name)]
    expect_equal(faults, [], "the shared result folder")


def two_program_folders(folder):
    """Two program folders filing into one RESULT_PATH, as two analysers on one computer do."""
    results = os.path.join(folder, "out")
    two_programs_filing(folder, {"a": results, "b": results}, results)


def lock_seen_through(first, second, name):
    """Whether a lock taken through one mount on `name` (a file made there, or the folder itself for None) keeps
    it from being taken through the other."""
    paths = [os.path.join(mount, name) if name else mount for mount in (first, second)]
    flags = os.O_RDWR | os.O_CREAT if name else os.O_RDONLY | os.O_DIRECTORY
    held, other = os.open(paths[0], flags), os.open(paths[1], flags & ~os.O_CREAT)
    try:
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        try:
            fcntl.flock(other, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return False
        except BlockingIOError:
            return True
    finally:
        os.close(held)
        os.close(other)
        if name:
            os.unlink(paths[0])


def unmount(mount):
    if subprocess.run(["fusermount", "-u", mount], check=False).returncode != 0:
        subprocess.run(["fusermount", "-u", "-z", mount], check=False)


def two_computers(folder):
    """Two program folders filing into one RESULT_PATH that each reaches through a mount of its own, as two
    computers reach one network share: two mounts of one folder that forward locks to it (bindfs), through which,
    as through a share, a lock on a file is seen from the other mount and one on a folder is not. Skipped where
    bindfs or FUSE is missing."""
    if not shutil.which("bindfs") or not os.path.exists("/dev/fuse"):
        print("skip two_computers: no bindfs or no FUSE")
        return
    shared = os.path.join(folder, "share")
    mounts = {name: os.path.join(folder, "pc-" + name) for name in ("a", "b")}
    for path in [shared, *mounts.values()]:
        os.makedirs(path)
    mounted = []
    try:
        for mount in mounts.values():
            if subprocess.run(["bindfs", "--multithreaded", "--enable-lock-forwarding", shared, mount],
                              check=False).returncode != 0:
                print("skip two_computers: bindfs cannot mount here")
                return
            mounted.append(mount)
        if not lock_seen_through(mounts["a"], mounts["b"], "probe"):
            print("skip two_computers: the mounts do not forward locks")
            return
        if lock_seen_through(mounts["a"], mounts["b"], None):
            raise AssertionError("a lock on the folder is seen through the other mount: the case would not show "
                                 "what a network share does")
        two_programs_filing(folder, mounts, shared)
    finally:
        for mount in mounted:
            unmount(mount)


def lock_case(case):
    """A case of lock_cases, given the fault shim's preload, built beside the case's folder."""
    def run(folder):
        shim = folder + "-shim"
        os.makedirs(shim)
        os.makedirs(folder)
        case(folder, FIXTURES, preload(PROGRAM, build_shim(shim)))
    run.__name__ = case.__name__
    return run


CASES = [remote_pair, pairing_in_a_series_wait, pairing_during_an_own_row, own_entry_while_paired_in_a_pause, lost_pairing, config_run, a_russian_desktop_reads_and_writes_numbers_with_a_point, scenario_break, scenario_on_the_simulated_instrument, scenario_run, schedule_faults, mailbox_names, missing_instrument, modal_watch,
         default_configuration_rows, commands_during_a_run, break_between_runs, series_of_three, commands_in_the_wait,
         fault_in_a_series_wait, unwritable_mailbox, another_users_protocol_in_a_shared_folder,
         acknowledgement_outlives_a_power_cut, failed_record_tidying_at_start,
         work_folder_as_result_folder, unfiled_protocol_without_result_path,
         same_second_entries, huge_row_count, repeated_loads,
         damaged_scenario, start_without_rows, file_size_limit, default_write_sync_failure, damaged_configuration,
         killed_entry_and_filing, failed_entry_journal, folder_record_swapped_at_its_open, full_disk_at_a_series_end,
         two_program_folders, result_folder_the_configuration_cannot_hold,
         scenario_into_a_result_folder_the_configuration_cannot_hold,
         two_computers] + [lock_case(case) for case in lock_cases.CASES]

run_cases(CASES, ONLY)

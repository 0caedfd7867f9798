#!/usr/bin/env python3
"""The program killed inside each moment that sets a state of its own (a measurement running, its stop under way, a
scenario's run running or paused, the protocol entry of a run before its filing, a selective run), then started again
in the same folders: the next start finds nothing left over that drops or refuses what follows. It files the killed
run's protocol, takes a measurement and a protocol entry, which reaches the result folder whole, and files it at
STOP_R9; a selective or SYNC run that STOP_R9 ended before the kill does not start again, and the SIN generator, the
user's choice that STOP_R9 keeps, starts and is measured.

usage: moment_kills.py <r9 program> <fixtures folder> [case ...]"""
import os
import re
import shutil
import sys

from batch_program import (CONTENTS_PAGE, CONTENTS_ROW, MARKED, NOT_READY, Run, line3_config, page_text,
                           protocol_faults, protocol_whole, run_cases, save_entry, write_scenario)

Run.program = os.path.abspath(sys.argv[1])
FIXTURES = sys.argv[2]
ONLY = sys.argv[3:]
CLOSE_LINE = "Закрытие программы."
# What a refused command or entry tells in the log.
REFUSALS = ("не произведен", "не выполнена", "Занято другой программой")


def schedule(folder, results, scenario=None, config=None):
    config = config or os.path.join(folder, "Config", "line3.cfg")
    named = "SCENARIO_NAME = " + scenario if scenario else "CONFIG_NAME = " + config
    return ["TIME_PERIOD_MS=100", "CLOSE_PROGRAM = NO", named, "RESULT_PATH = " + results]


def folders(folder):
    os.makedirs(os.path.join(folder, "Config"), exist_ok=True)
    shutil.copy(os.path.join(FIXTURES, "batch", "line3.cfg"), os.path.join(folder, "Config", "line3.cfg"))
    return os.path.join(folder, "out")


def started(folder, results, scenario=None, config=None, **program):
    run = Run(folder, schedule(folder, results, scenario, config), **program)
    first = "Загружен сценарий " + scenario if scenario else "Загружена конфигурация "
    run.wait_for(lambda: any(line.startswith(first) for line in run.log()[:1]), "the loading's log line")
    return run


def next_start(folder, results, comment, entries):
    """The next start in the same folders: a measurement, an entry with `comment` and its filing; what went wrong,
    `entries` being the entries the result folder is to hold then, the killed run's among them."""
    run = started(folder, results)
    try:
        run.command("START_R9")
        save_entry(run, comment, os.path.join(results, CONTENTS_PAGE))
        run.command("STOP_R9")
        run.command("CLOSE")
        log = run.finish(120)
    finally:
        run.kill()
    # Results not ready yet are waited for (save_entry sends the entry again); anything else refused is a fault.
    faults = [f"refused after the kill: {line}" for line in log
              if line != NOT_READY and any(word in line for word in REFUSALS)]
    if log[-1:] != [CLOSE_LINE]:
        faults.append(f"the log's last line: {log[-1:]}")
    rows = len(CONTENTS_ROW.findall(page_text(results, CONTENTS_PAGE)))
    if rows != entries:
        faults.append(f"{rows} entries in the contents page, not {entries}")
    return faults + protocol_faults(results, comment)


def killed_then_started_again(folder, moment, scenario=None, entries_before=0):
    """The program started in `folder`, brought into `moment` (a function of the run, which made `entries_before`
    protocol entries) and killed there; then the next start's faults, raised."""
    results = folders(folder)
    run = started(folder, results, scenario)
    try:
        moment(run)
    finally:
        run.kill()
    if not run.killed:
        raise AssertionError(f"the program ended before the kill; log: {run.log()}")
    faults = next_start(folder, results, "после прерванного момента", entries_before + 1)
    if faults:
        raise AssertionError("\n".join(faults))


def measuring(run):
    run.command("START_R9")
    results, comment = os.path.join(run.folder, "out"), "убит при измерении"
    save_entry(run, comment, os.path.join(results, CONTENTS_PAGE))
    # The entry committed, its journal gone: a kill before that cuts the entry itself, which the next start takes back.
    run.wait_for(lambda: protocol_whole(results, comment) and
                 not any(MARKED.search(name) for name in os.listdir(results)), "the entry committed")


def stopping(run):
    measuring(run)
    # The mailbox is answered before the command runs, and a stop lasts a second at least: the kill comes inside it.
    run.command("STOP_R9")


def kill_while_measuring(folder):
    killed_then_started_again(folder, measuring, entries_before=1)


def kill_while_stopping(folder):
    killed_then_started_again(folder, stopping, entries_before=1)


def one_row_scenario(folder):
    return write_scenario(folder, [("row", 0, line3_config(FIXTURES, 30, 0))])


def kill_while_a_scenario_runs(folder):
    scenario = one_row_scenario(folder)
    killed_then_started_again(
        folder, lambda run: run.command("START_SCN", lambda: "row=Исполнение" in run.log()), scenario)


def kill_while_a_scenario_is_paused(folder):
    scenario = one_row_scenario(folder)

    def paused(run):
        run.command("START_SCN", lambda: "row=Исполнение" in run.log())
        run.command("BREAK_SCN", lambda: "Прерван пользователем." in run.log())

    killed_then_started_again(folder, paused, scenario)


def kill_while_a_scenario_stops(folder):
    scenario = one_row_scenario(folder)

    def stopped(run):
        run.command("START_SCN", lambda: "row=Исполнение" in run.log())
        run.command("STOP_R9")

    killed_then_started_again(folder, stopped, scenario)


# The simulated instrument in place of the USB device, and the programs it downloads: the smallest ordinary one and the
# selective one it recognises by its record.
ON_THE_SIMULATED_INSTRUMENT = {"arguments": (), "env": {"R9_USB_BACKEND": "sim"}}
ORDINARY_PROGRAM = b":0400100012345678D8\r\n:00000001FF\r\n"
SELECTIVE_PROGRAM = b":0E0000005239205353542050524F4752414D15\r\n:00000001FF\r\n"
# A protocol's settings page: its name is the protocol's (its first entry's time, and a number after a dash when
# another protocol began in the same second) and this tail.
SETTINGS_PAGE = re.compile(r" _sett_\d+\.html$")


def configuration(keys):
    """The configuration of the fixtures with the values of `keys` ({section: {key: value}}), each of which it holds."""
    with open(os.path.join(FIXTURES, "batch", "line3.cfg"), "rb") as f:
        lines = f.read().decode("cp1251").split("\r\n")
    section, changed = None, set()
    for i, line in enumerate(lines):
        if line.startswith("["):
            section = line.strip("[]")
            continue
        key = line.split("=", 1)[0]
        value = keys.get(section, {}).get(key)
        if value is not None:
            lines[i] = f"{key}={value}"
            changed.add((section, key))
    wanted = {(section, key) for section, values in keys.items() for key in values}
    if changed != wanted:
        raise AssertionError(f"the fixture lacks {sorted(wanted - changed)}")
    return "\r\n".join(lines).encode("cp1251")


def kill_after_a_run_was_stopped(folder, keys, files=(), taken_away=(), **program):
    """A configuration storing a run under way (the fixture's with `keys`), `files` ((name, bytes)) beside it in the
    program folder: START_R9 starts its run, STOP_R9 ends it and saves the default configuration, and the program is
    killed while it measures again with an entry written. The next start, the files named in `taken_away` removed,
    loads that default configuration and takes a measurement, an entry and its filing at STOP_R9. Its log, and the
    texts of the settings pages of the first start's first protocol and of the next start's protocol."""
    results = folders(folder)
    for name, data in (*files, (os.path.join("Config", "run.cfg"), configuration(keys))):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    run = started(folder, results, config=os.path.join(folder, "Config", "run.cfg"), **program)
    try:
        run.command("START_R9")
        save_entry(run, "прогон идет", os.path.join(results, CONTENTS_PAGE))
        run.command("STOP_R9")
        first = settings_pages(results)
        run.command("START_R9")
        save_entry(run, "убит при измерении", os.path.join(results, CONTENTS_PAGE))
    finally:
        run.kill()
    if not run.killed:
        raise AssertionError(f"the program ended before the kill; log: {run.log()}")
    for name in taken_away:
        os.remove(os.path.join(folder, name))
    default = os.path.join(folder, "Config", "default1.cfg")
    if not os.path.exists(default):
        raise AssertionError("STOP_R9 saved no default configuration")
    before = settings_pages(results)
    run = started(folder, results, config=default, **program)
    try:
        run.command("START_R9")
        save_entry(run, "после прерванного прогона", os.path.join(results, CONTENTS_PAGE))
        run.command("STOP_R9")
        run.command("CLOSE")
        log = run.finish(120)
    finally:
        run.kill()
    if log[-1:] != [CLOSE_LINE]:
        raise AssertionError(f"the log's last line: {log[-1:]}; log: {log}")
    return log, settings_text(results, first), settings_text(results, settings_pages(results) - before)


def settings_pages(results):
    """The names of the settings pages of the result folder."""
    return {name for name in os.listdir(results) if SETTINGS_PAGE.search(name)}


def settings_text(results, pages):
    """The text of the one settings page among `pages`: one protocol's, begun since the names before were taken."""
    if len(pages) != 1:
        raise AssertionError(f"not one new settings page but {sorted(pages)} in {sorted(os.listdir(results))}")
    return page_text(results, next(iter(pages)))


# The keys by which the configuration of the fixtures differs from one that stores a continuous AFC run under way over
# 20, 120, 220 and 320 kHz on the 1024 kHz range, the generator and the meter at one end of the line: its load starts
# the run. The frequencies on the grids of the range are the fixture's, four times.
SELECTIVE_RUN_KEYS = {
    "Общие R9": {"Максимальная частота,кГц": "1024", "Тип подключения": "4"},
    "Генератор": {"МЧС частота1,кГц": "10", "МЧС частота2,кГц": "400", "МЧС Шаг гармоник,кГц": "10"},
    "Измеритель": {"Индекс максимального измеряемого уровня": "2", "Полоса анализа: F0,кГц": "2.5",
                   "Полоса анализа: F1,кГц": "1024"},
    "Управление удаленным R9": {"КМЧС частота1,кГц": "162.5", "КМЧС частотаN,кГц": "645"},
    "Мирвак": {"Тип источника": "1", "Диапазон частот: F1,кГц": "20", "Диапазон частот: N": "4",
               "Диапазон частот: dF,кГц": "100", "SIN вкл": "1", "SIN уровень,дБм0": "-10", "Тип измерений": "0",
               "Ширина полосы: B,кГц": "0.1", "Перенос спектра:  typeShiftSpectr": "4", "GenStart": "1"},
}
# What a start that gives the instrument the selective program tells when the program is not in the folder.
SELECTIVE_PROGRAM_ASKED = ("r9_307_sst", "Не найден файл с кодом загружаемой программы")


def kill_after_a_selective_run_was_stopped(folder):
    """The run a selective one, on the simulated instrument: the next start's START_R9 starts none, the selective
    program, taken out of the folder, not being asked for."""
    log, _, _ = kill_after_a_run_was_stopped(
        folder, SELECTIVE_RUN_KEYS, files=(("r9_307.i00", ORDINARY_PROGRAM), ("r9_307_sst.i00", SELECTIVE_PROGRAM)),
        taken_away=("r9_307_sst.i00",), **ON_THE_SIMULATED_INSTRUMENT)
    asked = [line for line in log if any(word in line for word in SELECTIVE_PROGRAM_ASKED)]
    if asked:
        raise AssertionError(f"the run STOP_R9 ended started again: {asked}")


# A SYNC run counting more pulses than the case's measurements last; its protocol's settings tell the run.
SYNC_RUN_KEYS = {"SYNC": {"CountPulse": "10000", "GenStart": "1"}}
SYNC_SETTINGS = "Режим SYNC"


def kill_after_a_sync_run_was_stopped(folder):
    """The run a SYNC run: the next start's START_R9 starts none, its protocol's settings telling no SYNC run as the
    first one's told it."""
    _, first, after = kill_after_a_run_was_stopped(folder, SYNC_RUN_KEYS)
    if SYNC_SETTINGS not in first:
        raise AssertionError("the configuration's SYNC run is not in its protocol's settings")
    if SYNC_SETTINGS in after:
        raise AssertionError("the SYNC run STOP_R9 ended started again")


# The SIN generator on, the others off; its protocol's settings name the generator measured.
SIN_GENERATOR_KEYS = {"Генератор": {"SIN GenStart": "1", "Блокировка GenStart": "0"}}
SIN_SETTINGS = '<FONT COLOR="#008000">SIN</FONT>'


def kill_after_the_sin_generator_was_stopped(folder):
    """The run the SIN generator, the user's own choice, which STOP_R9 keeps in the default configuration (and then
    blocks the generators): the next start measures the SIN it starts, as its protocol's settings tell."""
    _, first, after = kill_after_a_run_was_stopped(folder, SIN_GENERATOR_KEYS)
    if SIN_SETTINGS not in first:
        raise AssertionError("the configuration's SIN generator is not in its protocol's settings")
    if SIN_SETTINGS not in after:
        raise AssertionError("the next start does not measure the SIN generator STOP_R9 kept")


if __name__ == "__main__":
    run_cases([kill_while_measuring, kill_while_stopping, kill_while_a_scenario_runs, kill_while_a_scenario_is_paused,
               kill_while_a_scenario_stops, kill_after_a_selective_run_was_stopped, kill_after_a_sync_run_was_stopped,
               kill_after_the_sin_generator_was_stopped], ONLY)

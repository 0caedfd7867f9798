#!/usr/bin/env python3
"""Files protocols where they cannot go, in real runs of the program: onto a full file system other than the
program's (a small tmpfs, filled), and into a folder the user may not write (the program run as nobody, the
folder root's and read-only); then into a good folder. And an entry into a result folder shared by two users
(sticky, 1777) that holds the other user's protocol, refused whole, nothing left and nothing more told.

Two filings are tried each way:
- the batch result folder (RESULT_PATH) there: the entry of SAVE_PRT is refused with the message naming
  the page and, on the line below, its cause; the folder keeps the earlier protocol it held byte for byte
  and gets no piece of a file, and a later run with a good folder files its protocol whole;
- a protocol left open in the work folder Report/Temp1 (by a batch run killed after its SAVE_PRT, its pages
  put there as a window run killed by a power cut leaves them), filed away at the next start into
  Report/UnsavedProtocol there: the filing is refused with the message, the protocol stays whole in the work
  folder, and the start after the folder was made good files it whole there.
Each log ends with "Закрытие программы.", and every link of every filed protocol resolves.

Needs root (it mounts tmpfs and runs the program as nobody); not run by CI; about three minutes with the
sanitizer build.

usage: refused_filings.py <r9 program> <fixtures folder>"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from batch_program import Run, check_protocol_folder, entry_run, expect_equal, fill_up, leave_protocol_open

COMMENT = "Кабель 3, пара 2"
CLOSE_LINE = "Закрытие программы."
NOBODY = pwd.getpwnam("nobody")
AS_NOBODY = ["setpriv", f"--reuid={NOBODY.pw_uid}", f"--regid={NOBODY.pw_gid}", "--clear-groups"]


def mount_full(folder, earlier=None):
    """A small tmpfs at `folder`, holding the pages of `earlier` (a folder) if given, then filled."""
    os.makedirs(folder, exist_ok=True)
    size = 64 * 1024 + (sum(os.path.getsize(os.path.join(earlier, n)) for n in os.listdir(earlier)) if earlier else 0)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0777", "tmpfs", folder], check=True)
    if earlier:
        for name in os.listdir(earlier):
            shutil.copy(os.path.join(earlier, name), folder)
    fill_up(folder)


def unmount(folder):
    subprocess.run(["umount", folder], check=False)


def files_of(folder):
    files = {}
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def program_folder(root, name, fixtures, owner):
    folder = os.path.join(root, name)
    os.makedirs(os.path.join(folder, "Config"))
    shutil.copy(os.path.join(fixtures, "batch", "line3.cfg"), os.path.join(folder, "Config", "line3.cfg"))
    give(folder, owner)
    return folder


def give(folder, owner):
    for top, folders, names in os.walk(folder):
        for name in [top, *(os.path.join(top, n) for n in folders + names)]:
            os.chown(name, owner.pw_uid if owner else 0, owner.pw_gid if owner else 0)


def start_run(folder, results, wrapper):
    """A start that files what the work folder holds, and CLOSE."""
    config = os.path.join(folder, "Config", "line3.cfg")
    run = Run(folder, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config, "RESULT_PATH = " + results], wrapper=wrapper)
    try:
        run.wait_for(lambda: "Загружена конфигурация " + config in run.log(), "the configuration's log line")
        run.command("CLOSE")
        return run.finish()
    finally:
        run.kill()


def expect_line(log, text, what):
    if not any(text in line for line in log):
        raise AssertionError(f"no line with {text!r} ({what}) in the log: {log}")


def expect_closed(log):
    expect_equal(log[-1:], [CLOSE_LINE], "the log's last line")


def result_folder_case(root, fixtures, kind):
    """RESULT_PATH on a full file system, or a folder nobody may write."""
    owner = NOBODY if kind == "read-only" else None
    wrapper = AS_NOBODY if owner else ()
    folder = program_folder(root, f"result-{kind}", fixtures, owner)
    results = os.path.join(root, f"result-{kind}-target")
    earlier = os.path.join(root, f"result-{kind}-earlier")
    os.makedirs(earlier, mode=0o777)
    give(earlier, owner)
    log = entry_run(folder, earlier, COMMENT, wrapper)
    check_protocol_folder(earlier, COMMENT)
    if kind == "full":
        mount_full(results, earlier)
    else:
        shutil.copytree(earlier, results)
        os.chmod(results, 0o555)
    before = files_of(results)
    try:
        refused_log = entry_run(folder, results, COMMENT, wrapper)
        # The page refused, or, where no file may be made there, the folder itself.
        expect_line(refused_log, "Не могу открыть файл " + results, "the page or the folder refused")
        refused_at = next(i for i, line in enumerate(refused_log) if line.startswith("Не могу открыть файл " + results))
        cause = "Нет места на диске" if kind == "full" else "Нет прав на запись"
        expect_equal(refused_log[refused_at + 1:refused_at + 2], [cause], "the cause after the page refused")
        expect_closed(refused_log)
        expect_equal(files_of(results), before, f"{results} after the refused run")
    finally:
        if kind == "full":
            unmount(results)
    good = os.path.join(root, f"result-{kind}-good")
    os.makedirs(good, mode=0o777)
    give(good, owner)
    log = entry_run(folder, good, COMMENT, wrapper)
    expect_closed(log)
    check_protocol_folder(good, COMMENT)
    return refused_log, log


def work_folder_case(root, fixtures, kind):
    """A protocol left in the work folder: filed away at start into Report/UnsavedProtocol and, under batch
    control, then into the result folder, both on a full file system or both root's and read-only."""
    owner = NOBODY if kind == "read-only" else None
    wrapper = AS_NOBODY if owner else ()
    folder = program_folder(root, f"work-{kind}", fixtures, owner)
    killed = os.path.join(root, f"work-{kind}-killed")
    os.makedirs(killed, mode=0o777)
    give(killed, owner)
    work = leave_protocol_open(folder, killed, COMMENT, wrapper)
    give(folder, owner)
    protocol = files_of(work)
    unsaved = os.path.join(folder, "Report", "UnsavedProtocol")
    results = os.path.join(root, f"work-{kind}-results")
    for target in (unsaved, results):
        if kind == "full":
            mount_full(target)
        else:
            os.makedirs(target)
            os.chmod(target, 0o555)
    before = {target: files_of(target) for target in (unsaved, results)}
    problems = []
    try:
        log = start_run(folder, results, wrapper)
        for target in (unsaved, results):
            if not any(line == f"Сохранение протокола в каталог {target}/ не произведено!" for line in log):
                problems.append(f"the refused filing into {target} is not in the log")
            if files_of(target) != before[target]:
                problems.append(f"{target} changed by the refused filing")
        if not any(line.startswith("Не могу открыть файл " + results + "/") for line in log):
            problems.append("the file refused in the result folder is not named in the log")
        if log[-1:] != [CLOSE_LINE]:
            problems.append(f"the log's last line is {log[-1:]}")
        if files_of(work) != protocol:
            problems.append("the work folder changed by the refused filings")
    finally:
        for target in (unsaved, results):
            if kind == "full":
                unmount(target)
            os.chmod(target, 0o777)
    refused_log = log
    log = start_run(folder, results, wrapper)
    expect_closed(log)
    if any("не произведено" in line or "Не могу" in line for line in log):
        raise AssertionError(f"the filing into the good folder failed: {log}")
    check_protocol_folder(unsaved, "")
    expect_equal(sorted(n for n in files_of(work) if n.endswith(".html")), [], "pages left in the work folder")
    if problems:
        raise AssertionError(f"{'; '.join(problems)}; log of the refused filings: {refused_log}; of the good one: {log}")
    return refused_log, log


def shared_folder_case(root, fixtures, kind):
    """A RESULT_PATH shared by two users (1777): another user's protocol pages there, readable, not writable by
    this user. SAVE_PRT is refused with one message naming the page and its cause; nothing is left of the entry,
    no journal either, and nothing is told as not restored, then or at the next start."""
    del kind
    results = os.path.join(root, "shared-results")
    os.makedirs(results)
    os.chmod(results, 0o1777)
    owner = program_folder(root, "shared-owner", fixtures, None)
    entry_run(owner, results, COMMENT)
    check_protocol_folder(results, COMMENT)
    for name in os.listdir(results):
        os.chmod(os.path.join(results, name), 0o644)
    before = files_of(results)
    folder = program_folder(root, "shared-user", fixtures, NOBODY)
    refused_log = entry_run(folder, results, "Кабель 4", AS_NOBODY)
    failures = [line for line in refused_log if line.startswith("Не могу")]
    expect_equal(len(failures), 1, f"failures told ({failures})")
    expect_line(refused_log, "Не могу открыть файл " + results + "/", "the page refused")
    refused_at = refused_log.index(failures[0])
    expect_equal(refused_log[refused_at + 1:refused_at + 2], ["Нет прав на запись"], "the cause after the page")
    expect_closed(refused_log)
    expect_equal(files_of(results), before, f"{results} after the refused entry")
    log = start_run(folder, results, AS_NOBODY)
    expect_equal([line for line in log if line.startswith("Не могу") or "оставлен" in line], [],
                 "what the next start told")
    expect_equal(files_of(results), before, f"{results} after the next start")
    return refused_log, log


def main():
    if os.geteuid() != 0:
        print("needs root: it mounts tmpfs and runs the program as nobody")
        return 2
    Run.program = os.path.abspath(sys.argv[1])
    fixtures = sys.argv[2]
    # The files written for the program as nobody (schedule, mailbox) must be its to replace.
    os.umask(0)
    failed = 0
    root = tempfile.mkdtemp(prefix="r9-refused-")
    os.chmod(root, 0o755)
    try:
        for case, kinds in ((result_folder_case, ("full", "read-only")), (work_folder_case, ("full", "read-only")),
                            (shared_folder_case, ("another user's pages",))):
            for kind in kinds:
                try:
                    refused, good = case(root, fixtures, kind)
                    print(f"ok   {case.__name__} {kind}: log of the refused filing {refused}; of the good one {good}")
                except AssertionError as error:
                    failed += 1
                    print(f"FAIL {case.__name__} {kind}: {error}")
    finally:
        for top, _, _ in os.walk(root):
            if os.path.ismount(top):
                unmount(top)
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

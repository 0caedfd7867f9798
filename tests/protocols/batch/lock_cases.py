"""The result folder's lock file `.r9-lock` in real runs: what another party puts under its name, a file system
that refuses locks, and a result folder two users share, on a local disk and on a model of an NFS client (the
fault shim failing flock as such a client does); and the program folder's record of the result folder held by
another start while the program enters or files there. Each case is a function of the case's folder, the program,
the fixtures folder and the shim's preload; the cases that run the program as another user need root and
setpriv and are skipped without them."""
import errno
import fcntl
import hashlib
import os
import pwd
import re
import shutil
import time

from batch_program import (ACK, CONTENTS_PAGE, LIST_PAGE, NOT_READY, OPEN_FIELD, Run, expect_equal,
                           protocol_faults, sent_until)

LOCK_NAME = ".r9-lock"
CANNOT_OPEN = "Не могу открыть файл "
WHAT_TO_DO = ("Без блокировки этого файла программа не пишет в папку, чтобы ее протоколы не смешались с протоколами "
              "другого анализатора. Уберите то, что стоит под этим именем, или дайте программе право записи в этот "
              "файл и повторите запись.")
NOT_A_FILE = "Это не обычный файл: ссылка, канал, устройство или папка"
NO_RIGHTS = "Нет прав на запись"
CONTENTS_ROW = re.compile(r'<tr align=center><td align=left><A href="\.\\([^"#]*)#([^"]*)">')


def unlocked_text(results):
    return ("Файловая система папки " + results.rstrip("/") + " не поддерживает блокировки: протоколы записываются "
            "в нее без блокировки, и если другой анализатор будет записывать протоколы в эту папку в то же время, "
            "протоколы смешаются. Подключите общую папку с поддержкой блокировок.")


def another_user():
    """nobody, where the program may be run as that user (root and setpriv); None elsewhere."""
    return pwd.getpwnam("nobody") if os.geteuid() == 0 and shutil.which("setpriv") else None


class UserRun(Run):
    """The program run as `user` (None: as the suite's user), the files the controlling program writes given to
    that user, as its own controlling program would write them."""

    def __init__(self, folder, schedule, user=None, env=None):
        self.user = user
        env = dict(env or {})
        wrapper = []
        if user:
            wrapper = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]
            # Preloaded into the program, not into setpriv.
            if "LD_PRELOAD" in env:
                wrapper += ["env", "LD_PRELOAD=" + env.pop("LD_PRELOAD")]
        super().__init__(folder, schedule, env=env, wrapper=wrapper)

    def write(self, name, data):
        temporary = self.path(name + ".part")
        with open(temporary, "wb") as f:
            f.write(data)
        if self.user:
            os.chown(temporary, self.user.pw_uid, self.user.pw_gid)
        os.replace(temporary, self.path(name))


def contents_text(results):
    path = os.path.join(results, CONTENTS_PAGE)
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("cp1251")


def start_programs(folder, names, results, fixtures, user=None, env=None):
    """Programs started from program folders of their own (each instance 1 there) under batch control, each
    with RESULT_PATH `results`, measuring."""
    runs = {}
    for name in names:
        program = os.path.join(folder, name)
        config = os.path.join(program, "Config", "line3.cfg")
        os.makedirs(os.path.dirname(config))
        shutil.copy(os.path.join(fixtures, "batch", "line3.cfg"), config)
        if user:
            for top, folders, files in os.walk(program):
                for path in [top, *(os.path.join(top, n) for n in folders + files)]:
                    os.chown(path, user.pw_uid, user.pw_gid)
        runs[name] = run = UserRun(program, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config,
                                             "RESULT_PATH = " + results], user, env)
        run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config], "the configuration's log line")
    for run in runs.values():
        run.command("START_R9")
    time.sleep(1.0)  # a few blocks
    return runs


def send_at_once(runs, commands):
    """Each program's command into its mailbox, one right after the other, so that both take theirs in the same
    poll period; then every acknowledgement waited for."""
    for name, text in commands.items():
        runs[name].write("R9_307.mng", (text + "\r\n").encode("cp1251"))
    for name, text in commands.items():
        runs[name].wait_for(lambda run=runs[name]: run.read("R9_307.mng") == ACK, f"acknowledgement of {text}")


def refusal(lock_file, cause):
    return [CANNOT_OPEN + lock_file, cause, WHAT_TO_DO]


def told(lines, expected):
    return any(lines[at:at + len(expected)] == expected for at in range(len(lines)))


def refused_rounds(runs, rounds, lock_file, cause, results):
    """SAVE_PRT sent to every program at once, `rounds` times: each entry is refused, told with the lock file's
    name, the cause and what to do, and writes nothing; the results stay ready for the next."""
    refused = {name: 0 for name in runs}
    for n in range(1, rounds + 1):
        before = {name: len(run.log()) for name, run in runs.items()}
        send_at_once(runs, {name: f"SAVE_PRT={name}{n}" for name in runs})
        for name, run in runs.items():
            run.wait_for(lambda: told(run.log()[before[name]:], refusal(lock_file, cause)) or
                         NOT_READY in run.log()[before[name]:], f"what came of round {n}'s SAVE_PRT")
            refused[name] += told(run.log()[before[name]:], refusal(lock_file, cause))
    expect_equal(contents_text(results), "", "the contents page: an entry written without the lock")
    for name, run in runs.items():
        # Results not ready yet in the first rounds at most; every entry after that refused.
        expect_equal(refused[name] + run.log().count(NOT_READY), rounds, f"what came of {name}'s SAVE_PRT")
        expect_equal(refused[name] >= min(rounds - 2, 1 + rounds // 2), True,
                     f"{name}'s entries refused ({refused[name]} of {rounds})")
        expect_equal(run.log().count(CANNOT_OPEN + lock_file), refused[name], f"{name}'s refusals told once each")


def enter_and_file(runs, results):
    """SAVE_PRT to every program until each one's entry stands in the contents page, then STOP_R9 to all, each
    filing its protocol in place, and CLOSE: the logs end as they should."""
    for name, run in runs.items():
        for _ in range(30):
            before = len(run.log())
            run.command(f"SAVE_PRT={name}-last")
            run.wait_for(lambda: f"&nbsp({name}-last)</FONT>" in contents_text(results) or
                         NOT_READY in run.log()[before:], f"{name}'s entry")
            if f"&nbsp({name}-last)</FONT>" in contents_text(results):
                break
            time.sleep(0.5)
    send_at_once(runs, {name: "STOP_R9" for name in runs})
    for run in runs.values():
        run.wait_for(lambda: not any("<NOBR/NOBR>" in page for page in (contents_text(results), list_text(results))),
                     "the protocols filed")
    for run in runs.values():
        run.command("CLOSE")
    return {name: run.finish() for name, run in runs.items()}


def list_text(results):
    path = os.path.join(results, LIST_PAGE)
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("cp1251")


def expect_rows(results, count):
    """The contents page's rows: `count` of them, each under an anchor of its own, every link resolving."""
    anchors = [anchor for _, anchor in CONTENTS_ROW.findall(contents_text(results))]
    expect_equal(len(anchors), count, "the contents rows")
    expect_equal(sorted(a for a in set(anchors) if anchors.count(a) > 1), [], "anchors in two rows")
    expect_equal(protocol_faults(results), [], "the result folder")


def things_under_the_lock_file(folder, fixtures, shim):
    """A folder, a link to a user's file, a pipe and another user's file the program may not open under the
    result folder's lock file, two programs filing into that folder at once, 20 rounds: every entry is refused and
    told with the lock file's name, the cause and what to do, nothing is written without the lock, the thing stays
    as it was; once it is gone, each program's next entry and filing go through, each under an anchor of its
    own. The other user's file needs the programs run as another user (root, setpriv), skipped without."""
    nobody = another_user()
    things = ["folder", "link", "pipe"] + (["another user's file"] if nobody else [])
    if not nobody:
        print("skip things_under_the_lock_file (another user's file): running the program as another user needs "
              "root and setpriv")
    for thing in things:
        case = os.path.join(folder, thing.replace(" ", "-").replace("'", ""))
        results = os.path.join(case, "out")
        os.makedirs(results)
        lock_file = os.path.join(results, LOCK_NAME)
        document = os.path.join(case, "document.txt")
        with open(document, "w") as f:
            f.write("a user's document")
        user = None
        if thing == "folder":
            os.mkdir(lock_file)
        elif thing == "link":
            os.symlink(document, lock_file)
        elif thing == "pipe":
            os.mkfifo(lock_file)
        else:
            user = nobody
            os.chmod(os.path.dirname(folder), 0o711)
            os.chmod(folder, 0o711)
            os.chmod(case, 0o711)
            os.chmod(results, 0o777)
            with open(lock_file, "w"):
                pass
            os.chmod(lock_file, 0o600)
        before = os.lstat(lock_file)
        runs = start_programs(case, ("a", "b"), results, fixtures, user)
        try:
            refused_rounds(runs, 20, lock_file, NO_RIGHTS if user else NOT_A_FILE, results)
            after = os.lstat(lock_file)
            expect_equal((after.st_ino, after.st_mode, after.st_uid), (before.st_ino, before.st_mode, before.st_uid),
                         f"the {thing} under the lock file's name")
            with open(document) as f:
                expect_equal(f.read(), "a user's document", "the document the link leads to")
            if os.path.isdir(lock_file) and not os.path.islink(lock_file):
                os.rmdir(lock_file)
            else:
                os.unlink(lock_file)
            logs = enter_and_file(runs, results)
        finally:
            for run in runs.values():
                run.kill()
        for name, log in logs.items():
            expect_equal(log[-1:], ["Закрытие программы."], f"{name}'s log's last line")
        expect_rows(results, 2)


def file_system_without_locks(folder, fixtures, shim):
    """A result folder whose file system refuses locks outright (the fault shim fails every lock of a file there with
    ENOLCK, the lock file's, the entries' journals' and their holds' alike, as a share mounted without locks does):
    the entries and the filing are written unlocked, as they must be there, and that is told once, in words that say
    what it means and what to do, never as a failure to open a file."""
    results = os.path.join(folder, "out")
    os.makedirs(results)
    env = {"LD_PRELOAD": shim, "R9_FAULT_DIRS": results,
           "R9_FAULT_FLOCK": str(errno.ENOLCK)}
    runs = start_programs(folder, ("a",), results, fixtures, env=env)
    try:
        for n in range(3):
            before = contents_text(results).count("<tr align=center>")
            for _ in range(30):
                at = len(runs["a"].log())
                runs["a"].command(f"SAVE_PRT=a{n}")
                runs["a"].wait_for(lambda: contents_text(results).count("<tr align=center>") > before or
                                   NOT_READY in runs["a"].log()[at:], "what came of SAVE_PRT")
                if NOT_READY not in runs["a"].log()[at:]:
                    break
                time.sleep(0.5)
        logs = enter_and_file(runs, results)
    finally:
        for run in runs.values():
            run.kill()
    log = logs["a"]
    expect_equal(log.count(unlocked_text(results)), 1, f"the file system's refusal told once: {log}")
    expect_equal([line for line in log if line.startswith("Не могу")], [], "failures told")
    expect_rows(results, 4)


def shared_folder_of_two_users(folder, fixtures, shim):
    """A result folder two users share (0777): the lock file one user's program makes is opened for writing by
    the other user's, as an NFS client needs for the lock (the fault shim fails an exclusive flock of the lock
    file on a descriptor open for reading with EBADF, as such a client does): the second user's entries are
    written locked, nothing told. A lock file made readable only (0644, as another user's umask leaves it) is
    opened for reading by the other user, whose entries such a client refuses then: refused and told like any
    lock not had, the results kept, nothing written."""
    nobody = another_user()
    if not nobody:
        print("skip shared_folder_of_two_users: running the program as another user needs root and setpriv")
        return
    os.chmod(os.path.dirname(folder), 0o711)
    os.chmod(folder, 0o711)
    nfs = {"LD_PRELOAD": shim, "R9_FAULT_FLOCK": str(errno.EBADF), "R9_FAULT_FLOCK_READONLY": "1"}
    # The lock file made by the first user's program, then the second user's entries.
    results = os.path.join(folder, "shared")
    os.makedirs(results)
    os.chmod(results, 0o777)
    lock_file = os.path.join(results, LOCK_NAME)
    runs = start_programs(os.path.join(folder, "first"), ("a",), results, fixtures)
    try:
        logs = enter_and_file(runs, results)
    finally:
        for run in runs.values():
            run.kill()
    expect_equal(os.stat(lock_file).st_mode & 0o7777, 0o666, "the lock file's mode in a folder all may write")
    # The first user's pages go (the other user could not append to them): the lock file stays.
    for name in os.listdir(results):
        if name != LOCK_NAME:
            os.unlink(os.path.join(results, name))
    runs = start_programs(os.path.join(folder, "second"), ("b",), results, fixtures, nobody,
                          dict(nfs, R9_FAULT_DIRS=lock_file))
    try:
        logs.update(enter_and_file(runs, results))
    finally:
        for run in runs.values():
            run.kill()
    for name, log in logs.items():
        expect_equal([line for line in log if line.startswith("Не могу")], [], f"{name}'s failures told")
    expect_rows(results, 1)
    # A lock file the second user may only read.
    results = os.path.join(folder, "read-only")
    os.makedirs(results)
    os.chmod(results, 0o777)
    lock_file = os.path.join(results, LOCK_NAME)
    with open(lock_file, "w"):
        pass
    os.chmod(lock_file, 0o644)
    runs = start_programs(os.path.join(folder, "third"), ("c",), results, fixtures, nobody,
                          dict(nfs, R9_FAULT_DIRS=lock_file))
    try:
        refused_rounds(runs, 3, lock_file, NO_RIGHTS, results)
        runs["c"].command("STOP_R9")
        runs["c"].command("CLOSE")
        log = runs["c"].finish()
    finally:
        for run in runs.values():
            run.kill()
    expect_equal(log[-1:], ["Закрытие программы."], "the log's last line")
    expect_equal(sorted(name for name in os.listdir(results) if name != LOCK_NAME), [], "the result folder")


def no_room_for_the_lock_file(folder, fixtures, shim):
    """A disk with no room when the lock file is to be made (the fault shim fails its first open with ENOSPC): the
    entry is refused as when the lock is busy, told with the lock file's name, the cause and what to do (mend that
    cause: nothing stands in the way), nothing written without the lock; room again, the next entry and the filing
    go through."""
    results = os.path.join(folder, "out")
    os.makedirs(results)
    lock_file = os.path.join(results, LOCK_NAME)
    env = {"LD_PRELOAD": shim, "R9_FAULT_DIRS": lock_file, "R9_FAULT_KIND": "open", "R9_FAULT_WHEN": "1",
           "R9_FAULT_ERRNO": str(errno.ENOSPC)}
    runs = start_programs(folder, ("a",), results, fixtures, env=env)
    try:
        refused = [CANNOT_OPEN + lock_file, "Нет места на диске",
                   "Без блокировки этого файла программа не пишет в папку, чтобы ее протоколы не смешались с "
                   "протоколами другого анализатора. Устраните указанную причину и повторите запись."]
        for _ in range(30):
            at = len(runs["a"].log())
            runs["a"].command("SAVE_PRT=a0")
            runs["a"].wait_for(lambda: told(runs["a"].log()[at:], refused) or NOT_READY in runs["a"].log()[at:],
                               "what came of the first SAVE_PRT")
            if NOT_READY not in runs["a"].log()[at:]:
                break
            time.sleep(0.5)
        expect_equal(told(runs["a"].log(), refused), True, f"the refusal told: {runs['a'].log()}")
        expect_equal((os.listdir(results), contents_text(results)), ([], ""), "the result folder after the refusal")
        logs = enter_and_file(runs, results)
    finally:
        for run in runs.values():
            run.kill()
    expect_equal(logs["a"].count(CANNOT_OPEN + lock_file), 1, "the refusal told once")
    expect_rows(results, 1)


def holds_open(run, path):
    """Whether the running program has the file open."""
    folder = f"/proc/{run.process.pid}/fd"
    wanted = os.path.realpath(path)
    for fd in os.listdir(folder) if os.path.isdir(folder) else []:
        try:
            if os.readlink(os.path.join(folder, fd)) == wanted:
                return True
        except OSError:
            pass
    return False


def lock_free(results):
    """Whether nobody holds the result folder's lock (nobody does where no lock file stands yet)."""
    try:
        handle = os.open(os.path.join(results, LOCK_NAME), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except FileNotFoundError:
        return True
    try:
        fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False
    finally:
        os.close(handle)


def record_held_by_another_start(folder, fixtures, shim):
    """a's program folder's record of the result folder held, as another start of a's program folder holds it while
    it plays that folder back, while a enters there (its first entry or its second) or files its protocol in place,
    and b enters: a waits for the record without the folder's lock, b's entry stands while a still waits, and once
    the record is let go a's step goes through. Nothing is told, every page is whole."""
    findings = []
    for number, (entered, step) in enumerate(((0, "SAVE_PRT=a1"), (1, "SAVE_PRT=a1"), (1, "STOP_R9"))):
        what = f"{step} after {entered} entries of a's"
        findings += [f"{what}: {fault}" for fault in record_held_round(os.path.join(folder, str(number)), fixtures,
                                                                       entered, step)]
    expect_equal(findings, [], "the rounds")


def record_held_round(folder, fixtures, entered, step):
    """One round of record_held_by_another_start: its findings."""
    results = os.path.join(folder, "out")
    os.makedirs(results)
    runs = start_programs(folder, ("a", "b"), results, fixtures)
    a, b = runs["a"], runs["b"]
    record = os.path.join(a.folder, ".r9-journals~" + hashlib.sha1(results.encode()).hexdigest()[:16])
    in_contents = lambda comment: f"&nbsp({comment})</FONT>" in contents_text(results)
    findings = []
    try:
        if entered:
            sent_until(a, "SAVE_PRT=a0", lambda: in_contents("a0"), "a's first entry")
        if not os.path.exists(record):
            with open(record, "w") as f:
                f.write(results)
        with open(record, "rb") as holder:
            fcntl.flock(holder, fcntl.LOCK_EX)
            waiting = lambda: holds_open(a, record)
            if step == "STOP_R9":
                a.write("R9_307.mng", b"STOP_R9\r\n")
                a.wait_for(waiting, "a waiting for its record")
            else:
                sent_until(a, "SAVE_PRT=a1", waiting, "a waiting for its record")
            if not lock_free(results):
                findings.append("the folder's lock held while a waits for its record")
            sent_until(b, "SAVE_PRT=b1", lambda: in_contents("b1") or any(CANNOT_OPEN in line for line in b.log()),
                       "b's entry")
            told = [line for line in a.log() + b.log() if CANNOT_OPEN in line]
            if (in_contents("b1"), waiting(), told) != (True, True, []):
                findings.append(f"b's entry while a waits: made {in_contents('b1')}, a waiting {waiting()}, "
                                f"told {told}")
        if step != "STOP_R9":
            a.wait_for(lambda: in_contents("a1"), "a's entry once the record is let go")
            a.command("STOP_R9")
        b.command("STOP_R9")
        for run in (a, b):
            run.wait_for(lambda: OPEN_FIELD not in contents_text(results) + list_text(results), "the protocols filed")
            run.command("CLOSE")
        logs = {name: run.finish() for name, run in runs.items()}
    except AssertionError as error:
        return findings + [str(error)]
    finally:
        for run in runs.values():
            run.kill()
    for name, log in logs.items():
        if log[-1:] != ["Закрытие программы."]:
            findings.append(f"{name}'s log ends {log[-1:]}")
        findings += [f"{name} told {line}" for line in log if CANNOT_OPEN in line]
    anchors = [anchor for _, anchor in CONTENTS_ROW.findall(contents_text(results))]
    if len(anchors) != entered + 1 + (step != "STOP_R9") or len(set(anchors)) != len(anchors):
        findings.append(f"the contents rows' anchors {anchors}")
    return findings + protocol_faults(results)


CASES = [things_under_the_lock_file, file_system_without_locks, shared_folder_of_two_users, no_room_for_the_lock_file,
         record_held_by_another_start]

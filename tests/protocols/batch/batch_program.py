"""The program run as a controlling program runs it: a program folder of its own, a schedule in
windows-1251 and CRLF, commands written into the mailbox R9_307.mng one at a time, each once the previous
one was acknowledged, and the log R9_307.msg read back; and the check of a protocol folder it filed."""
import collections
import html.parser
import errno
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

ACK = b"NONE\r\n\x00"
# The names the program gives the files that stand only while a change is under way: the temporaries of
# writes (name.~r9-write~digits), old copies kept meanwhile (name.~r9-kept~digits) and journals
# (.r9-journal~digits). The program folder's records of where journals may stand are no such file.
# The file of a result folder on which each running program holds its entries open until they are filed.
OPEN_HOLDS_NAME = ".r9-open"
MARKED = re.compile(r"\.~r9-[a-z]+~|(^|/)\.r9-journal~")
STAMP = re.compile(r"^R9_307\.(mng|exe): [0-9.]+( [0-9:]+)? ")
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|SUMMARY: UndefinedBehavior")


def ended_badly(what, status, output):
    """What a program's end says went wrong in it: a status other than 0, a sanitizer report in its output."""
    faults = [f"{what} ended with status {status}"] if status != 0 else []
    text = (output or b"").decode(errors="replace")
    if SANITIZER.search(text):
        faults.append(f"{what} reported a fault:\n{text[-3000:]}")
    return faults


class Run:
    """The program started in `folder` under batch control, its schedule `schedule` (in `encoding`). `wrapper` is a
    command that starts it (a tracer, another user's identity)."""

    program = None  # the r9 program file, set by the script that runs the cases

    def __init__(self, folder, schedule, arguments=("/demo",), env=None, file_size_limit=None, wrapper=(),
                 encoding="cp1251"):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.write("plan.lst", ("\r\n".join(schedule) + "\r\n").encode(encoding))
        self.write("R9_307.mng", b"NONE\r\n")
        environment = dict(os.environ)
        environment.update({"R9_PROGRAM_DIR": folder, "QT_QPA_PLATFORM": "offscreen",
                            "XDG_RUNTIME_DIR": folder, "ASAN_OPTIONS": "detect_leaks=0",
                            "R9_NO_MODAL": "1"})
        environment.update(env or {})
        limit = None
        if file_size_limit is not None:
            limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
        self.process = subprocess.Popen([*wrapper, Run.program, *arguments, "plan.lst"], env=environment, cwd=folder,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=limit)
        self.output, self.killed = None, False

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        temporary = self.path(name + ".part")
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, self.path(name))

    def read(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except OSError:
            return b""

    def log(self):
        """The log's texts without their source prefix and time stamp."""
        return [STAMP.sub("", line).rstrip(" ") for line in self.read("R9_307.msg").decode("cp1251").split("\r\n")
                if line]

    def wait_for(self, condition, what, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return
            if self.process.poll() is not None and not condition():
                raise AssertionError(f"the program ended ({self.process.returncode}) before {what}; log: {self.log()}")
            time.sleep(0.05)
        raise AssertionError(f"no {what} within {seconds} s; log: {self.log()}")

    def command(self, text, then=None):
        self.write("R9_307.mng", (text + "\r\n").encode("cp1251"))
        self.wait_for(lambda: self.read("R9_307.mng") == ACK, f"acknowledgement of {text}")
        if then:
            self.wait_for(then, f"the effect of {text}")

    def kill(self):
        """Ends the program when a failed case left it running."""
        if self.process.poll() is None:
            self.process.kill()
            self.killed = True
        self.collect()

    def collect(self, seconds=None):
        """Waits for the program's end and keeps what it printed."""
        if self.output is None:
            self.output, _ = self.process.communicate(timeout=seconds)
        return self.output

    def faults(self):
        """What went wrong in a program that ended by itself; nothing for one that a failed case had killed."""
        return [] if self.killed else ended_badly(f"the program in {self.folder}", self.process.returncode,
                                                  self.collect())

    def finish(self, seconds=60):
        try:
            self.collect(seconds)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError(f"the program did not close itself; log: {self.log()}\n"
                                 f"{self.output.decode(errors='replace')}")
        faults = self.faults()
        if faults:
            raise AssertionError("\n".join(faults))
        return self.log()


class ProgramFolder:
    """A program folder and the result folder its schedule names, as batch_faults.drive takes them."""

    def __init__(self, folder, results):
        self.program, self.results = folder, results

    def configuration(self):
        return os.path.join(self.program, "Config", "line3.cfg")


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.anchors, self.repeated = [], set(), []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and value:
                self.links.append(value)
            if name == "name" and tag == "a":
                if value in self.anchors:
                    self.repeated.append(value)
                self.anchors.add(value)


JPEG_START, JPEG_END = b"\xff\xd8", b"\xff\xd9"


def protocol_faults(folder, comment=None):
    """What is amiss with the protocols of a folder: a page without its windows-1251 META line (an empty
    one too), a picture cut, a link to a file or an anchor that does not exist, an anchor that stands twice
    in a page (an entry written twice). With `comment`, the folder holds a filed protocol: the frameset, list
    and contents pages, a data and a settings page, and the comment filed."""
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    pages = [n for n in names if n.endswith(".html")]
    faults = []
    if comment is not None:
        faults += [f"{fixed} missing from {names}" for fixed in ("_Start_1.html", "cnt0_1.html", "cnt1_1.html")
                   if fixed not in pages]
        if not any(n.endswith("_data_1.html") for n in pages) or not any(n.endswith("_sett_1.html") for n in pages):
            faults.append(f"no data or settings page in {names}")
    parsed = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if name.lower().endswith(".jpg") and not (data.startswith(JPEG_START) and data.endswith(JPEG_END)):
            faults.append(f"picture {name} cut")
        if not name.endswith(".html"):
            continue
        try:
            text = data.decode("cp1251")
        except UnicodeDecodeError:
            text = ""
        if "charset=windows-1251" not in text:
            faults.append(f"{name} has no windows-1251 META line" + (" (empty)" if not data else ""))
        parser = Links()
        parser.feed(text)
        parsed[name] = (text, parser)
        faults += [f"{name}: anchor {anchor} stands twice" for anchor in parser.repeated]
    for name, (text, parser) in parsed.items():
        for link in parser.links:
            target, _, anchor = link.replace("\\", "/").partition("#")
            target = os.path.normpath(os.path.join(folder, target)) if target else os.path.join(folder, name)
            if not os.path.exists(target):
                faults.append(f"{name}: {link} leads to no file")
            elif anchor:
                linked = parsed.get(os.path.basename(target))
                if not linked or anchor not in linked[1].anchors:
                    faults.append(f"{name}: {link} leads to no anchor")
    if comment is not None and not any(comment in text for text, _ in parsed.values()):
        faults.append(f"the comment {comment!r} is not in the filed pages")
    return faults


# A protocol's comment field, open until the protocol is filed.
FIELD_WIDTH = 59
OPEN_FIELD = "<NOBR/NOBR>" + " " * (FIELD_WIDTH - len("<NOBR/NOBR>"))
# A protocol's header, its comment field last: in the list page's item, the contents page's heading and the
# heading of a scenario's summary on its data page; after the first entry's time and a scenario's name and
# pass, if any. An entry's title (which begins with "<NOBR>") is no header.
HEADER = re.compile(r"(?:<SMALL>|<H5 align=left><NOBR>|<NOBR>Итог</NOBR>: )(?:\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d )?"
                    r"(?:<NOBR>[^<]*</NOBR>  )?((?!<NOBR>).{%d})(?:</SMALL>|</NOBR></H5>|</FONT></H5>)" % FIELD_WIDTH)
# A protocol is named by its first entry's time: in its anchors, and in its data page's name.
ANCHOR = re.compile(r'<A NAME="(\d\d)\.(\d\d)\.(\d\d)_(\d\d):(\d\d):(\d\d)_')
DATA_PAGE = re.compile(r"^(\d{6} \d{6}) _data_\d+\.html$")
LIST_PAGE, CONTENTS_PAGE = "cnt0_1.html", "cnt1_1.html"
# An entry's row of the contents page: the data page it leads to (its protocol's own), its anchor and its title.
CONTENTS_ROW = re.compile(r'<tr align=center><td align=left><A href="\.\\([^"#]*)#([^"]*)"><STRONG><SMALL>(.*?)</SMALL>',
                          re.S)


def page_text(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read().decode("cp1251")


ANCHOR_NAME = re.compile(r'<A NAME="([^"]*)"')


def fields_by_anchor(results):
    """The comment fields of the list and contents pages, by the anchor of the protocol whose item or heading
    holds them (the anchor last before the field): {anchor: [(page, field without its blanks)]}."""
    fields = {}
    for page in (LIST_PAGE, CONTENTS_PAGE):
        text = page_text(results, page)
        for header in HEADER.finditer(text):
            anchors = ANCHOR_NAME.findall(text, 0, header.start())
            fields.setdefault(anchors[-1] if anchors else None, []).append((page, header.group(1).rstrip(" ")))
    return fields


def protocol_name(anchor):
    day, month, year, hours, minutes, seconds = anchor.groups()
    return f"{day}{month}{year} {hours}{minutes}{seconds}"


def comment_fields(folder):
    """Each protocol of the folder, by name, with its comment fields: [(page, field)]."""
    protocols = collections.defaultdict(list)
    for name in sorted(os.listdir(folder)):
        data_page = DATA_PAGE.match(name)
        if name not in (LIST_PAGE, CONTENTS_PAGE) and not data_page:
            continue
        with open(os.path.join(folder, name), "rb") as f:
            text = f.read().decode("cp1251", errors="replace")
        for header in HEADER.finditer(text):
            if data_page:
                protocol = data_page.group(1)
            else:
                anchors = list(ANCHOR.finditer(text, 0, header.start()))
                protocol = protocol_name(anchors[-1]) if anchors else "(no anchor)"
            protocols[protocol].append((name, header.group(1)))
    return protocols


def protocol_names(folders):
    """The names of the protocols that the folders' pages hold or begin."""
    names = set()
    for folder in folders:
        for name in os.listdir(folder):
            if DATA_PAGE.match(name):
                names.add(DATA_PAGE.match(name).group(1))
            if name in (LIST_PAGE, CONTENTS_PAGE):
                with open(os.path.join(folder, name), "rb") as f:
                    names.update(protocol_name(a) for a in ANCHOR.finditer(f.read().decode("cp1251", errors="replace")))
    return names


def comment_faults(folder, before, comment, next_comment=None):
    """The comment fields of every protocol of the folder filled, alike in all its pages: a protocol named in
    `before` (begun before a restart) under `comment` or none, never under the next run's comment; with
    `next_comment` (the folder the next run after the restart files into), a protocol begun after it under
    that one, and there is one."""
    faults = []
    protocols = comment_fields(folder)
    listed = {p for p, fields in protocols.items() if any(page == LIST_PAGE for page, _ in fields)}
    headed = {p for p, fields in protocols.items() if any(page == CONTENTS_PAGE for page, _ in fields)}
    faults += [f"protocol {p} in the list page, not in the contents page" for p in sorted(listed - headed)]
    faults += [f"protocol {p} in the contents page, not in the list page" for p in sorted(headed - listed)]
    for protocol, fields in sorted(protocols.items()):
        for page in (LIST_PAGE, CONTENTS_PAGE):
            times = sum(1 for name, _ in fields if name == page)
            if times > 1:
                faults.append(f"protocol {protocol} stands {times} times in {page}")
        unfilled = [page for page, field in fields if field == OPEN_FIELD]
        if unfilled:
            faults.append(f"protocol {protocol} left open: its comment field unfilled in {unfilled}")
        comments = {field.strip() for _, field in fields if field != OPEN_FIELD}
        if len(comments) > 1 or (comments and unfilled):
            faults.append(f"protocol {protocol} filed with different comments in its pages: "
                          f"{sorted(set((page, field.strip()) for page, field in fields))}")
        own = {next_comment} if next_comment and protocol not in before else {"", comment}
        if protocol in before and next_comment in comments:
            faults.append(f"protocol {protocol} of the killed run under the next run's comment {next_comment!r}")
        elif comments - own:
            faults.append(f"protocol {protocol} under the comment {sorted(comments - own)}, not its own {sorted(own)}")
    if next_comment and not any(p not in before for p in protocols):
        faults.append("the next run's protocol is not there")
    return faults


def check_protocol_folder(folder, comment):
    """A filed protocol: the frameset, list and contents pages, one data and one settings page, every page
    windows-1251 behind its META line, every link to a file and an anchor that exist, no anchor twice in a
    page, the comment filed."""
    faults = protocol_faults(folder, comment)
    if faults:
        raise AssertionError(faults[0])


def protocol_whole(folder, comment):
    """Whether the folder holds a protocol that check_protocol_folder takes."""
    try:
        check_protocol_folder(folder, comment)
        return True
    except (AssertionError, OSError, UnicodeDecodeError):
        return False


def folder_snapshot(folder, skip=()):
    """Every file, link and special file under the folder with what it holds (a link: where it points), the
    folders named in `skip` left out: what a run may not change beside the folder it was given."""
    skip = {os.path.abspath(path) for path in skip}
    found = {}
    if os.path.abspath(folder) in skip:
        return found
    for root, folders, files in os.walk(folder):
        folders[:] = [name for name in folders if os.path.abspath(os.path.join(root, name)) not in skip]
        for name in files + [name for name in folders if os.path.islink(os.path.join(root, name))]:
            path = os.path.join(root, name)
            if os.path.islink(path):
                found[path] = "link " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[path] = f.read()
            else:
                found[path] = "special"
    return found


def expect_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}:\n  got      {actual}\n  expected {expected}")


def line3_config(fixtures, averaging, link):
    """The configuration of the fixtures folder `fixtures` averaging over `averaging` s, asking for the link
    to the peer when `link`."""
    with open(os.path.join(fixtures, "batch", "line3.cfg"), "rb") as f:
        text = f.read().decode("cp1251")
    for key, value in (("Интервал усреднения, сек", averaging), ("Установить соединение", link)):
        if f"\r\n{key}=0\r\n" not in text:
            raise AssertionError(f"the fixture has no {key}=0")
        text = text.replace(f"\r\n{key}=0\r\n", f"\r\n{key}={value}\r\n")
    return text.encode("cp1251")


def write_scenario(folder, rows, repeat=(1, 0, 1)):
    """A scenario, its rows (name, peer's results wanted, configuration bytes) each with the local results in
    the protocol, run once or as a series (repeat kind, interval in s, count); the configurations go into
    Config/<name>.cfg."""
    os.makedirs(os.path.join(folder, "Config"), exist_ok=True)
    kind, interval, count = repeat
    lines = ["[Сценарий]", f"Тип автоповтора сценария={kind}", f"Интервал автоповтора, сек={interval}",
             f"Количество автоповторов={count}", f"Количество конфигураций={len(rows)}"]
    for number, (name, remote, config) in enumerate(rows, 1):
        with open(os.path.join(folder, "Config", name + ".cfg"), "wb") as f:
            f.write(config)
        lines += [f"Конфигурация №{number} Прт=1", f"Конфигурация №{number} уд.Прт={remote}",
                  f"Конфигурация №{number} Пауза=0", f"Конфигурация №{number} N строк=0",
                  f"Конфигурация №{number} Имя={name}.cfg"]
    scenario = os.path.join(folder, "a.scn")
    with open(scenario, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
    return scenario


NOT_READY = "Сохранение в протокол не произведено!Результаты не готовы."


def save_entry(run, comment, contents, tries=30):
    """SAVE_PRT with `comment`, sent again while the results are not ready yet (a busy machine measures
    slowly), until the entry reaches the contents page `contents` or the log tells what else came of it."""
    for _ in range(tries):
        before_log = len(run.log())
        before_page = os.path.getsize(contents) if os.path.exists(contents) else -1
        run.command("SAVE_PRT=" + comment)
        run.wait_for(lambda: len(run.log()) > before_log + 1 or
                     (os.path.getsize(contents) if os.path.exists(contents) else -1) != before_page,
                     "what came of SAVE_PRT")
        if run.log()[before_log + 1:] != [NOT_READY]:
            return
        time.sleep(1.0)
    raise AssertionError(f"the results were not ready {tries} times")


def sent_until(run, command, reached, what, tries=30):
    """The command sent, again while the results are not ready (a busy machine measures slowly), until `reached`
    holds; for a command whose effect is not a page's growth (a step that stops on its way, one that waits)."""
    for _ in range(tries):
        lines = len(run.log())
        run.write("R9_307.mng", (command + "\r\n").encode("cp1251"))
        run.wait_for(lambda: reached() or NOT_READY in run.log()[lines:], what, 120)
        if reached():
            return
        time.sleep(1.0)
    raise AssertionError(f"{what}: the results were not ready {tries} times")


def enter_and_file(run, comment, contents, started=False):
    """A running program's measurement (`started`: its START_R9 already taken), an entry with `comment`, STOP_R9's
    filing in place and the close; its log."""
    if not started:
        run.command("START_R9")
    time.sleep(1.0)  # a few blocks
    save_entry(run, comment, contents)
    run.command("STOP_R9")
    run.command("CLOSE")
    log = run.finish(120)
    expect_equal(log[-1:], ["Закрытие программы."], "the log's last line")
    return log


def entry_run(folder, results, comment, wrapper=(), kill=False):
    """A run of the configuration Config/line3.cfg of `folder` into the result folder `results`: START_R9,
    SAVE_PRT with `comment`, then STOP_R9 and CLOSE, or a kill once the entry is written; its log."""
    config = os.path.join(folder, "Config", "line3.cfg")
    run = Run(folder, ["TIME_PERIOD_MS=100", "CONFIG_NAME = " + config, "RESULT_PATH = " + results], wrapper=wrapper)
    try:
        run.wait_for(lambda: run.log()[:1] == ["Загружена конфигурация " + config], "the configuration's log line")
        run.command("START_R9")
        time.sleep(1.0)  # a few blocks
        contents = os.path.join(results, "cnt1_1.html")
        save_entry(run, comment, contents)
        if kill:
            # Killed once the entry is committed, its journal gone: a kill before that is a cut entry, which the
            # next start takes back (on a busy machine the pages stand whole a while before the commit).
            run.wait_for(lambda: protocol_whole(results, comment) and
                         not any(MARKED.search(name) for name in os.listdir(results)), "the entry committed")
            run.kill()
            return run.log()
        run.command("STOP_R9")
        run.command("CLOSE")
        return run.finish()
    finally:
        run.kill()


def leave_protocol_open(folder, scratch, comment, wrapper=()):
    """A protocol left open in the work folder Report/Temp1 of `folder`, as a window run cut off by a power
    cut leaves it: the pages of a run killed once its entry was written (into the empty folder `scratch`),
    put there. The work folder. What the kill left of the program's own there (a journal, which names the
    scratch folder's files, and the file its entries were held open on, which no work folder holds) is removed, not
    moved."""
    entry_run(folder, scratch, comment, wrapper, kill=True)
    work = os.path.join(folder, "Report", "Temp1")
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(scratch):
        if MARKED.search(name) or name == OPEN_HOLDS_NAME:
            os.remove(os.path.join(scratch, name))
        else:
            os.replace(os.path.join(scratch, name), os.path.join(work, name))
    return work


def fill_up(folder):
    """Fills the file system of `folder` to its last byte with a file of its own, which is returned."""
    filler = os.path.join(folder, "filler")
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 512)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    return filler


def run_cases(cases, only):
    """Runs each case (all, those named in `only`, or with `only` "--part=k/n" the k-th of n parts: every n-th
    case from the k-th on, so that the parts together run each case once) in a folder of its own under one
    temporary folder, prints a line for each and the closing count, and ends the script with its status."""
    part = re.fullmatch(r"--part=(\d+)/(\d+)", only[0]) if len(only) == 1 else None
    if part:
        k, n = int(part[1]), int(part[2])
        if not 1 <= k <= n:
            raise SystemExit(f"no part {k} of {n}")
        chosen = cases[k - 1::n]
    else:
        unknown = sorted(set(only) - {case.__name__ for case in cases})
        if unknown:
            raise SystemExit(f"no such case: {', '.join(unknown)}")
        chosen = [case for case in cases if not only or case.__name__ in only]
    failed = 0
    with tempfile.TemporaryDirectory() as root:
        for case in chosen:
            started = time.monotonic()
            try:
                case(os.path.join(root, case.__name__))
                print(f"ok   {case.__name__} ({time.monotonic() - started:.1f} s)")
            except AssertionError as error:
                failed += 1
                # A fault found while ending the case's programs must not hide what the case found before it.
                before = f"\n  after: {error.__context__}" if isinstance(error.__context__, AssertionError) else ""
                print(f"FAIL {case.__name__}: {error}{before}")
    print(f"{len(chosen) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)

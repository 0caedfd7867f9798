"""Runs clang-query matchers over the files a build compiles (its compile_commands.json), for the checks of this
folder that read the program's syntax tree: each file is read with the options the build compiles it with, and a
file found clean is remembered, so that a later run reads again only what changed.

A matcher reports a hit by the name it binds (`.bind("<tag>")`, printed by `set output diag` as
`note: "<tag>" binds here`); a check names its query file and reads the hits by tag."""

import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import tempfile

HIT = re.compile(r'^(.+?):(\d+):(\d+): note: "(\w+)" binds here$', re.M)
# g++'s own options, which clang does not take, and the output options of a compile.
DROPPED = {"-fpch-preprocess", "-Winvalid-pch", "-Wno-subobject-linkage"}
WITH_VALUE = {"-o", "-c", "-MF", "-MT", "-MQ"}


def command_words(command):
    """The words of one build command, a precompiled header's use written as a plain forced include of its
    header's text: clang's build names the compiled header and its text through -Xclang."""
    words = shlex.split(command)
    out = []
    i = 0
    while i < len(words):
        if words[i:i + 2] == ["-Xclang", "-include-pch"]:
            i += 4
            continue
        if words[i:i + 3] == ["-Xclang", "-include", "-Xclang"]:
            out += ["-include", words[i + 3]]
            i += 4
            continue
        out.append(words[i])
        i += 1
    return out


def clang_arguments(command, headers=None):
    """The compile options of one build command, for clang-query and clang. With `headers`, a precompiled
    header is read from the copy of its text that it gives (clang would take the compiled one beside the
    header for it); without, the compiled header is loaded as the build does, which spares reading the Qt
    headers in it anew: most of a small file's time."""
    words = (command_words(command) if headers else shlex.split(command))[1:]
    out = []
    i = 0
    while i < len(words):
        word = words[i]
        if word in WITH_VALUE:
            i += 2
            continue
        if word == "-include" and headers:
            header = pathlib.Path(words[i + 1])
            out += ["-include", headers(header)]
            i += 2
            continue
        if word not in DROPPED and not word.startswith(("-MD", "-MMD")):
            out.append(word)
        i += 1
    return out


def compile_entries(build, source_folder):
    """The build's compile commands, without Qt's generated code and the precompiled headers (they hold no code of
    ours) and the benchmarks (no test)."""
    entries = json.loads((build / "compile_commands.json").read_text())
    return [e for e in entries if "_autogen/" not in e["file"] and "c++-header" not in e["command"]
            and top_folder(pathlib.Path(e["file"]), build, source_folder) != "bench"]


def included_headers(build):
    """The headers each compiled object included when the build last compiled it, by object path; none
    where the build keeps no such log."""
    run = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True, text=True)
    log = run.stdout if run.returncode == 0 else ""
    objects = {}
    for block in re.split(r"\n(?=\S)", log):
        lines = block.splitlines()
        if lines and ": #deps" in lines[0]:
            objects[lines[0].split(": #deps")[0]] = {line.strip() for line in lines[1:] if line.strip()}
    return objects


def top_folder(path, build, source_folder):
    """The folder of the build or the source tree that a compiled file is in."""
    for root in (build.resolve(), source_folder):
        if path.is_relative_to(root):
            return path.relative_to(root).parts[0]
    return None


def object_of(command):
    words = shlex.split(command)
    return words[words.index("-o") + 1] if "-o" in words else None


def hits(query, source, arguments):
    """The (tag, file, line, column) of each hit of the matchers of `query` in one compiled file, and what clang
    said if it could not read the file, whose hits would then go unseen."""
    run = subprocess.run(["clang-query", "-f", str(query), str(source), "--", *arguments, "-Wno-everything"],
                         capture_output=True, text=True)
    unread = run.returncode != 0 or "error:" in run.stdout or "error:" in run.stderr
    found = {(m[3], m[0], int(m[1]), int(m[2])) for m in HIT.findall(run.stdout)}
    return found, run.stderr if unread else None


def cache_key(query, source, arguments, folders):
    """A key of what one compiled file's check reads: the matchers and the file as the preprocessor gives
    it, every header in it, without line marks (they name the temporary copies) and with the source and
    build folders unnamed (__FILE__ names them), so that a clone elsewhere finds it; None where it cannot be
    preprocessed."""
    run = subprocess.run(["clang++", "-E", "-P", source, *arguments, "-Wno-everything"], capture_output=True)
    if run.returncode != 0:
        return None
    text = run.stdout
    for name, folder in folders.items():
        text = text.replace(str(folder).encode(), name.encode())
    digest = hashlib.sha256(query.read_bytes())
    digest.update(text)
    return digest.hexdigest()


def stat_key(query, entry, headers):
    """A key of one compiled file's check by what the build folder knows without reading a file: its compile
    command, the matchers, and the time and size of the file, of every header its object included when last
    compiled and of its forced includes, as ninja judges a build; None where the build keeps no such log. A
    file whose key is unchanged reads as it did."""
    if headers is None:
        return None
    words = command_words(entry["command"])
    forced = [words[i + 1] for i, word in enumerate(words[:-1]) if word == "-include"]
    digest = hashlib.sha256(query.read_bytes())
    digest.update(entry["command"].encode())
    for path in [entry["file"], *forced, *sorted(headers)]:
        try:
            status = pathlib.Path(entry["directory"], path).stat()
        except OSError:
            return None
        digest.update(f"\0{path}\0{status.st_mtime_ns}\0{status.st_size}".encode())
    return digest.hexdigest()


class HeaderCopies:
    """Copies of the precompiled headers' texts, which clang reads in place of the compiled headers beside them."""

    def __init__(self):
        self._folder = tempfile.TemporaryDirectory()
        self._copied = {}

    def __call__(self, header):
        if header not in self._copied:
            copy = pathlib.Path(self._folder.name) / f"{len(self._copied)}_{header.name}"
            shutil.copyfile(header, copy)
            self._copied[header] = str(copy)
        return self._copied[header]


def hits_in_entry(query, source, command, copies):
    """hits() of `source` read with the options of the build command `command`: with the compiled headers it
    loads, and with their texts where they cannot be loaded (a clang-query of another version)."""
    found, unread = hits(query, source, clang_arguments(command))
    if unread:
        found, unread = hits(query, source, clang_arguments(command, copies))
    return found, unread


class QueryPass:
    """One check's pass of the matchers of `query` over compiled files. A file found clean is remembered by its
    preprocessed text beside the compiler cache (`name` tells the checks' memories apart), so that a clone or a
    later run reads again only what changed, and by its stat key in the build folder."""

    def __init__(self, query, name, source_folder, build):
        self.query, self.source_folder, self.build = query, source_folder, build
        self.clean = pathlib.Path(os.environ.get("XDG_CACHE_HOME", pathlib.Path.home() / ".cache"), name)
        self.clean.mkdir(parents=True, exist_ok=True)
        # The stat keys name this build folder's files: they are kept in it.
        self.stamps = build / "tests" / "clang" / f"{name}-clean"
        self.stamps.mkdir(parents=True, exist_ok=True)
        # The build folder first: it lies inside the source folder.
        self.folders = {"<build>": build.resolve(), "<source>": source_folder}
        self.copies = HeaderCopies()

    def check(self, entry, headers):
        """(hits, what clang said where it could not read the file, whether it was found clean before)."""
        stamp = stat_key(self.query, entry, headers)
        if stamp and (self.stamps / stamp).exists():
            return set(), None, True
        key = cache_key(self.query, entry["file"], clang_arguments(entry["command"], self.copies), self.folders)
        if key and (self.clean / key).exists():
            if stamp:
                (self.stamps / stamp).touch()
            return set(), None, True
        found, unread = hits_in_entry(self.query, entry["file"], entry["command"], self.copies)
        if key and not found and not unread:
            (self.clean / key).touch()
            if stamp:
                (self.stamps / stamp).touch()
        return found, unread, False

    def run(self, entries, jobs):
        """The hits in every entry, the files that could not be read with what clang said, and how many were found
        clean before. Each clang-query holds a file's whole tree: `jobs` at a time."""
        objects = included_headers(self.build)
        found, unread, remembered = set(), [], 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            runs = [(e["file"], pool.submit(self.check, e, objects.get(object_of(e["command"])))) for e in entries]
            for source, run in runs:
                hits_, said, known = run.result()
                found |= hits_
                remembered += known
                if said:
                    unread.append((source, said))
        return found, unread, remembered


def check_arguments(arguments):
    """A check's command line, `[--pass] <source folder> <build folder> [jobs]`: whether it only makes the pass (it
    reports what it finds but fails only when it cannot run), the folders, and the jobs asked for, else the build's
    parallel level, else the cores this process may run on (taskset), not the machine's: each clang-query holds a
    file's whole tree, and more of them than cores only crowd the memory."""
    only_pass = arguments[:1] == ["--pass"]
    arguments = arguments[1:] if only_pass else arguments
    jobs = int(arguments[2] if len(arguments) > 2 else os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL")
               or len(os.sched_getaffinity(0)))
    return only_pass, pathlib.Path(arguments[0]).resolve(), pathlib.Path(arguments[1]), jobs


def shown(path, source_folder):
    """A hit's file, relative to the source folder where it lies in it."""
    resolved = pathlib.Path(path).resolve()
    return resolved.relative_to(source_folder) if resolved.is_relative_to(source_folder) else resolved


def planted_faults(query, plants, markers, arguments, headers=()):
    """The faults of the matchers of `query` tried on `plants`: each line ending in "// <marker>" must be hit with
    the tag `markers` gives that marker, and no other line with any of those tags; and the file must be read. The
    `headers` that `plants` includes are planted alike (a form that only a header shows)."""
    found, unread = hits(query, plants, arguments)
    if unread:
        return [f"clang-query could not read {plants.name}:\n{unread}"]
    faults = []
    for planted_file in (plants, *headers):
        lines = planted_file.read_text(encoding="utf-8").splitlines()
        planted = {(number, tag) for number, text in enumerate(lines, 1) for marker, tag in markers.items()
                   if text.rstrip().endswith(f"// {marker}")}
        reported = {(line, tag) for tag, path, line, _ in found
                    if tag in markers.values() and pathlib.Path(path).resolve() == planted_file.resolve()}
        faults += [f"missed {planted_file.name}:{n}: {lines[n - 1].strip()}" for n, _ in sorted(planted - reported)]
        faults += [f"flagged {planted_file.name}:{n} ({tag}): {lines[n - 1].strip()}"
                   for n, tag in sorted(reported - planted)]
    return faults

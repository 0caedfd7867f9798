#!/usr/bin/env python3
"""Fails on a reference bound to a field of a packed record anywhere in the program and its tests.

A field of a packed record may sit at any address. g++ binds a const reference to such a field to a copy
(EXPECT_EQ(s.Field, 1) passes), clang binds it to the field itself, and its sanitizer stops the program
there, if that line runs at all and the field happens to be misaligned. This check sees every binding at
compile time: it runs the matchers of packed-bindings.query with clang-query over every file that the
build compiles (its compile_commands.json) and that includes a header declaring a packed record (as the
build's dependency log tells; a file the log does not know is checked), first over
PackedBindingPlants.cpp, of which exactly the lines marked "binds" must be reported.

The pass over every file is as long as a build: scripts/test makes it before ctest (--pass: it reports what
it finds but fails only when it cannot run), and the test r9_packed_bindings then reads again only the files
that changed since, or bind.

Usage: check-packed-bindings.py [--pass] <source folder> <build folder> [jobs]
"""

import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
QUERY = HERE / "packed-bindings.query"
HIT = re.compile(r'^(.+?):(\d+):(\d+): note: "packed" binds here$', re.M)
# g++'s own options, which clang does not take, and the output options of a compile.
DROPPED = {"-fpch-preprocess", "-Winvalid-pch", "-Wno-subobject-linkage"}
WITH_VALUE = {"-o", "-c", "-MF", "-MT", "-MQ"}
PACKED = re.compile(r"\[\[gnu::packed\]\]|__attribute__\s*\(\(\s*packed|#\s*pragma\s+pack\b")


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


def packed_headers(source_folder):
    """The headers of the program that declare a packed record."""
    folders = [f for f in source_folder.iterdir() if f.is_dir() and f.name not in ("build", ".git")]
    return {str(path) for folder in folders for path in folder.rglob("*.h")
            if PACKED.search(path.read_text(errors="replace"))}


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


def bindings(source, arguments):
    """The (file, line, column) of each binding clang-query finds in one compiled file, and what clang said
    if it could not read the file, whose bindings would then go unseen."""
    run = subprocess.run(["clang-query", "-f", str(QUERY), source, "--", *arguments, "-Wno-everything"],
                         capture_output=True, text=True)
    unread = run.returncode != 0 or "error:" in run.stdout or "error:" in run.stderr
    found = {(match[0], int(match[1]), int(match[2])) for match in HIT.findall(run.stdout)}
    return found, run.stderr if unread else None


def cache_key(source, arguments, folders):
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
    digest = hashlib.sha256(QUERY.read_bytes())
    digest.update(text)
    return digest.hexdigest()


def stat_key(entry, headers):
    """A key of one compiled file's check by what the build folder knows without reading a file: its compile
    command, the matchers, and the time and size of the file, of every header its object included when last
    compiled and of its forced includes, as ninja judges a build; None where the build keeps no such log. A
    file whose key is unchanged reads as it did."""
    if headers is None:
        return None
    words = command_words(entry["command"])
    forced = [words[i + 1] for i, word in enumerate(words[:-1]) if word == "-include"]
    digest = hashlib.sha256(QUERY.read_bytes())
    digest.update(entry["command"].encode())
    for path in [entry["file"], *forced, *sorted(headers)]:
        try:
            status = pathlib.Path(entry["directory"], path).stat()
        except OSError:
            return None
        digest.update(f"\0{path}\0{status.st_mtime_ns}\0{status.st_size}".encode())
    return digest.hexdigest()


def check(source, arguments, compiled, clean, folders, stamp, stamps):
    """bindings() of one file, skipped where the same text was found clean before (known by its stat key
    `stamp` in `stamps`, else by its preprocessed text in `clean`); a clean result is remembered in both.
    `arguments` read the precompiled headers' text, `compiled` load them: the file is checked with the
    compiled ones, and read with the text where they cannot be loaded (a clang-query of another version)."""
    if stamp and (stamps / stamp).exists():
        return set(), None, True
    key = cache_key(source, arguments, folders)
    if key and (clean / key).exists():
        if stamp:
            (stamps / stamp).touch()
        return set(), None, True
    hits, unread = bindings(source, compiled)
    if unread:
        hits, unread = bindings(source, arguments)
    if key and not hits and not unread:
        (clean / key).touch()
        if stamp:
            (stamps / stamp).touch()
    return hits, unread, False


def check_plants(source_folder):
    """Stops the check unless the matchers report exactly the planted bindings: each form they are meant
    to catch, and none of the reads by value beside them."""
    plants = HERE / "PackedBindingPlants.cpp"
    found, unread = bindings(str(plants), ["-std=c++20", f"-I{source_folder}"])
    if unread:
        raise SystemExit(f"clang-query could not read {plants.name}:\n{unread}")
    lines = plants.read_text(encoding="utf-8").splitlines()
    planted = {number for number, text in enumerate(lines, 1) if text.rstrip().endswith("// binds")}
    reported = {line for path, line, _ in found if pathlib.Path(path).resolve() == plants}
    if reported != planted:
        missed = "".join(f"\n  missed {plants.name}:{n}: {lines[n - 1].strip()}" for n in sorted(planted - reported))
        extra = "".join(f"\n  flagged {plants.name}:{n}: {lines[n - 1].strip()}" for n in sorted(reported - planted))
        raise SystemExit(f"the matchers do not report exactly the planted bindings:{missed}{extra}")


def main():
    arguments = sys.argv[1:]
    only_pass = arguments[:1] == ["--pass"]
    arguments = arguments[1:] if only_pass else arguments
    source_folder = pathlib.Path(arguments[0]).resolve()
    build = pathlib.Path(arguments[1])
    # The cores this process may run on (taskset), not the machine's: each clang-query holds a file's whole
    # tree, and more of them than cores only crowd the memory.
    jobs = int(arguments[2] if len(arguments) > 2 else os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL")
               or len(os.sched_getaffinity(0)))
    entries = json.loads((build / "compile_commands.json").read_text())
    # Qt's generated code and the precompiled headers hold no field of ours; the benchmarks are no test.
    entries = [e for e in entries if "_autogen/" not in e["file"] and "c++-header" not in e["command"]
               and top_folder(pathlib.Path(e["file"]), build, source_folder) != "bench"]
    headers = packed_headers(source_folder)
    objects = included_headers(build)
    entries = [e for e in entries if object_of(e["command"]) not in objects
               or headers & {str(pathlib.Path(e["directory"], h).resolve()) for h in objects[object_of(e["command"])]}]
    copies = tempfile.TemporaryDirectory()
    copied = {}

    def header_copy(header):
        if header not in copied:
            copy = pathlib.Path(copies.name) / f"{len(copied)}_{header.name}"
            shutil.copyfile(header, copy)
            copied[header] = str(copy)
        return copied[header]

    if not only_pass:
        check_plants(source_folder)

    # A file found clean is remembered by its preprocessed text, beside the compiler cache, so that a clone
    # or a later run reads again only what changed.
    clean = pathlib.Path(os.environ.get("XDG_CACHE_HOME", pathlib.Path.home() / ".cache"), "r9-packed-bindings")
    clean.mkdir(parents=True, exist_ok=True)
    # The build folder first: it lies inside the source folder.
    folders = {"<build>": build.resolve(), "<source>": source_folder}
    # The stat keys name this build folder's files: they are kept in it.
    stamps = build / "tests" / "clang" / "packed-bindings-clean"
    stamps.mkdir(parents=True, exist_ok=True)
    found = set()
    failed = False
    remembered = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        runs = [(e["file"], pool.submit(check, e["file"], clang_arguments(e["command"], header_copy),
                                        clang_arguments(e["command"]), clean, folders,
                                        stat_key(e, objects.get(object_of(e["command"]))), stamps))
                for e in entries]
        for source, run in runs:
            hits, unread, known = run.result()
            remembered += known
            # The canary of the sanitizer's guard binds a field on purpose.
            found |= {hit for hit in hits if pathlib.Path(hit[0]).resolve() != HERE / "PackedBindingCanary.cpp"}
            if unread:
                print(f"{source}: clang-query could not read it:\n{unread}")
                failed = True
    for path, line, column in sorted(found):
        text = pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines()[line - 1].strip()
        shown = pathlib.Path(path).resolve()
        if shown.is_relative_to(source_folder):
            shown = shown.relative_to(source_folder)
        print(f"{shown}:{line}:{column}: packed field bound to a reference (copy it; tests: ValueOf): {text}")
    print(f"{len(entries)} files checked ({remembered} of them found clean before), {len(found)} bindings")
    return 0 if only_pass else 1 if found or failed else 0


if __name__ == "__main__":
    sys.exit(main())

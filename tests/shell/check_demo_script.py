#!/usr/bin/env python3
"""Runs scripts/demo as a newcomer would, in a copy of the scripts whose package tools, build and program
are stand-ins that note how they were called:
- without a display it installs only what the program needs (none of the tests' tool-chain, no locale),
  builds the program, says in one line how to show the demo and ends without starting the program;
- with a display it starts the built program in demo mode with the arguments it was given;
- scripts/install-deps without an argument, as scripts/test and CI run it, still installs everything."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1])
PROGRAM_ONLY = ["cmake", "clang", "qt6-base-dev", "qt6-serialport-dev", "libqcustomplot-dev", "libftdi1-dev",
                "libsmbclient-dev", "qt6-qpa-plugins"]
TESTS_ONLY = ["libreoffice-draw", "lld", "libclang-rt-14-dev", "python3-numpy", "python3-scipy", "libgtest-dev",
              "libgmock-dev", "locales", "fonts-liberation"]

STUBS = {
    # Nothing is installed yet.
    "dpkg-query": "exit 1",
    "apt-get": 'echo "apt-get $*" >> "$R9_CALLS"',
    "sudo": '"$@"',
    # The tests' locale is there already, and what would generate it never touches the machine's files.
    "locale": 'echo "locale $*" >> "$R9_CALLS"; echo ru_RU.utf8',
    "locale-gen": 'echo "locale-gen $*" >> "$R9_CALLS"',
    "sed": 'echo "sed $*" >> "$R9_CALLS"',
    "tee": 'echo "tee $*" >> "$R9_CALLS"',
}


def make_tree(folder):
    scripts = folder / "scripts"
    scripts.mkdir()
    for name in ("demo", "install-deps"):
        shutil.copy2(source / "scripts" / name, scripts / name)
    (scripts / "build").write_text('#!/bin/sh\necho "build $*" >> "$R9_CALLS"\nmkdir -p build\n'
                                   'printf \'#!/bin/sh\\necho "r9 $*" >> "$R9_CALLS"\\n\' > build/r9\n'
                                   'chmod +x build/r9\n')
    (scripts / "build").chmod(0o755)
    bin_folder = folder / "bin"
    bin_folder.mkdir()
    for name, body in STUBS.items():
        (bin_folder / name).write_text("#!/bin/sh\n" + body + "\n")
        (bin_folder / name).chmod(0o755)
    return bin_folder


def run(folder, command, display):
    bin_folder = make_tree(folder)
    calls = folder / "calls"
    calls.write_text("")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(PATH=f"{bin_folder}:{env.get('PATH', '/usr/bin:/bin')}", R9_CALLS=str(calls))
    env.update(display)
    result = subprocess.run(command, cwd=folder, env=env, capture_output=True, timeout=120)
    return result, calls.read_text().splitlines()


def installed(calls):
    return [word for line in calls if line.startswith("apt-get install") for word in line.split()[2:]
            if not word.startswith("-")]


failures = []


def expect(condition, text):
    if not condition:
        failures.append(text)


for case, display in (("no display", {}), ("empty display", {"DISPLAY": "", "WAYLAND_DISPLAY": ""})):
    with tempfile.TemporaryDirectory() as temp:
        result, calls = run(pathlib.Path(temp), ["scripts/demo", "--extra"], display)
    err = [line for line in result.stderr.decode("utf-8", "replace").splitlines() if line.strip()]
    packages = installed(calls)
    expect(result.returncode == 1, f"{case}: status {result.returncode}, expected 1")
    expect(len(err) == 1, f"{case}: expected one line on stderr, got {err}")
    expect(any("no display" in line and "xvfb-run -a build/r9 /demo" in line for line in err),
           f"{case}: the line does not say that there is no display and how to run the demo: {err}")
    expect("build release" in calls, f"{case}: the program was not built: {calls}")
    expect(not any(line.startswith("r9") for line in calls), f"{case}: the program was started: {calls}")
    expect(all(p in packages for p in PROGRAM_ONLY), f"{case}: the program's packages are not all asked for: {packages}")
    expect(not any(p in packages for p in TESTS_ONLY), f"{case}: the tests' packages are installed: {packages}")
    expect(not any(line.startswith(("locale", "locale-gen")) for line in calls), f"{case}: the locale was looked at")

with tempfile.TemporaryDirectory() as temp:
    result, calls = run(pathlib.Path(temp), ["scripts/demo", "--extra"], {"DISPLAY": ":7"})
expect(result.returncode == 0 and "r9 /demo --extra" in calls,
       f"with a display: status {result.returncode}, calls {calls}")

with tempfile.TemporaryDirectory() as temp:
    result, calls = run(pathlib.Path(temp), ["scripts/install-deps"], {})
packages = installed(calls)
expect(result.returncode == 0, f"install-deps: status {result.returncode}: {result.stderr.decode()}")
expect(all(p in packages for p in PROGRAM_ONLY + TESTS_ONLY), f"install-deps does not install everything: {packages}")
expect("locale -a" in calls, f"install-deps does not look for the tests' locale: {calls}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")

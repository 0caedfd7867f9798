#!/usr/bin/env python3
"""Whether the table of settings layers proves itself: each rule of the settings' owner is taken out of the program,
one at a time, in a scratch build, and rows of the table must fail there. Run by hand, not in CI.

Each rule is a small patch beside this script (prove_layers/<rule>.diff) that takes just that rule out of the code as
this branch has it. For each: a scratch git worktree of the repository's HEAD gets the patch, the table's test program
is built as the test command builds it (debug, sanitizers), and the whole table runs against it. The report gives per
rule the rows run, the rows failed and their names; a rule whose rows all pass is one the table lets through, and a
program that ends before the table's closing line is told with the last row it began.
With --as-is the unpatched program runs the table first: its rows must all pass.

usage: prove_layers.py [--rules rule,...] [--jobs N] [--build-jobs N] [--as-is] [--keep]"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from scratch_tree import run, scratch_tree  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PATCHES = os.path.join(HERE, "prove_layers")
TARGET = "r9_shell_layers_tests"
TABLE = r"^SettingsLayersTest\.TheUsersSettingsAreInForceAndSavedHoweverALayerEnds$"
RULES = [
    ("playback-with-settings-refuses-tables", "a playback with its settings refuses a write of the parameter tables"),
    ("recording-tables-refused-after-switch", "the recording's tables laid after \"settings from the file\" is "
     "switched off refuse a write"),
    ("peer-pairing-broken-first", "under a peer a write asks first to break the pairing"),
    ("held-options-not-written", "the options dialog writes no option a scenario's run holds"),
    ("link-leaves-window-option", "a link set up from here leaves the automatic window change as the user set it"),
    ("chosen-weighting-kept", "a weighting file chosen and not applied survives a refresh of the meter page"),
    ("save-writes-users-masters-stopped", "a save during a layer writes the user's settings with both masters "
     "stopped"),
    ("paired-control-edit-waits-for-link", "a control edit made while paired is marked for the link, not stored into "
     "the peer's settings"),
    ("link-from-here-keeps-typed", "a link led from here while paired takes what was typed over the peer's values"),
    ("paired-page-edit-asks-first", "a master page's or the selective page's edit made while paired asks first to "
     "break the pairing"),
    ("window-fill-keeps-master-sin-level", "the settings window's fill keeps the frequency master's SIN level"),
    ("layer-runs-end-with-layer", "a run a layer started (a master the peer started here) ends with the layer"),
    ("save-sets-layer-loans-aside", "a save during a layer reads no loan of the layer's runs on the user's rows"),
    ("row-view-through-owner", "a graph's Y scale set during a layer goes into the user's rows through the owner"),
    ("control-band-one-grid", "the control band's edits snap to the grid the rest of the program keeps it on"),
    ("line-colour-through-owner", "a time diagram line's colour set during a layer goes into the user's rows through "
     "the owner"),
    ("protocol-switch-users-under-recording", "a row's protocol switch is the user's under a recording, which leaves "
     "it in force"),
    ("protocol-switch-into-users-rows", "a row's protocol switch set during a layer goes into the user's rows through "
     "the owner"),
    ("pairing-end-gives-users-protocol-switches", "a pairing's end puts the user's protocol switches back in place of "
     "the peer's"),
    ("view-switches-stay-in-force", "the time diagram and text window switches in force, which no layer lays, stay "
     "at a layer's end"),
    # The oscillogram's edits of the masks in force.
    ("scope-bar-by-tables-rule", "the oscillogram's bar scales and shifts the masks in force by the owner's rule for "
     "the tables: locked under a recording, asked under a peer"),
]
SUMMARY = re.compile(r"settings layer rows run: (\d+), rows failed: (\d+)")
ROW_BEGUN = re.compile(r"settings layer row begins: (.*)$")
# A failure's trace names its row: "<file>:<line>: <index>: <layer> × <action> × <end>...".
ROW_FAILED = re.compile(r"^\S+:\d+: (\d+: .+ × .+)$")
CONFIGURE = ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug", "-DR9_SANITIZE=ON", "-DR9_BUILD_TESTS=ON",
             "-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_C_COMPILER=clang"]


def table_of(tree, jobs, log):
    """The table run against the tree's program: (rows run, rows failed, names of the failed rows, last row begun),
    rows run None when the program ended before the table's closing line."""
    folder = os.path.join(tree, "build", "test")
    with open(log, "w") as out:
        if not os.path.exists(os.path.join(folder, "build.ninja")):
            run(["cmake", "-S", tree, "-B", folder] + CONFIGURE, tree, stdout=out, stderr=subprocess.STDOUT)
        run(["cmake", "--build", folder, "--parallel", str(jobs), "--target", TARGET], tree, stdout=out,
            stderr=subprocess.STDOUT)
        out.flush()
        subprocess.run(["ctest", "-R", TABLE, "-V", "--timeout", "5400"], cwd=folder, stdout=out,
                       stderr=subprocess.STDOUT)
    ran = failed = None
    names, begun = [], ""
    with open(log, errors="replace") as f:
        for line in f:
            line = re.sub(r"^\d+: ", "", line.rstrip("\n"))
            if found := SUMMARY.search(line):
                ran, failed = int(found.group(1)), int(found.group(2))
            elif found := ROW_BEGUN.search(line):
                begun = found.group(1)
            elif (found := ROW_FAILED.match(line)) and found.group(1) not in names:
                names.append(found.group(1))
    return ran, failed, names, begun


def prove(repository, logs, slot, rule, jobs, keep):
    """The table against the program without the rule (None: as it is)."""
    tree = os.path.join(repository, "build", f"prove-layers-{slot}")
    scratch_tree(repository, tree)
    if rule and subprocess.run(["git", "apply", os.path.join(PATCHES, rule + ".diff")], cwd=tree).returncode != 0:
        return rule, None, "the patch no longer applies"
    result = table_of(tree, jobs, os.path.join(logs, (rule or "as-is") + ".txt"))
    run(["git", "checkout", "--quiet", "--", "."], tree)
    if not keep:
        run(["git", "worktree", "remove", "--force", tree], repository)
    return rule, result, ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rules", help="only these rules, by name, comma-separated")
    parser.add_argument("--jobs", type=int, default=2, help="scratch builds and tables run at once")
    parser.add_argument("--build-jobs", type=int, default=3, help="each scratch build's parallel jobs")
    parser.add_argument("--as-is", action="store_true", help="run the table on the unpatched program too")
    parser.add_argument("--keep", action="store_true", help="keep the scratch worktrees and builds for a next run")
    arguments = parser.parse_args()
    repository = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=HERE, capture_output=True, text=True,
                                check=True).stdout.strip()
    wanted = set(arguments.rules.split(",")) if arguments.rules else None
    unknown = (wanted or set()) - {name for name, _ in RULES}
    if unknown:
        parser.error(f"no such rule: {sorted(unknown)}")
    what = dict(RULES)
    chosen = ([None] if arguments.as_is else []) + [name for name, _ in RULES if not wanted or name in wanted]
    logs = os.path.join(repository, "build", "prove-layers-logs")
    os.makedirs(logs, exist_ok=True)
    # Each rule its own worktree, so that rules run beside each other never share a build.
    slots = max(1, min(arguments.jobs, len(chosen)))
    proven = True
    lines = ["| rule taken out | rows run | rows failed | rows failed, by name |", "|---|---|---|---|"]
    with concurrent.futures.ThreadPoolExecutor(slots) as pool:
        futures = [pool.submit(prove, repository, logs, index, rule, arguments.build_jobs, arguments.keep)
                   for index, rule in enumerate(chosen)]
        for future in futures:
            rule, result, trouble = future.result()
            label = f"{rule}: {what[rule]}" if rule else "none (as it is)"
            if trouble:
                lines.append(f"| {label} | {trouble} | | |")
                proven = False
            elif result[0] is None:
                lines.append(f"| {label} | ended in row {result[3] or '(none begun)'} | | |")
                proven = proven and rule is not None
            else:
                ran, failed, names, _ = result
                proven = proven and (failed == 0 if rule is None else failed > 0)
                lines.append(f"| {label} | {ran} | {failed} | {'; '.join(names)} |")
            print(lines[-1], flush=True)
    print("\n".join(lines))
    print("the table proves itself" if proven else "the table does NOT prove itself: see the rows above")
    return 0 if proven else 1


if __name__ == "__main__":
    sys.exit(main())

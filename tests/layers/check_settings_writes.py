#!/usr/bin/env python3
"""Lists every write of what is in force outside its owner, and fails on one it does not know.

What is in force has one owner, storage/SettingsLayer: a playback with its recording's settings and a peer that
holds this analyser lay theirs over the user's, and every window, menu, command and peer message that writes
what a layer lays goes by the owner's rule for that part (the user's write outlives the layer, or it is refused
while a layer lies: the parameter window's lock, the question that breaks a pairing). The writes this check finds
in product code are those of
  - the settings record as a whole (*DeviceSettings = ...),
  - the parameter tables' settings: a row's settings replaced, a norm, a switch or a mask name set,
  - the masks in force or waiting to come into force (MaskArray, PendingMaskArray),
  - the weighting characteristic (SetWeightingCurve, ApplyWeightingTable, ApplyWeighting),
  - the options a layer lays (the automatic window change and the automatic protocol).
Each unit (a header with its source) that writes one stands in KNOWN below with the rule it goes by; a write in
any other unit fails, as does a unit listed that no longer writes. Single fields of the settings record are
written in too many places to list; the pages that write them call the owner (UserEditedSettings) and are
covered by the layer tables of the test programs.

The patterns are checked first against settings-write-plants.txt, whose lines marked "writes" must each be
found and no other line.

Usage: check_settings_writes.py <source folder>
"""

import pathlib
import re
import sys

from product_sources import line_of, planted_faults, product_sources

HERE = pathlib.Path(__file__).resolve().parent

# Each unit that writes what a layer lays, with the rule it goes by.
KNOWN = {
    "storage/SettingsLayer": "the owner: lays a part over the user's and puts the user's back",
    "storage/SettingsSnapshotApply": "a configuration or a recording's settings record put in force through the "
                                     "owner (PrepareLoadOverUsersSettings, LayOver, UserConfigurationLoaded)",
    "storage/SettingsSnapshot": "reads a settings record into a snapshot, nothing in force",
    "storage/ConfigParamKeys": "a configuration's tables and masks read, inside a load through the owner",
    "storage/ConfigWeighting": "a configuration's weighting read, inside a load through the owner",
    "storage/ConfigOptions": "a configuration's options read, inside a load through the owner",
    "storage/SettingsResets": "the program's start and a reset of everything, no layer lying (the owner ends it)",
    "state/DeviceSettings": "the record's defaults at the program's start",
    "engine/EngineBuffers": "the weighting's storage itself",
    "engine/masks/MaskArray": "the masks' storage freed at the program's end",
    "engine/catalogue/MaskNameList": "the mask names' storage itself",
    "engine/catalogue/ParamTableBuilder": "the tables built at the program's start",
    "settings/MeterSettings": "the meter page's weighting applied: refused while a recording lays the tables "
                              "(UserWriteOf), after the question that breaks a pairing",
    "settings/window/MeterPage": "the same, from the meter page",
    "settings/remote/RemoteParamRecords": "a peer's tables and masks: laid over the user's (LayOver) at the pairing",
    "settings/remote/RemoteRecords": "a peer's weighting and options: laid over the user's (LayOver) at the pairing",
    "views/Form_parammeter": "the parameter window: locked while a recording lays the tables (UserWriteOf), "
                             "asks to break a pairing first",
    "views/Form_parammeterMasks": "the parameter window's masks, under the same lock and question",
    "views/ParamGridCells": "the switch of a row, for the parameter window",
    "views/FgraphMaskCommands": "a graph window's chart menu: UserMayWrite (refused while a recording lays "
                                "the tables, asks to break a pairing)",
    "views/Setting": "the options dialog: UserEditedOptions; a box a scenario or a link holds is no edit",
}

FIELDS = r"(?:LowerNorm|UpperNorm|ApplyLower|ApplyUpper|Analyse|Protocol|Margin|LowerMaskName|UpperMaskName)"
WRITES = re.compile(
    r"\*\s*DeviceSettings\s*=(?!=)"  # the settings record replaced
    r"|\b(?:Pending)?MaskArray\s*\[[^\]]*\]\s*\[[^\]]*\]\s*(?:=(?!=)|\.\s*(?:reset|swap)\s*\()"  # a mask
    r"|\bstd\s*::\s*swap\s*\(\s*(?:Pending)?MaskArray\b"
    r"|\bStoreMaskName\s*\(|\b(?:Lower|Upper)MaskName\s*=(?!=)"  # a mask's name
    r"|\bSettings\s*\.\s*" + FIELDS + r"\s*=(?!=)"  # a norm or a switch
    r"|\?[^;()]*\bSettings\s*\.\s*" + FIELDS + r"\s*\)\s*=(?!=)"  # one of two, chosen
    r"|[\])]\s*\.\s*Settings\s*=(?!=)|\bApplyParamRows\s*\(|\bParamSwitch\s*\("  # a row's settings
    r"|\bSetWeightingCurve\s*\(|\bApplyWeightingTable\s*\(|\bApplyWeighting\s*\("  # the weighting
    r"|\b(?:AutoWindowChange|AutoProtocol)\s*=(?!=)"  # the options a layer lays
)


def writes_in(text):
    """The lines of `text` (C++ without its comments) that write what a layer lays."""
    return {line_of(text, match.start()) for match in WRITES.finditer(text)}


def check_plants():
    return planted_faults(HERE / "settings-write-plants.txt", "writes", writes_in, "writes nothing")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = check_plants()
    seen = {}
    for relative, text in product_sources(root):
        unit = relative.with_suffix("").as_posix()
        for line in sorted(writes_in(text)):
            if unit in KNOWN:
                seen.setdefault(unit, []).append(f"{relative.as_posix()}:{line}")
            else:
                faults.append(f"{relative.as_posix()}:{line}: writes what a layer lays around its owner: go through "
                              "storage/SettingsLayer's rule for the part, and list the unit in check_settings_writes.py "
                              "with the rule")
    for unit in sorted(set(KNOWN) - set(seen)):
        faults.append(f"{unit}: no longer writes what a layer lays; take it off KNOWN in check_settings_writes.py")
    if "-v" in sys.argv[2:]:
        for unit in sorted(seen):
            print(f"{unit} ({KNOWN[unit]}): {', '.join(seen[unit])}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

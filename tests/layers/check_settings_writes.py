#!/usr/bin/env python3
"""Lists every write of what is in force outside its owner, and fails on one it does not know.

Where a part is behind a door, the compiler is the check: every unit reads it through a const view, and only the
units DOORS lists with their rule may include its writing side; this check fails on any other include of it, on a
listed unit that no longer includes it, on a header that would hand it on, and on a cast that takes a view's const
away. The parameter tables' settings stand behind one too: a row's settings read as a const record (RowSettings), and
GraphParamSettings and EventNormPointers give const pointers; what the compiler cannot see of them is found here: a
row written as raw bytes (memcpy, memmove or memset over a row or its settings' address taken by std::addressof) and
a snapshot's rows applied over a table (ApplyParamRows). The parts not behind a door yet are found by pattern, as
below.

What is in force has one owner, storage/SettingsLayer: a playback with its recording's settings and a peer that
holds this analyser lay theirs over the user's, and every window, menu, command and peer message that writes
what a layer lays goes by the owner's rule for that part (the user's write outlives the layer, or it is refused
while a layer lies: the parameter window's lock, the question that breaks a pairing). The writes this check finds
in product code are those of
  - the settings record as a whole (*DeviceSettings = ...),
  - a mask's name stored in the mask-name list (StoreMaskName), a snapshot's rows applied over a table,
  - the weighting characteristic (SetWeightingCurve, ApplyWeightingTable, ApplyWeighting),
  - a single field of the settings record that is the user's setting: through DeviceSettings->, through a name
    bound to a record or a block of it (a reference, a pointer, a parameter, an accessor such as S() or
    BlockOf()), assigned, compounded or stepped (++, --), or a field set by a key table's offset (SetFieldAt);
    a bound record assigned whole counts as every field.
Each unit (a header with its source) that writes one stands in KNOWN below with the rule it goes by; a unit that
writes a user's field of the record stands in FIELD_WRITERS with its rule; a write in any other unit fails, as
does a unit listed that no longer writes. Which fields are the user's, and which are the run's state or derived
from the user's (free to write), settings-fields.txt tells, one line a field; the check reads the structures
from state/ and fails on a field that list lacks.

A run that lays on what is in force (RUN_UNITS: the selective run and its scan's tone, the masters, the SYNC run)
takes it as a loan of the owner (storage/RunLoan), whose give-back at the run's end knows only what was laid through
it: in those units a user's field is written only on the record LayForRun hands the lay, its parameter `laid`; a
write there through anything else fails.

The patterns are checked first against settings-write-plants.txt, whose lines marked "writes" must each be
found and no other line, and the runs' rule against run-lay-plants.txt, whose lines marked "around" alike.

Usage: check_settings_writes.py <source folder> [-v]  (-v lists every writer, the free ones too)
"""

import pathlib
import re
import sys

from product_sources import line_of, planted_faults, product_sources, without_comments

HERE = pathlib.Path(__file__).resolve().parent

# Each unit that writes what a layer lays, with the rule it goes by.
KNOWN = {
    "storage/SettingsLayer": "the owner: lays a part over the user's and puts the user's back",
    "storage/SettingsSnapshotApply": "a configuration or a recording's settings record put in force through the "
                                     "owner (PrepareLoadOverUsersSettings, LayOver, UserConfigurationLoaded)",
    "engine/catalogue/ParamSettingsWrite": "the tables' writing side itself: a row overwritten whole (WriteWholeRow)",
    "settings/MeterSettings": "the meter page's weighting applied: refused while a recording lays the tables "
                              "(UserWriteOf), after the question that breaks a pairing",
    "settings/window/MeterPage": "the same, from the meter page",
    "settings/remote/RemoteRecords": "a peer's weighting: laid over the user's (LayOver) at the pairing",
}

# The parts behind a door: the writing side's header with the names it declares, and the units that may include it
# with the rule each goes by. Every other unit reads the part through its const view and cannot write it: such a
# write does not build. (A unity build joins sources, so a name of the writing side in a unit not listed fails too.)
DOORS = {
    "state/ProgramSettingsWrite.h": {
        "names": ("WritableProgramSettings", "InitProgramSettings"),
        "units": {
            "state/ProgramSettings": "the options' storage itself",
            "storage/SettingsLayer": "the owner: the user's write (UserSetOptions) outlives a pairing's options, "
                                     "which it lays (LayPeerOptions) and takes back",
            "engine/catalogue/ParamCatalogue": "the start-up defaults, put in force before anything reads them",
        },
    },
    "engine/masks/MaskArrayWrite.h": {
        "names": ("MaskArray", "PendingMaskArray", "WritableSlotMask", "FreeAllMasks"),
        "units": {
            "engine/masks/MaskArray": "the masks' storage itself",
            "storage/SettingsLayer": "the owner: lays a layer's masks over the user's and puts the user's back",
            "storage/SettingsResets": "the masks waiting swapped into force, the windows' bindings reset first",
            "storage/SettingsSnapshotApply": "a configuration's or a recording's masks put in force through the "
                                             "owner (PrepareLoadOverUsersSettings, LayOver)",
            "storage/ConfigParamKeys": "a configuration's masks read to wait, inside a load through the owner",
            "settings/remote/RemoteParamRecords": "a peer's masks read to wait: laid over the user's (LayOver) at "
                                                  "the pairing",
            "views/Form_parammeter": "the parameter window's norm switch: locked while a recording lays the tables "
                                     "(UserWriteOf), asks to break a pairing first",
            "views/Form_parammeterMasks": "the parameter window's masks, under the same lock and question",
            "views/FgraphMaskCommands": "a graph window's chart menu, and its shift and scale of the bound mask: "
                                        "UserMayWrite (refused while a recording lays the tables, asks to break a "
                                        "pairing); the bound mask's look, which every binding gives it again",
            "views/FgraphMasks": "a graph window binds its slot: the mask's look and its switch from the row",
        },
    },
    "engine/catalogue/MaskNameListWrite.h": {
        "names": ("WritableMaskNameList", "StoreMaskName"),
        "units": {
            "engine/catalogue/MaskNameList": "the mask names' storage itself",
            "engine/catalogue/ParamCatalogue": "the names forgotten as the catalogue is built afresh at the start",
            "storage/SettingsResets": "a reset forgets the generator tables' mask files, no layer lying (the owner "
                                      "ends it)",
            "storage/SettingsSnapshotApply": "a configuration's or a recording's rows' names put in force through the "
                                             "owner (PrepareLoadOverUsersSettings, LayOver)",
            "storage/ConfigParamKeys": "a configuration's rows' names read, inside a load through the owner",
            "settings/remote/RemoteParamRecords": "a peer's rows' names: laid over the user's (LayOver) at the pairing",
            "views/Form_parammeterMasks": "the parameter window's masks: locked while a recording lays the tables "
                                          "(UserWriteOf), asks to break a pairing first",
            "views/FgraphMaskCommands": "a graph window's chart menu: UserMayWrite (refused while a recording lays "
                                        "the tables, asks to break a pairing)",
        },
    },
    "engine/WeightingCurveWrite.h": {
        "names": ("SetWeightingCurve",),
        "units": {
            "engine/EngineBuffers": "the weighting's storage itself, released with the analysis buffers",
            "storage/SettingsLayer": "the owner: lays a layer's weighting over the user's and puts the user's back",
            "storage/SettingsResets": "a reset of everything, no layer lying (the owner ends it)",
            "storage/SettingsSnapshotApply": "a configuration's or a recording's weighting put in force through the "
                                             "owner (PrepareLoadOverUsersSettings, LayOver)",
            "storage/ConfigWeighting": "a configuration's weighting read, inside a load through the owner",
            "settings/MeterSettings": "the meter page's weighting applied: refused while a recording lays the "
                                      "tables (UserWriteOf), after the question that breaks a pairing",
            "settings/remote/RemoteRecords": "a peer's weighting: laid over the user's (LayOver) at the pairing",
            "shell/Main": "the main window's start: no weighting before a configuration brings one",
        },
    },
}
# The parameter tables' settings: every unit reads a row's settings through its const view (RowSettings), and the
# curve rows' and the event counting's settings through const pointers (GraphParamSettings, EventNormPointers); a row
# cannot be assigned whole. A row's result is the run's own and stays writable everywhere.
DOORS["engine/catalogue/ParamSettingsWrite.h"] = {
    "names": ("RowSettingsWriter", "WritableRowSettings", "WriteWholeRow", "WritableGraphParamSettings",
              "PublishedGraphSettings",
              "WritableEventApply", "WritableEventNorm"),
    # The const view names its writing side as a friend, which no unit can use without the writing header.
    "declared_in": ("engine/catalogue/ParamDescriptor.h",),
    "units": {
        "storage/SettingsLayer": "the owner: lays a layer's tables over the user's and puts the user's back; the "
                                 "user's view of a row (UserSetsRowSwitch, UserSetsRowYScale, UserSetsRowColour) in force "
                                 "and in the user's rows",
        "storage/SettingsSnapshotApply": "a configuration's or a recording's tables put in force through the owner "
                                         "(PrepareLoadOverUsersSettings, LayOver)",
        "storage/SettingsSnapshot": "a snapshot's rows read from a file or a recording, nothing in force",
        "storage/ConfigParamKeys": "a configuration's tables read, inside a load through the owner",
        "engine/catalogue/ParamTableBuilder": "the tables built at the program's start",
        "engine/catalogue/ParamCatalogue": "the writing side of the settings it publishes (the curve rows', the "
                                           "event counting's), found by the row they belong to",
        "engine/catalogue/RowAnalysisLoan": "a master's run lends its curve row's analysis switch by the row's key "
                                            "and gives it back as it ends; a save reads the user's setting "
                                            "(UsersAnalyse)",
        "settings/remote/RemoteParamRecords": "a peer's tables: laid over the user's (LayOver) at the pairing",
        "views/Form_parammeter": "the parameter window: locked while a recording lays the tables (UserWriteOf), asks "
                                 "to break a pairing first; the protocol switch through UserSetsRowSwitch",
        "views/Form_parammeterMasks": "the parameter window's masks, under the same lock and question",
        "views/FgraphMaskCommands": "a graph window's chart menu: UserMayWrite (refused while a recording lays the "
                                    "tables, asks to break a pairing)",
        "views/FgraphKinds": "a graph window's Y scale: the user's through UserSetsRowYScale; the range a graph kind "
                             "takes from the record in force follows that record on the rows in force",
    },
}

# The file-name list: the entry at the weighting's index is the weighting's name in force, which a playback or a
# peer lays with the weighting. Every unit reads the list through its const view (FileNameList); a scenario writes
# only the entries it took (TakeFileNameEntry, ReplaceTakenFileNameEntry, GiveBackFileNameEntry), never the
# weighting's.
DOORS["state/FileNameListWrite.h"] = {
    "names": ("WritableFileNameList",),
    "units": {
        "state/FileNameList": "the list's storage itself: a scenario's own entries, taken and given back",
        "storage/SettingsLayer": "the owner: lays a layer's weighting name over the user's and puts the user's back",
        "storage/SettingsSnapshotApply": "a configuration's or a recording's weighting name put in force through the "
                                         "owner (PrepareLoadOverUsersSettings, LayOver)",
        "storage/Configuration": "a configuration's weighting name read, inside a load through the owner",
        "settings/MeterSettings": "the weighting's name emptied: the meter page's apply, refused while a recording "
                                  "lays the tables (UserWriteOf), after the question that breaks a pairing; a reset of "
                                  "everything, no layer lying (the owner ends it)",
    },
}

# The units where a cast takes const away, each with its reason: tests/clang/check_dropped_const.py reads every cast of
# the program's syntax tree (a local alias cast too, a template's, a C-style one to void * under memcpy) and fails on
# such a cast in any other unit, as on a parameter table's row written as raw bytes outside the units that the
# tables' door lists. None of these touches a part behind a door: each hands a Qt call a writable pointer to an
# object that it only reads, or that Qt keeps as writable.
CONST_CASTS = {
    "chart/Chart": "a window's place in the area's stacking list, whose entries Qt keeps as writable pointers: looked "
                   "up, nothing written",
    "controls/Apputils": "a form's placement widget looked up to read its size limits",
    "controls/WindowPlacement": "the form of a control: Qt hands a widget's parents as writable widgets",
    "controls/RxctrlsListBox": "the list box handed to its owner's row-height callback, which takes a writable one",
    "controls/Speedbar": "a section's place in its bar's list, whose entries are writable pointers: looked up",
    "controls/FileDialogs": "the dialog as the parent of Qt's replace question, which takes a writable widget",
    "views/FgraphSeries": "the chart's bottom axis read through Qt's accessor, which has no const one",
}

# The const views of the parts behind a door and their types: a cast that takes the const away writes around the
# owner.
GUARDED_TYPES = (r"(?:TProgramSettings|TMASK|QStringList|TWeightingCurve|TDeviceSettings|MasterBlock|MirvakBlock|"
                 r"GenBlock|ParamSettings|RowSettings|ParamDescriptor)")
GUARDED_VIEWS = (r"(?:ProgramSettings|MaskNameList|FileNameList|SlotMask|GetActiveMask|BoundMask|WeightingCurve|"
                 r"DeviceSettings|UsersDeviceSettings|GraphParamSettings|EventNormPointers|BlockOf|GeneratorBlock)")
CASTS = re.compile(
    r"\b(?:const_cast|reinterpret_cast)\s*<[^;]*?\b" + GUARDED_TYPES + r"\b"  # to a guarded type
    r"|\b(?:const_cast|reinterpret_cast|static_cast)\s*<(?!\s*const\b)[^>]*>\s*\(\s*[&*]?\s*" + GUARDED_VIEWS +
    r"\b"  # of a view, to a type without const
    r"|\(\s*(?:struct\s+)?" + GUARDED_TYPES + r"\s*[&*]+\s*\)"  # C-style, to a guarded type
    r"|\(\s*[\w:\s]+\*\s*\)\s*&?\s*" + GUARDED_VIEWS + r"\b"  # C-style, of a view or its address
)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

WRITES = re.compile(
    r"\*\s*DeviceSettings\s*=(?!=)|\b(?:Writable|WritableUsers)DeviceSettings\s*\(\s*\)\s*=(?!=)"  # the record replaced
    r"|\bApplyParamRows\s*\("  # a snapshot's rows over a table
    r"|\bApplyWeightingTable\s*\(|\bApplyWeighting\s*\("  # the weighting
    r"|\baddressof\s*\([^;]*\bSettings\b"  # a row's settings' address taken around its const view
)
# The tables' rows by name: a raw write over one (its settings with it) is a write no compiler refuses.
TABLE_ROWS = r"(?:\bRows\b|\bParamTable(?:Sin2?|Mtts|Prbs|Noise|Mirvak|Sync)\b|\bSettings\b)"
RAW_WRITE = re.compile(r"\b(?:memcpy|memmove|memset)\s*\(\s*([^,;]*)")


# Each unit that writes a user's field of the settings record, with the rule it goes by.
FIELD_WRITERS = {
    "storage/SettingsLayer": "the owner: lays the record over the user's and puts the user's back (the band the "
                             "block size recomputes kept the user's)",
    "storage/SettingsSnapshotApply": "a configuration or a recording's record put in force through the owner "
                                     "(PrepareLoadOverUsersSettings, LayOver, UserConfigurationLoaded)",
    "storage/Configuration": "a configuration load through the owner (PrepareLoadOverUsersSettings first); the "
                             "user's record (UsersDeviceSettings) where a layer lays it",
    "storage/DeviceSettingsKeys": "a file's keys read into a copy, and the fields a user's edit changed copied into "
                                  "the user's record (CopyEditedKeyFields, for the owner)",
    "storage/GeneratorStateChoice": "the copy a save stores, nothing in force",
    "state/DeviceSettings": "the record's defaults, and what follows the user's fields (the MTTS last frequency, "
                            "a damaged block size index brought into range)",
    "state/SettingsBounds": "a record read from a file or a recording brought into bounds before it is put in force",
    "settings/SettingsInterlocks": "the interlocks of a connection type or maximum frequency, run inside the write "
                                   "that changed it (a page, a load, a peer's record) on the same record",
    "settings/Masters": "the masters rescaled with a maximum frequency changed by a load or the status bar",
    "settings/masters/MasterFreq": "a frequency master's run steps the SIN generator through its plan, on the "
                                   "owner's loan (LayForRun); its start asks to break a pairing first",
    "settings/masters/MasterLev": "a level master's run steps the SIN generator through its plan, on the owner's "
                                  "loan (LayForRun); its start asks to break a pairing first",
    "settings/masters/MasterRun": "a master's run takes its band and its averaging interval into the meter, on the "
                                  "owner's loan (LayForRun); its start asks to break a pairing first",
    "settings/GeneratorCommands": "a PRBS generator started forces the smallest block and no event counting; the "
                                  "generator buttons ask to break a pairing first and are locked during a playback",
    "engine/SignalKindChange": "a PRBS signal recognised forces the smallest block and no event counting, on the "
                               "record in force",
    "engine/evaluation/AutoMaxLevel": "the automatic maximum level the user switched on follows the signal",
    "settings/SettingsRecompute": "a link led from here raises the averaging interval to 5 s, as the link needs",
    "selective/MirvakRun": "a selective run switches the automatic maximum level off and a scan without a point "
                           "its generator, on the owner's loan (LayForRun); its start asks to break a pairing first "
                           "and is refused during a playback",
    "selective/MirvakPlan": "a selective scan lays its tone on the SIN generator, on the owner's loan (LayForRun)",
    "settings/remote/RemoteRecords": "a peer's records: laid over the user's (LayOver) at the pairing",
    "settings/remote/RemoteProgram": "a peer's program codes, on the record the peer lays",
    "settings/window/MeterPage": "the meter page: UserEditedSettings (the edit outlives a recording's layer), asks "
                                 "to break a pairing first with what was typed kept",
    "settings/window/SetDevGenerator": "the generator page: locked during a playback, asks to break a pairing first",
    "settings/window/SetDevCommon": "the common page: locked during a playback, asks to break a pairing first",
    "settings/window/SyncPage": "the SYNC page applied by its start, which asks to break a pairing first; its "
                                "refresh brings an edge mode outside 0..3 (a damaged file) to 0",
    "settings/window/SetDevRemote": "the remote group: a link led from here asks to break a pairing first and takes "
                                    "only what was typed over the peer's values shown; an edit is stored at once "
                                    "only while no link lies",
    "shell/MainStatusBar": "the status bar's choices: locked during a playback, ask to break a pairing first",
    "settings/window/MasterPage": "a master page's editors, stored as typed; locked during a playback; while "
                                  "paired each store asks to break the pairing first and takes only what was typed "
                                  "over the peer's values shown, and a pairing kept stores nothing",
    "settings/window/MasterFreqPage": "the frequency master page's editors, stored through the master page's store; "
                                      "the generator's level limits keep the SIN level in force in range",
    "settings/window/MasterLevPage": "the level master page's editors, stored through the master page's store",
    "selective/MirvakPage": "the selective page's editors, stored as typed; locked during a playback; while paired "
                            "each store asks to break the pairing first and takes only what was typed over the "
                            "peer's values shown, and a pairing kept stores nothing",
}

# The settings record in force: every unit reads it through the const view DeviceSettings; a unit listed here may
# include its writing side, and writes a user's field only where FIELD_WRITERS lists it too (the field check below
# tells a user's field from the run's state). Which record is in force is changed by tests and benchmarks alone.
DOORS.update({
    "state/DeviceSettingsWrite.h": {
        "names": ("WritableDeviceSettings",),
        "units": {
            "engine/SignalKindChange": FIELD_WRITERS["engine/SignalKindChange"],
            "engine/evaluation/AutoMaxLevel": FIELD_WRITERS["engine/evaluation/AutoMaxLevel"],
            "link/LibraryMeter": "the run's state: the meter's mode bits",
            "link/connection/ModeSummary": "the run's state: the masters', the selective run's and the SYNC generator's states as the instrument reports them",
            "link/connection/Tr9sendgetcommand": "the run's state: the mode's pending command bits",
            "protocols/Form_scnRun": "the run's state: a scenario's step sets the mode and the link's states",
            "selective/MirvakPage": FIELD_WRITERS["selective/MirvakPage"],
            "selective/MirvakPlan": FIELD_WRITERS["selective/MirvakPlan"],
            "selective/MirvakRun": FIELD_WRITERS["selective/MirvakRun"],
            "settings/GeneratorCommands": FIELD_WRITERS["settings/GeneratorCommands"],
            "settings/GeneratorStates": "the run's state: the generators' states, here and at the peer",
            "settings/Masters": FIELD_WRITERS["settings/Masters"],
            "settings/RemoteParamChange": "the run's state: the mode's pending remote message bit",
            "settings/SettingsInterlocks": FIELD_WRITERS["settings/SettingsInterlocks"],
            "settings/SettingsRecompute": FIELD_WRITERS["settings/SettingsRecompute"],
            "settings/SyncRun": "the run's state: the SYNC generator's state and pulse count; the generator it "
                                "blocks on the owner's loan (LayForRun)",
            "settings/masters/MasterRun": FIELD_WRITERS["settings/masters/MasterRun"],
            "settings/remote/RemoteExchange": "the run's state: the link's states and the peer's generator state",
            "settings/remote/RemoteMessageCodec": "the run's state: the masters' states a peer's message carries",
            "settings/remote/RemoteProgram": FIELD_WRITERS["settings/remote/RemoteProgram"],
            "settings/remote/RemoteRecords": FIELD_WRITERS["settings/remote/RemoteRecords"],
            "settings/window/MasterFreqPage": FIELD_WRITERS["settings/window/MasterFreqPage"],
            "settings/window/MasterLevPage": FIELD_WRITERS["settings/window/MasterLevPage"],
            "settings/window/MasterPage": FIELD_WRITERS["settings/window/MasterPage"],
            "settings/window/MeterPage": FIELD_WRITERS["settings/window/MeterPage"],
            "settings/window/SetDevCommon": FIELD_WRITERS["settings/window/SetDevCommon"],
            "settings/window/SetDevGenerator": FIELD_WRITERS["settings/window/SetDevGenerator"],
            "settings/window/SetDevRemote": FIELD_WRITERS["settings/window/SetDevRemote"],
            "settings/window/SyncPage": FIELD_WRITERS["settings/window/SyncPage"],
            "shell/Form_techno": "the run's state: the service commands' mode bits",
            "shell/Main": "the run's state: the mode",
            "shell/MainEvents": "the run's state: the SYNC pulse count",
            "shell/MainMeasurement": "the run's state: Start and Stop set the mode, the link's and the generators' states",
            "shell/MainStatusBar": FIELD_WRITERS["shell/MainStatusBar"],
            "state/DeviceSettings": FIELD_WRITERS["state/DeviceSettings"],
            "storage/Configuration": FIELD_WRITERS["storage/Configuration"],
            "storage/SettingsLayer": FIELD_WRITERS["storage/SettingsLayer"],
            "storage/RunLoan": "the owner's loans of the runs: a run lays through it (LayForRun), and its end gives "
                               "back each field it laid that still holds its value",
            "storage/GeneratorRestart": "the run's state: after a load, the link's and the peer's generators' states "
                                        "and the mode",
            "storage/SettingsResets": "the run's state: a reset marks the mode",
            "storage/SettingsSnapshotApply": FIELD_WRITERS["storage/SettingsSnapshotApply"],
            "storage/playback/Play_form": "the run's state: a playback's start and end set the link's and the block generator's states",
        },
    },
    "storage/UsersDeviceSettingsWrite.h": {
        "names": ("WritableUsersDeviceSettings",),
        "units": {
            "storage/SettingsLayer": "the owner: the user's record, under a layer the copy it puts back",
            "storage/RunLoan": "the owner's loans of the runs: a run's end gives back into the user's record where "
                               "a layer came since",
        },
    },
    "state/DeviceSettingsInForce.h": {
        "names": ("DeviceSettingsInForce",),
        "units": {
            "state/DeviceSettings": "the record's storage itself",
        },
    },
})

RECORD_HEADERS = ("state/DeviceSettings.h", "state/MirvakBlock.h")
# The writing side's accessors of the record in force and of the user's record.
RECORD_ACCESSORS = ("WritableDeviceSettings", "WritableUsersDeviceSettings")
STRUCT = re.compile(r"struct\s*\[\[gnu::packed\]\]\s*(\w+)\s*\{(.*?)\n\};", re.S)
MEMBER = re.compile(r"^\s*(?:\w+::)?(\w+)\s+(\w+)\s*(?:\[[^\]]*\])?\s*;", re.M)
ASSIGN = r"(?:=(?!=)|[-+*/%&|^]=|<<=|>>=|\+\+|--)"
PATH = r"[A-Za-z_]\w*(?:\s*\[[^\]]*\])*(?:\s*\.\s*[A-Za-z_]\w*(?:\s*\[[^\]]*\])*)*"


class Record:
    """The settings record's structures as state/ declares them, with each field's kind."""

    def __init__(self, root):
        text = "".join(without_comments((root / header).read_text(encoding="utf-8")) for header in RECORD_HEADERS)
        self.types = {m.group(1): dict((f, t) for t, f in MEMBER.findall(m.group(2))) for m in STRUCT.finditer(text)}
        self.kinds, self.faults = {}, []
        listed = HERE / "settings-fields.txt"
        for number, line in enumerate(listed.read_text(encoding="utf-8").splitlines(), 1):
            m = re.fullmatch(r"(\w+)\.(\w+) (user|run|derived)", line.strip())
            if not m:
                continue
            key = (m.group(1), m.group(2))
            if key in self.kinds:
                self.faults.append(f"{listed.name}:{number}: {line.strip()} listed twice")
            elif self.types.get(key[0], {}).get(key[1]) in (None, *self.types):
                self.faults.append(f"{listed.name}:{number}: {line.strip()}: no such field of a value in the record")
            self.kinds[key] = m.group(3)
        for owner, members in self.types.items():
            for field, type_ in members.items():
                if type_ not in self.types and (owner, field) not in self.kinds:
                    self.faults.append(f"{listed.name}: {owner}.{field} has no kind (user, run or derived)")

    def leaf_kind(self, type_, path):
        """The kind of a write of `path` (field names) in a value of `type_`: None where a name is no field of it
        (the name bound was not the record); a block written whole is the user's where any field in it is."""
        for name in path:
            owner = type_
            type_ = self.types.get(owner, {}).get(name)
            if type_ is None:
                return None
        if type_ in self.types:
            return "user" if self.covers_user(type_) else "run"
        return self.kinds.get((owner, path[-1]), "user")

    def covers_user(self, type_):
        return any(self.covers_user(t) if t in self.types else self.kinds.get((type_, f)) == "user"
                   for f, t in self.types[type_].items())


def field_writes(text, record):
    """(line, written, kind) of each write of a field of the settings record or a block of it in `text` (C++
    without its comments). A name written through is the record or block that the nearest binding of that name
    before the write, in the same file, gives it (a non-const reference, pointer, parameter or accessor); a path
    whose names are no fields of that type is taken for another value of the same name and left out."""
    return [(line, written, kind) for line, written, kind, _ in bound_field_writes(text, record)]


def bound_field_writes(text, record):
    """field_writes, each with what it wrote through: the name and whether that name is bound as a parameter (of a
    function or a lambda), or None for DeviceSettings->, an accessor or a whole record assigned."""
    types = "|".join(record.types)
    binds = [(m.start(4), m.group(4), m.group(2), text[m.end(4):].lstrip()[:1] in (",", ")")) for m in re.finditer(
        r"(?<![\w.>])(const\s+)?\b(" + types + r")\s*([&*])\s*(\w+)\s*(?=[=;,)({])", text) if not m.group(1)]
    binds += [(m.start(1), m.group(1), "TDeviceSettings", False) for m in re.finditer(
        r"\bauto\s*&\s*(\w+)\s*=\s*(?:\*\s*DeviceSettings\b|(?:Writable|WritableUsers)DeviceSettings\s*\()", text)]
    binds.sort()

    def bound(name, at):
        if name in RECORD_ACCESSORS:
            return (0, "TDeviceSettings", False)
        found = None
        for position, bound_name, type_, parameter in binds:
            if position >= at:
                break
            if bound_name == name:
                found = (position, type_, parameter)
        return found

    found = []
    target = (r"(?:\bDeviceSettings\s*->\s*|(?<![\w.>])(\w+)\s*(?:\(\s*[^()]*\)\s*)?(?:\.|->)\s*)(" + PATH + ")")
    for m in re.finditer(target + r"\s*" + ASSIGN + r"|(?:\+\+|--)\s*" + target, text):
        name = m.group(1) if m.group(1) is not None else m.group(3)
        path_text = m.group(2) if m.group(2) is not None else m.group(4)
        type_ = "TDeviceSettings"
        through = None
        if name is not None:
            binding = bound(name, m.start())
            if binding is None:
                continue
            type_ = binding[1]
            through = (name, binding[2]) if name not in RECORD_ACCESSORS else None
        path = [re.sub(r"\[.*", "", part).strip() for part in re.split(r"\s*\.\s*", re.sub(r"\s+", "", path_text))]
        kind = record.leaf_kind(type_, path)
        if kind is not None:
            found.append((line_of(text, m.start()), f"{type_}.{'.'.join(path)}", kind, through))
    # A bound record or block assigned whole.
    for position, name, type_, parameter in binds:
        for m in re.finditer(r"(?<![\w.>&*])" + name + r"\s*=(?!=)", text[position + len(name):]):
            at = position + len(name) + m.start()
            if bound(name, at + 1) == (position, type_, parameter):
                found.append((line_of(text, at), f"{type_} whole", "user" if record.covers_user(type_) else "run", None))
    # Fields set by a key table's offsets.
    for m in re.finditer(r"(?<!void )\bSetFieldAt\s*[<(]", text):
        found.append((line_of(text, m.start()), "TDeviceSettings by a table's offset", "user", None))
    return found


# The units of the runs that lay on what is in force (the selective run and its scan's tone, the masters, the SYNC
# run): each writes a user's field only on the record the owner's loan hands it, so that the run's end gives back
# every field it laid (storage/RunLoan): the parameter `laid` of the lay it passes to LayForRun, or of a helper that
# lay calls with it. A write there through anything else (the writing side's accessor, a name bound to it) is a
# write around the loan, which no give-back knows of.
RUN_UNITS = ("selective/MirvakRun", "selective/MirvakPlan", "settings/masters/MasterRun",
             "settings/masters/MasterFreq", "settings/masters/MasterLev", "settings/SyncRun")
LOAN_PARAMETER = "laid"


def writes_around_loan(text, record):
    """The lines of `text` (C++ without its comments) that write a user's field of the record otherwise than on the
    loan's record: through a name other than the parameter `laid`, or through `laid` bound otherwise than as a
    parameter."""
    return {line for line, _, kind, through in bound_field_writes(text, record)
            if kind == "user" and through != (LOAN_PARAMETER, True)}


def raw_row_writes(text):
    """The lines of `text` (C++ without its comments) that write a table's row or its settings as raw bytes: memcpy,
    memmove or memset whose target names a table's rows, a row's settings or a name bound to a row (a ParamDescriptor
    reference or pointer that is not const)."""
    rows = {m.group(2) for m in re.finditer(r"(?<![\w.>])(const\s+)?\bParamDescriptor\s*[&*]\s*(\w+)", text)
            if not m.group(1)}
    target = re.compile(TABLE_ROWS + "".join(r"|\b" + re.escape(name) + r"\b" for name in sorted(rows)))
    return {line_of(text, m.start()) for m in RAW_WRITE.finditer(text) if target.search(m.group(1))}


def layer_writes(text):
    """The lines of `text` (C++ without its comments) that write the tables, masks or weighting a layer lays, or
    the settings record whole, or take the const away from a part behind a door."""
    lines = {line_of(text, match.start()) for pattern in (WRITES, CASTS) for match in pattern.finditer(text)}
    return lines | raw_row_writes(text)


DOOR_NAMES = {door: re.compile(r"(?<![\w.>:/])(?:" + "|".join(d["names"]) + r")\b") for door, d in DOORS.items()}


def unit_door_faults(relative, text):
    """The faults of one source (`text` without comments) against the doors: an include of a writing side its door
    does not list (a header may not include one at all, since it would hand the writing side to every unit that
    includes it) and a name of a writing side used where its door does not list the unit; and the doors whose
    writing side the source includes as its door lets it."""
    faults, seen = [], set()
    unit = relative.with_suffix("").as_posix()
    for door, d in DOORS.items():
        if relative.as_posix() == door:
            continue
        units = d["units"]
        for m in INCLUDE.finditer(text):
            if m.group(1) != door:
                continue
            where = f"{relative.as_posix()}:{line_of(text, m.start())}"
            if unit not in units:
                faults.append(f"{where}: includes {door}, the writing side of what is in force: write through "
                              "storage/SettingsLayer's rule for the part, or list the unit in DOORS of "
                              "check_settings_writes.py with the rule")
            elif relative.suffix == ".h":
                faults.append(f"{where}: a header includes {door}: include it in the unit's source only")
            else:
                seen.add(door)
        if unit not in units and relative.as_posix() not in d.get("declared_in", ()):
            for m in DOOR_NAMES[door].finditer(text):
                faults.append(f"{relative.as_posix()}:{line_of(text, m.start())}: uses {m.group(0)}, the writing "
                              f"side of {door}, in a unit its door does not list")
    return faults, seen


def door_faults(sources):
    """The faults of every source against the doors, and the listed units that no longer include their door."""
    faults, seen = [], set()
    for relative, text in sources:
        unit_faults, doors = unit_door_faults(relative, text)
        faults += unit_faults
        seen |= {(door, relative.with_suffix("").as_posix()) for door in doors}
    for door, d in DOORS.items():
        for unit in sorted(set(d["units"]) - {u for dd, u in seen if dd == door}):
            faults.append(f"{unit}: no longer includes {door}; take it off DOORS in check_settings_writes.py")
    return faults


def writes_in(text, record):
    """The lines of `text` (C++ without its comments) that write what a layer lays."""
    return layer_writes(text) | {line for line, _, kind in field_writes(text, record) if kind == "user"}


def check_plants(record):
    return planted_faults(HERE / "settings-write-plants.txt", "writes", lambda text: writes_in(text, record),
                          "writes nothing") + \
        planted_faults(HERE / "run-lay-plants.txt", "around", lambda text: writes_around_loan(text, record),
                       "writes on the loan's record")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    record = Record(root)
    faults = record.faults + check_plants(record)
    seen, fields, free = {}, {}, {}
    sources = list(product_sources(root))
    faults += door_faults(sources)
    for relative, text in sources:
        unit = relative.with_suffix("").as_posix()
        for line in sorted(layer_writes(text)):
            if unit in KNOWN:
                seen.setdefault(unit, []).append(f"{relative.as_posix()}:{line}")
            else:
                faults.append(f"{relative.as_posix()}:{line}: writes what a layer lays around its owner: go through "
                              "storage/SettingsLayer's rule for the part, and list the unit in check_settings_writes.py "
                              "with the rule")
        if unit in RUN_UNITS:
            for line in sorted(writes_around_loan(text, record)):
                faults.append(f"{relative.as_posix()}:{line}: a run writes a user's setting around the owner's loan: "
                              "lay it through LayForRun (storage/RunLoan), on its parameter `laid`, so that the run's "
                              "end gives it back")
        for line, written, kind in field_writes(text, record):
            if kind != "user":
                free.setdefault(unit, set()).add(written)
            elif unit in FIELD_WRITERS:
                fields.setdefault(unit, set()).add(written)
            else:
                faults.append(f"{relative.as_posix()}:{line}: writes {written}, a user's setting, around its owner: "
                              "go through storage/SettingsLayer's rule, and list the unit in FIELD_WRITERS of "
                              "check_settings_writes.py with the rule")
    for unit in sorted(set(KNOWN) - set(seen)):
        faults.append(f"{unit}: no longer writes what a layer lays; take it off KNOWN in check_settings_writes.py")
    for unit in sorted(set(RUN_UNITS) - {relative.with_suffix("").as_posix() for relative, _ in sources}):
        faults.append(f"{unit}: no such unit; take it off RUN_UNITS in check_settings_writes.py")
    for unit in sorted(set(FIELD_WRITERS) - set(fields)):
        faults.append(f"{unit}: no longer writes a user's field of the settings record; take it off FIELD_WRITERS "
                      "in check_settings_writes.py")
    if "-v" in sys.argv[2:]:
        for unit in sorted(seen):
            print(f"{unit} ({KNOWN[unit]}): {', '.join(seen[unit])}")
        for unit in sorted(fields):
            print(f"{unit} ({FIELD_WRITERS[unit]}): {', '.join(sorted(fields[unit]))}")
        for unit in sorted(free):
            print(f"{unit} (the run's state or derived fields, free): {', '.join(sorted(free[unit]))}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#pragma once

#include "state/DeviceSettings.h"
#include "state/ProgramSettings.h"

struct ParamSettings;

#include <functional>

// What is in force has one owner: the user's settings (a configuration loaded, a value or a mask edited).
// A playback that uses its recording's settings and a peer that holds this analyser lay theirs over them,
// one at a time. While a layer lies, the user's settings of every part it laid stand in the user's record,
// which the user's actions change and every save reads; the layer's end, by whatever road, puts them in
// force again as they stand then. What runs here (the link, the generators, masters and runs under way) is no
// setting of the user's: a peer's layer leaves it in force, where saves read it and its end keeps it.

enum class SettingsLayerKind { None, Recording, Peer };

// The parts a layer lays: the settings record but the meter's view; the meter's view (spectrum step,
// presentation step, references, cable velocity, averaging interval); the parameter tables' settings with
// their masks and the weighting characteristic; the program's options a pairing sets (the automatic window
// change and the automatic protocol); the rows' protocol switches, which a peer's rows carry and a
// recording leaves as the user has them (they go and come back with the tables); the impedance meter's state
// and model, which a playback puts in force from its records and its own analysis moves on, and which the
// user's live calibration must find again afterwards (no peer lays it: it is not in LaysEverything); alike,
// what the analysis carries from block to block (its averages and the results kept from earlier measurements),
// which a playback puts in force from its recording; and the selective work with its calibrations, which a
// playback's restart and records put in force (RecordingServices' SetAsideSelectiveWork).
enum SettingsLayerPart : unsigned {
    LaysRecord = 1,
    LaysMeterView = 2,
    LaysTables = 4,
    LaysOptions = 8,
    LaysProtocolSwitches = 16,
    LaysEverything = LaysRecord | LaysMeterView | LaysTables | LaysOptions | LaysProtocolSwitches,
    LaysImpedanceMeter = 32,
    LaysAnalysis = 64,
    LaysSelectiveWork = 128,
};

SettingsLayerKind SettingsLayer();
// The parts (SettingsLayerPart) the layer in force has laid so far.
unsigned LaidParts();

// How many times what is in force changed hands: a layer began, laid a part or ended, or a configuration was read
// over the user's settings. A leave to write given before such a change holds no more (settings/WriteLeave).
uint32_t InForceHandovers();

// A layer begins; nothing of the user's moves until it lays a part. While another lies, the new one takes
// its place over the same user's settings, and the other lies again, with nothing laid, once the new one
// has ended (a peer that paired during a playback let go: the recording lays its next settings again).
void BeginSettingsLayer(SettingsLayerKind kind);

// The layer is about to put its own values of `parts` in force: the user's of each part not laid yet move
// into the user's record. Nothing without a layer.
void LayOver(unsigned parts);

// The layer of that kind ends: the user's settings, as they stand, are in force again for every part it
// laid, and the windows follow. A layer of that kind under another is gone without a trace. Nothing while
// no layer of that kind lies.
void EndSettingsLayer(SettingsLayerKind kind);

// How a write of `parts` by the user (a window, a menu, a command) goes now, by one rule per part. The
// settings record, the meter's view and the options are the user's during a recording's layer too: the
// write is in force at once and goes into the user's record as well (UserEditedSettings,
// UserSetOptions), outliving the layer. The parameter tables, their masks and the weighting are refused
// while a recording lays them or is about to (a playback with its settings): a write in force there would
// be gone at the layer's end. The rows' protocol switches are the user's under a recording, which leaves
// them in force (UserSetsRowSwitch). Under a peer every part but the options (no settings of the analyser)
// waits for the pairing's end, which the user is asked for first and which puts the user's in force.
enum class UserWrite { Users, BreaksPairing, Refused };
UserWrite UserWriteOf(unsigned parts);

// The user's settings record: the live one while no layer lays it. Its writing side is
// storage/UsersDeviceSettingsWrite.h.
const TDeviceSettings &UsersDeviceSettings();

// What a save writes: the user's settings record, with this run's state (the link's states, the generators, masters
// and runs under way) as what runs here has it, and the user's values where a run lays its own (RunLoan). Under a peer
// that is what is in force, which the peer and the user's Stop change; under a recording it stays in the user's record,
// as the recording's is the recorded run's.
TDeviceSettings UsersSettingsToSave();

// The user edited what is in force (a settings page applied), which was `before`: every field the edit
// changed is the user's too, in the user's record while a layer lays it, and outlives the layer and every run's
// give-back.
void UserEditedSettings(const TDeviceSettings &before);

// The user sets the view of a row in force: a graph's Y scale, a time diagram line's colour, and the row's
// protocol, time diagram and text window switches (the protocol switch once UserWriteOf(LaysProtocolSwitches)
// let it). The view changes in force at once and, while a layer lays the tables, in the user's row as well, so
// that it outlives the layer and every save writes it. No layer lays the time diagram and text window switches,
// so the ones in force are the user's under every layer; a window that switches one (a value window closed, a
// time diagram's line deleted) goes through here all the same, so that no window writes a row itself. Only these
// fields can be set here: the norms, the analysis and norm switches and the mask names stay behind the tables'
// rule. `row` is a row's settings in force; another record is left alone.
enum class RowViewSwitch { Protocol, TimeDiagram, TextWindow };
void UserSetsRowSwitch(const ParamSettings &row, RowViewSwitch which, bool on);
void UserSetsRowYScale(const ParamSettings &row, float lowest, float highest);
void UserSetsRowColour(const ParamSettings &row, int32_t colour);

// The program's options as the user's settings hold them: those in force with the user's options in place
// of a layer's.
TProgramSettings UsersProgramSettings();

// A scenario's run holds the automatic window change and the automatic protocol off, and this analyser's
// leading a remote link the automatic window change: the options in force are off meanwhile, and the
// user's stand untouched, in force again once nothing holds them.
void HoldAutomaticOptions(bool held);
bool AutomaticOptionsHeld();
bool AutoWindowChangeHeld();
bool AutoWindowChangeInForce();
bool AutoProtocolInForce();

// The user puts `edited` in force as the program's options (the options dialog, the playback bar, a
// configuration read): an option a layer lays that the write changed is the user's too, and outlives the
// layer.
void UserSetOptions(const TProgramSettings &edited);

// A pairing puts its automatic window change and automatic protocol in force over the user's.
void LayPeerOptions(int16_t autoWindowChange, int16_t autoProtocol);

// A configuration is about to be put in force, and is read over the user's settings: a peer's layer ends
// with the pairing (the peer asked to let go, at most 45 s waited), and a recording's user's tables, masks
// and weighting are in force again, no longer laid.
void PrepareLoadOverUsersSettings();

// A configuration was put in force as far as the layer lets it: its record is the user's from now on.
void UserConfigurationLoaded(const TDeviceSettings &file);

// Runs `write` with the user's tables, masks and weighting name in place of a layer's, and puts the layer's
// back: a save writes the user's settings. Nothing may evaluate in between.
void WithUsersTablesInPlace(const std::function<void()> &write);

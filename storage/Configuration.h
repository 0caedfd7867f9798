#pragma once

#include "state/DeviceSettings.h"

#include <QString>
#include <QStringList>

class TCustomIniFile;

// Configuration files: loading one into the settings, the parameter tables and the windows, and saving
// the current state into one. Only the INI form is written; the legacy binary form of older versions is
// read.

// Loads and applies a configuration of either form; true when it was applied. A load started while
// another runs (from a handler during one of its waits) is refused with a line in the debug log, since
// both would write the same record and tables.
bool LoadConfiguration(const QString &fileName);

// What a save stores of the masters and of the pairing this analyser leads, with the peer's generator it runs there:
// as they run, or ended, for a file the next start loads (a master and a pairing live only in the session that began
// them; the next session pairs again only when its user asks).
enum class SavedRuns { AsTheyRun, Stopped };

// Writes the current state as an INI configuration; with askState the generator-state choice is offered
// first. Keys of an existing file that the save does not write stay, and the file is replaced only once
// the new one is whole. The main caption then names the file. False, after a message naming the file and
// the cause, when it cannot be written; the caption then keeps the name of what is loaded. The live
// settings never change.
bool SaveConfiguration(const QString &fileName, bool askState, SavedRuns runs = SavedRuns::AsTheyRun);

// Reads an INI configuration into a copy of the settings record and into the live parameter tables, and
// applies the copy; `outOfRange` receives the keys whose values were brought into range.
void LoadConfigIni(TCustomIniFile &ini, QStringList *outOfRange = nullptr);

// What the scenario editor takes from a configuration: the settings record read over the live one, and the
// lower norms of the timer rows of the NOISE, MTTS and SIN tables that the file gives.
struct ScenarioRowConfig {
    TDeviceSettings Settings;
    float NoiseTimerNorm = 0;
    float MttsTimerNorm = 0;
    float SinTimerNorm = 0;
};
// The scenario mode of the INI loader: reads the settings and the timer norms as LoadConfigIni would, and
// changes nothing live: the parameter tables, the weighting characteristic and its name stay the user's.
ScenarioRowConfig ReadScenarioRowConfig(TCustomIniFile &ini);

// The instrument keys into `copy` (which starts as the live record), the weighting characteristic
// into force, then the rows of the seven parameter tables. Returns the file's version text; `outOfRange`
// receives the keys whose values were brought into range.
QString ReadConfigSettings(TCustomIniFile &ini, TDeviceSettings &copy, QStringList *outOfRange = nullptr);
void WriteConfigSettings(TCustomIniFile &ini, const TDeviceSettings &copy);

// Puts a record read from a configuration into force; while playback runs only the meter settings.
void ApplyIniConfiguration(const TDeviceSettings &copy);

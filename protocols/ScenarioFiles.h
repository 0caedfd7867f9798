#pragma once

#include "protocols/ScenarClass.h"

#include <QString>

#include <functional>

// Scenario files (*.scn) and results files (*.dat): INI with the section "Сценарий"; older versions'
// binary scenario files are read too. Configuration paths are stored relative to the scenario's folder or
// the Config folder and found again in either on loading.

// What a results file shares with the protocol: the main window's protocol folder (DirReport) and the name
// of the protocol's frameset page. The main window and the protocol writer register them; without them a
// results file stores an empty folder and this copy's frameset name, and what a results file brings is
// not kept.
struct TScenarioProtocolLinks {
    std::function<QString *()> DirReport;
    std::function<QString *()> FramesetName;
};
TScenarioProtocolLinks &ScenarioProtocolLinks();

// Config/ in the program folder.
QString ScenarioConfigFolder();

// A configuration path as a scenario in `scenarioFile` stores it: relative to the scenario's folder, or else
// to the Config folder, where that folder holds it (TPathFolder).
QString StoredConfigPath(const QString &path, const QString &scenarioFile);

// Writes the scenario (with its rows' results) and replaces the file whole; false, with the old file
// untouched and the error number in `error`, when it cannot be written.
// A text the file (windows-1251) cannot hold (the scenario's name or comment, a row's configuration path as
// stored) refuses the save before anything is written: false, and `unfit` the words that tell the user
// (Cp1251Refusal). A protocol folder it cannot hold is left out, told once (FoldersLeftOut), and the file written.
bool SaveScenarioIni(const TScenarClass &scenario, const QString &fileName, int *error = nullptr,
                     QString *unfit = nullptr);

// Reads either format into an emptied scenario, pooling the rows' resolved configuration paths in
// FileNameList. With results the rows' results, the scenario's name, the protocol folder and the frameset
// name are read too. A value the scenario window cannot show (a repeat kind, interval or count, a row's flag
// or message line count out of its range) is read as the window shows it, and the user is told, as for a
// value that is no number; so is a text its field cannot hold whole (a results file's link to the protocol,
// taken as none, a row never run's; a pause message, cut to its field); the scenario is taken then. False, after a message
// that ends a batch run, when the file cannot be read, is damaged (a binary file ending inside an item, a
// row count that is no count, a row that names no configuration) or has more rows than the scenario can
// hold; the scenario keeps no rows then, so that no part of the file is run or saved back over it.
bool LoadScenarioIni(TScenarClass &scenario, bool withResults, const QString &fileName);

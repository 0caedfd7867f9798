#pragma once

#include <QString>

// The folder beside the executable that holds R9.ini, debug.txt, Config, Data, Report, Masks, Picture,
// Help and the firmware files, always ending in '/'. The environment variable R9_PROGRAM_DIR points it
// elsewhere (tests, a second working copy).
QString ProgramDir();

// Whether the file is the program's own settings file, R9.ini in the program folder, which only this program
// reads (so it may hold UTF-8 where a text needs it, unlike the files the analyser's other tools read).
bool IsProgramSettingsFile(const QString &fileName);

// The executable's own file name without folder, e.g. "r9".
QString ProgramFileName();

// The folder for the program's lock files, which the kernel releases when the process ends: the user's
// runtime folder, or the temporary folder where there is none.
QString RuntimeFolder();

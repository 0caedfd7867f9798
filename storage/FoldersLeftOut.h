#pragma once

#include "platform/Cp1251.h"

#include <QString>

#include <functional>
#include <vector>

// The folders the main window remembers in R9.ini (configurations, masks, protocols, recordings) travel in every
// configuration, in its copy of the main window's section, and the protocol folder in every scenario and results
// file. Those files are windows-1251, as the analyser's other programs read them; R9.ini, the program's own, turns
// UTF-8 where a folder needs it. A folder whose name holds a character windows-1251 lacks is left out of them, which
// are written with every other value: no load takes a folder from a configuration (R9.ini holds the one in force),
// and a results file without it leaves the folder in force as it is. The user is told once, when such a folder is
// chosen, and again when another one is; every save of such a file tells what was chosen by a way that did not.

// One remembered folder: its name for the user ("Папка протоколов"), its key in R9.ini and in the files that copy
// it, and the folder.
struct TRememberedFolder {
    QString Name;
    QString Key;
    QString Folder;
};

// Registered by the main window, which holds the folders; none while it is not.
void SetRememberedFolders(std::function<std::vector<TRememberedFolder>()> folders);
std::vector<TRememberedFolder> RememberedFolders();

// Whether configurations and scenarios keep a folder's name: windows-1251 has every character of it, and it holds no
// line break (which R9.ini cannot keep either: it keeps the folder before, told by its writer).
bool FolderKeptInFiles(const QString &folder);

// The folders as they stand are taken as told: at start, those R9.ini brought were told when they were chosen.
void SettleRememberedFolders();
// Where a folder may have been chosen, and at every save of a file that copies them: the folders chosen since that
// those files leave out, told in one message (a line of the log under batch control).
void TellFoldersLeftOut();
// The values other than the folders that a configuration copies from R9.ini and cannot hold (a window section's),
// each told once as such folders are, "[section] key" and the value.
void TellValuesLeftOut(const std::vector<TTextToStore> &values);

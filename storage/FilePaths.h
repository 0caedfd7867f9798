#pragma once

#include "platform/StoredPath.h"

#include <QString>

#include <functional>

// File names stored inside configurations and scenarios (kept relative to their folder by TPathFolder) are
// found again on load, in the stored place or in fallback folders, asking the user when that is ambiguous or
// when the file is gone. Both '/' and '\' separate folders: files written on the original platform
// carry backslashes.

// The questions the lookups may ask. The main window registers them at start: the three-button box
// (answers 1, 2, or 0 for "Отмена") and the open dialog for a file or its replacement (empty when
// cancelled), opened in `folder` (MissingFileFolder; empty: no folder to offer). Until it has, every
// question is answered as cancelled.
struct FilePathQuestions {
    std::function<int(const QString &caption, const QString &text)> ChooseFolder;
    std::function<QString(const QString &missingPath, const QString &folder)> AskForFile;
};
void SetFilePathQuestions(FilePathQuestions questions);

// For files named inside a configuration: the path itself, else its file name in firstFolder, else in
// secondFolder (a name the original platform stored, where neither has it exactly, without regard to case in
// the same order); otherwise the user is asked for the file (false and an empty path on cancel). In batch
// mode the miss is logged and ends the batch with code -5. A file found is given with '/' separators.
bool LocateFile(QString &path, const QString &secondFolder, const QString &firstFolder);

// For files named inside a scenario: an absolute path as it stands; a relative one in folder 1 or folder
// 2, asking which when each holds a file of its own (batch mode takes folder 1): folders are compared as the
// file system names them, so that Config and CONFIG are two, and one folder spelt two ways asks nothing. On cancel the
// path stays as it was and the result is false; a miss is handled as by LocateFile.
bool ResolveFilePath(QString &path, const QString &folder2, const QString &folder1);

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

// Where the dialog for a missing file opens: the path's own folder when it is absolute and still there,
// else the first of the two folders that is there (with '/' at its end), else empty. Never the
// process's working folder, which a relative or foreign path would otherwise lead to.
QString MissingFileFolder(const QString &path, const QString &folder, const QString &otherFolder);

// For files named inside a configuration: the path itself, else its file name in firstFolder, else in
// secondFolder (a name the original platform stored, where neither has it exactly, without regard to case in
// the same order); otherwise the user is asked for the file (false and an empty path on cancel). In batch
// mode the miss is logged and ends the batch with code -5. A file found is given with '/' separators.
bool LocateFile(QString &path, const QString &secondFolder, const QString &firstFolder);

// For files named inside a scenario: an absolute path as it stands; a relative one in folder 1 or folder
// 2, asking which when it lies in both and the folders differ (batch mode takes folder 1). On cancel the
// path stays as it was and the result is false; a miss is handled as by LocateFile.
bool ResolveFilePath(QString &path, const QString &folder2, const QString &folder1);

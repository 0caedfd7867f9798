#pragma once

#include <QString>

#include <functional>

// A file failure told to the user: the text followed by the file's name, with the cause of the error number
// (a full disk, no rights, ...) on a line below it when one is given. The message service registers how it is
// shown (a warning box; while batch control runs, a line of the batch log with result code 1, as every file
// failure); a program without it writes the text to its error output.
void ShowFileFailure(const QString &text, const QString &fileName, int error);

// Shows "Не могу открыть файл <name>" as a file failure.
void ShowCannotOpen(const QString &fileName, int error = 0);
// "Не могу восстановить файл <name>": a file that a failed write of several files could not give back its
// old self; shown and logged as ShowCannotOpen.
void ShowCannotRestore(const QString &fileName, int error = 0);
// "Не могу удалить файл <name>", shown and logged as ShowCannotOpen.
void ShowCannotRemove(const QString &fileName, int error = 0);

using TFileFailureTeller = std::function<void(const QString &text, const QString &fileName, int error)>;
void SetFileFailureTeller(TFileFailureTeller teller);

// "Файл не принят и оставлен как есть <name>": a file under one of the program's marked names that the
// program did not write as it stands (a damaged or foreign journal, a pipe or a folder under such a name),
// shown and logged as ShowCannotOpen.
void ShowFileLeftAlone(const QString &fileName);

// A page from which a roll-back could not take out what the write it takes back put there, as another program
// wrote over it or after it meanwhile (a shared folder): the page is left as it stands, told by name; shown and
// logged as ShowCannotOpen. `entry`: the label (time and comment) of the entry the write made, when it was one,
// to look for.
void ShowWriteLeftInFile(const QString &fileName, const QString &entry = {});

// A change cut off in a folder whose file system gives no lock, taken back at the start without the lock: told
// by the lock file's name, with what it means and what to do.
void ShowPlayedBackUnlocked(const QString &lockFile);

// A journal of a write cut short that a start leaves for a later one, as the lock of its folder (the lock file's
// name) could not be had: the cause on the line below; shown and logged as ShowCannotOpen.
void ShowPlayBackPostponed(const QString &lockFile, int error);

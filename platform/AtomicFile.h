#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QSaveFile;

// Replaces the file with the given bytes through a temporary file in the same folder that is renamed over
// the old one, so a crash or a full disk never leaves half a file or no file. False (and the old file
// untouched, no temporary left behind) when the folder cannot be written or the bytes do not fit on the disk.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes);

// Renames a save file over its target only once every byte written has reached the disk. A save file keeps
// small writes in a buffer, and its own commit() renames even when that buffer could not be written out (a
// full disk, a file-size limit). False discards the new file and leaves the old one.
bool CommitWhenWritten(QSaveFile &file);

// A write killed between its temporary file's completion and the rename leaves that file beside the
// target: the target's name, a dot and six random letters. Removes such copies from the folder where the
// target exists and matches one of the name filters. A suffix a person would choose (one case throughout,
// or a capital and then lower case, as "backup" or "Backup") is never taken for one.
void RemoveAtomicWriteLeftovers(const QString &folder, const QStringList &nameFilters);

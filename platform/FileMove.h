#pragma once

#include <QString>

// Moves a file without ever losing it: renames without replacing; across file systems copies into a
// marked, locked temporary beside the target, syncs it, checks its size, renames it in, and only then
// removes the source. False with the source kept and no temporary left on any failure (target exists,
// no space, no permission, ...); `error`, when given, receives the reason as the user reads it (FileErrorText).
// A folder moves only within its file system; a symbolic link moves as a link.
bool MoveFileSafely(const QString &source, const QString &target, QString *error = nullptr);

// Copies a file onto a name no file holds, through the same marked, locked temporary, with the source's
// permissions and time: the copy appears whole or not at all, and nothing is replaced. A copy whose folder
// cannot be synced once it is renamed in goes again: false means no copy.
bool CopyFileSafely(const QString &source, const QString &target, QString *error = nullptr);

// The text a symbolic link holds (where it points, as it was written); false when the path is no link.
bool ReadLinkText(const QString &link, QString &text);

// Makes `target` a symbolic link holding `text`, replacing the file or link of that name but never a folder:
// a name taken is replaced by a link made beside it under a marked name and renamed over it, so the name
// holds the old entry or the new link, never nothing; the folder is synced then.
bool ReplaceWithLink(const QString &target, const QString &text, QString *error = nullptr);

#pragma once

#include <QString>
#include <QStringList>

// The names a folder holds ("." and ".." left out), sorted: 0, or the error number when the folder cannot be
// opened or read to its end (a folder that is not there holds no names: ENOENT). A listing that failed part-way
// is no listing: a caller that decides by what the folder holds must not take a part of it for the whole.
int ReadFolderNames(const QString &folder, QStringList &names);

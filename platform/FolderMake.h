#pragma once

#include <QString>

// Makes the folder and every folder above it that is missing, as QDir::mkpath does, each new folder's name
// brought to the disk in the folder that holds it before the next one is made and before anything is put into
// it. A file system that does not keep names in order (a network share, ext4 without ordered data) may write a
// new folder's name long after the files committed into it: a power cut in between would take the folder with
// files whose commit had been synced and relied on (a journal naming them, an entry told as written). True
// when the folder stands (a link to a folder too); false, with errno, when a folder could not be made or its
// name synced.
bool MakeFolderPath(const QString &path);

#pragma once

#include <QString>

// Paths made from a name a user typed or a file stored, taken as files of the disk. Qt reads a path that
// begins with ':' as one of its resources: QDir::filePath(":x") gives ":x" whatever the folder, and QFile,
// QFileInfo and QDir then look into the program's resources, never at the file ":x" of the folder.

// The name within the folder: an absolute name ('/' first) as it stands, any other after the folder and one
// '/' (none added after a folder that ends in one). Without a folder, the name in the working folder.
QString PathInFolder(const QString &folder, const QString &name);

// The path as a file of the disk: one that begins with ':' is read in the working folder ("./:x"); any other
// as it stands.
QString DiskPath(const QString &path);

#pragma once

#include <QByteArray>
#include <QString>

// A mask or weighting file lies in a folder others may write too (a shared mask folder, a peer's): what its
// readers take from it is bounded. The largest file the program writes of points is a graph's curve saved as a
// mask, some 16384 points of about 30 bytes a line, under half a megabyte; a user's hand-made file has tens of
// lines. Sixteen megabytes hold more than half a million points, well above both, and still read in a moment.
inline constexpr qint64 kLargestPointFile = qint64(16) * 1024 * 1024;

// The bytes of the file at `path` (a link the user made is followed), read without blocking: empty when they
// were read, else why not, for the reader to tell with the file's name. Only a regular file of at most
// kLargestPointFile bytes is read; a pipe, a device or a folder is refused, never waited on or read on without
// end.
QString ReadPointFileBytes(const QString &path, QByteArray &bytes);

#pragma once

#include "platform/IniDocument.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Up to three copies of the program run from one folder and write one R9.ini, often at the same moment (a
// logout closes them all). A writer therefore never writes back the whole text it once read: under a lock
// on the file, held across the read, the change and the write, it reads the file as it is then and makes
// over it only the changes it made itself to what it read.

enum class IniFileRead { Loaded, Missing, Unreadable };
// The file's bytes; Missing, with none, when there is no file.
IniFileRead ReadIniFileBytes(const QString &fileName, QByteArray &bytes);

// What a writer that read `base` and wants `wanted` leaves over a file whose text is `current` now:
// `wanted` itself while the file is as the writer read it, else `current` with the writer's changes made.
IniDocument MergedOver(const QByteArray &current, const QByteArray &base, const IniDocument &wanted);

// Writes the changes from `base` to `wanted` over the file as it is, under its lock, by temporary file and
// rename; the text written (its bytes into `bytes` when given), or nothing when the file exists but cannot
// be read or cannot be written (it keeps its old text then, and `error` the system's error number).
std::optional<IniDocument> WriteIniChanges(const QString &fileName, const QByteArray &base, const IniDocument &wanted,
                                           int *error = nullptr, QByteArray *bytes = nullptr);

#pragma once

#include <QString>

class TCustomIniFile;

// A number of an INI configuration. A key the file lacks takes `missing`, as its reader's rule gives (often
// the value in force). A value that is no number takes `start`, what a freshly started program holds for the
// key, so that a damaged file gives the same at every load whatever was loaded before; the key is noted
// with that value for the user (TCustomIniFile::UnreadableKeys, UnreadableTaken).
int ReadConfigInteger(TCustomIniFile &ini, const QString &section, const QString &key, int missing, int start);
// A value that reads as no finite float (a damaged file: "nan", "1e300") is no number of the field's kind.
float ReadConfigFloat(TCustomIniFile &ini, const QString &section, const QString &key, double missing, float start);
// For the recording windows' times, held in double precision.
double ReadConfigDouble(TCustomIniFile &ini, const QString &section, const QString &key, double missing, double start);

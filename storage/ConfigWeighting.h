#pragma once

#include <QString>

struct ConfigFileNames;

// The weighting characteristic named inside a configuration goes into force: the file is looked for as
// every file named inside a configuration is (LocateFile), and `path` becomes the file found, empty when
// the user gave none. Without a file, with one that cannot be read, one without points or one that has
// lines that are no points (each told, the last with each such line), the characteristic is empty (false).
bool LoadWeightingFile(QString &path, const ConfigFileNames &names);

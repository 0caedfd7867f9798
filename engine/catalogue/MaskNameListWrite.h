#pragma once

#include "engine/catalogue/MaskNameList.h"

// The writing side of the mask names. They go and come back with the parameter tables, so a write goes
// through their owner (storage/SettingsLayer) or a unit that writes the tables by its rule; the layers check
// lists the few units that may include this header.

// The list itself, to write.
QStringList &WritableMaskNameList();

// Stores a row's template name: appended when index is below 0 (index then names the new entry), else
// replacing the entry at index. An index beyond the list (from a damaged configuration) is treated as
// no name, so nothing is written outside the list.
void StoreMaskName(int16_t &index, const QString &names);

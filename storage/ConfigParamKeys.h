#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TCustomIniFile;
struct ConfigFileNames;
struct ParamDescriptor;
struct ParamSettings;

// The parameter-table sections of an INI configuration: the user settings of every row of the seven
// tables, and the mask templates of the norms of rows judged by mask files. Reading changes the live
// rows at once; the masks it builds wait in PendingMaskArray until they are swapped into force.

// The tables in the order of the file, with the names of their sections ("Настройка параметров " + name).
struct ConfigParamTable {
    int32_t SignalKind;
    const char16_t *Name;
};
inline constexpr ConfigParamTable ConfigParamTables[] = {{1, u"SIN"}, {2, u"SIN2"},   {3, u"МЧС"}, {4, u"ПСС"},
                                                         {5, u"ШУМ"}, {6, u"МИРВАК"}, {7, u"SYNC"}};

// The masks in force (MaskArray) give a row's templates: stored relative to names.MaskDir.
void WriteParamRow(const ParamDescriptor &row, TCustomIniFile &ini, const QString &tableName,
                   const ConfigFileNames &names);

// Values a damaged file could hold out of range are not taken: a template count is bounded by the keys the
// section has, a scale by 1..200 percent. A value that is no number (a number that is not finite too) takes
// the row's value in `start`, the settings the program starts with, switches as well as numbers, and the
// file object notes it with that value (UnreadableKeys).
void ReadParamRow(ParamDescriptor &row, const ParamSettings &start, TCustomIniFile &ini, const QString &tableName,
                  const ConfigFileNames &names);

// Builds the mask of one norm (which: 1 lower, 0 upper) from its templates (absolute paths) into
// PendingMaskArray[slot][which]. Each template is looked for where files named inside configurations are
// (LocateFile); the path found is written back under the key it came from. A template that cannot be
// found builds no mask. Returns the text for the row's MaskNameList entry: the bare file names of the
// templates in the mask, each followed by ";", or empty without a mask.
QString LoadMaskTemplates(const ParamDescriptor &row, TCustomIniFile &ini, QStringList paths, int scale, int slot,
                          int which, const QString &tableName, const QString &prefix, const ConfigFileNames &names);

// Every row of the seven tables, in file order.
void WriteParamTables(TCustomIniFile &ini, const ConfigFileNames &names);
void ReadParamTables(TCustomIniFile &ini, const ConfigFileNames &names);

// The lower norm the file gives one row of a table (by signal kind), read as ReadParamTables reads it but
// without changing the row: the row's own norm where the file has none, or where the row is judged by
// mask files; 0 for a row the table does not have.
float ReadParamLowerNorm(TCustomIniFile &ini, int32_t signalKind, int32_t row);

// The key the writer always writes last in a table's section: the colour of its last row; empty for a
// section of no table.
QString ParamTableSectionEnd(const QString &section);

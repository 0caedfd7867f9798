#pragma once

#include "platform/IniFile.h"
#include "state/FileNameList.h"
#include "storage/ConfigDamage.h"
#include "storage/DeviceSettingsKeys.h"
#include "storage/GeneratorStateChoice.h"
#include "storage/SettingsLayer.h"
#include "support/QStringPrinting.h"

#include <QStringList>

// What the load of a configuration saved now would call damaged in its instrument sections: the keys it would bring
// into range and the values it would not read as numbers. The record is the one a save writes (the user's, with the
// generator states its choice stores), written and read back in memory, so that nothing of the program's own moves:
// no file, no message pumped, the weighting's name read into a list of its own.
inline QStringList SavedRecordDamage() {
    TDeviceSettings copy = UsersSettingsToSave();
    ComputeGeneratorStateChoice(copy);
    StoreGeneratorStateChoice(copy);
    QStringList fileNames = FileNameList;
    const ConfigFileNames names{QString(), &fileNames, QString()};
    TMemIniFile ini(QStringLiteral("saved-record-check.cfg"), TMemIniFile::Start::Empty);
    WriteDeviceSettingsKeys(ini, copy, names);
    TDeviceSettings read = copy;
    QStringList damage;
    ReadDeviceSettingsKeys(ini, read, names, &damage);
    return damage + UnreadableValues(ini);
}

/*
 * Loads one configuration file into a row of the current scenario. The values come from a cache of
 * earlier reads, from an INI file recognised by its marker section, or from a binary file read
 * through the legacy version check and the settings snapshot. Every path first prepares the row
 * with PrepareRow, which inserts a new row or re-points an existing one and sets
 * ScenarioInsertIndex, and only then fills it. TConfigRowReads keeps INI results by file name,
 * together with the live settings record they were read against.
 */
#include "protocols/ScenarioConfigRows.h"

#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioRowEstimate.h"
#include "state/FileNameList.h"
#include "storage/ConfigDamage.h"
#include "storage/Configuration.h"
#include "storage/LegacyConfiguration.h"
#include "storage/SettingsSnapshotApply.h"

#include <QBuffer>
#include <QFile>

#include <cstring>

namespace {

const QString IniMarkerSection = QStringLiteral("Общие R9");

// The row that the configuration fills: a new one at `index`, or the one there with its path replaced.
bool PrepareRow(const QString &fileName, bool add, int index) {
    TScenarClass &scenario = *CurrentScenario;
    if (add) {
        // The row count is checked before inserting; a refusal or a failed insert returns false
        // before any file name is pooled.
        if (RefuseRowCount(scenario, scenario.RowCount() + 1) || !InsertConfigRow(scenario, index))
            return false;
        scenario.Rows[std::size_t(index)].ConfigIndex = TakeFileNameEntry(fileName);
    } else {
        if (index < 0 || index >= scenario.RowCount())
            return false;
        int16_t &pooled = scenario.Rows[std::size_t(index)].ConfigIndex;
        // The row's existing pool entry takes the new name where it can; otherwise a fresh entry
        // is taken and the row points at it.
        if (!ReplaceTakenFileNameEntry(pooled, fileName))
            pooled = TakeFileNameEntry(fileName);
    }
    ScenarioInsertIndex = index;
    return true;
}

void FillPreparedRow(const ScenarioRowConfig &read) {
    SetRowFromConfig(read.Settings, read.NoiseTimerNorm, read.MttsTimerNorm, read.SinTimerNorm);
}

// A batch run ends on it, as on a refused version: it must not go on as if the scenario had been loaded.
void ReportUnreadable(const QString &text) {
    ShowMessage({text, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok, BatchCloseCode, 0});
}

bool ReadBinaryConfig(const QString &fileName, bool add, int index) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportUnreadable(LoadStr(413) + u' ' + fileName);
        return false;
    }
    QByteArray bytes = file.readAll();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    QByteArray version;
    // The version is read before the row is prepared, so a refused version leaves the scenario
    // unchanged.
    if (!ReadLegacyVersion(stream, fileName, version) || !PrepareRow(fileName, add, index))
        return false;
    QString error;
    if (ApplySettingsSnapshot(stream, SnapshotMode::ScenarioRow, version, &error))
        return true;
    // Only a row this call inserted is removed; a replaced row keeps its new path.
    if (add)
        DeleteConfigRow(*CurrentScenario, index);
    ReportUnreadable(fileName + QStringLiteral(":\n") + error);
    return false;
}

} // namespace

bool ReadConfigIntoRow(const QString &fileName, bool add, int index, TConfigRowReads *reads) {
    if (!CurrentScenario)
        return false;
    if (const ScenarioRowConfig *known = reads ? reads->Find(fileName) : nullptr) {
        if (!PrepareRow(fileName, add, index))
            return false;
        FillPreparedRow(*known);
        return true;
    }
    TMemIniFile ini(fileName);
    // A file without the marker section is taken as binary.
    if (!ini.SectionExists(IniMarkerSection))
        return ReadBinaryConfig(fileName, add, index);
    if (!PrepareRow(fileName, add, index))
        return false;
    const ScenarioRowConfig read = ReadScenarioRowConfig(ini);
    // The row shows what was read: a value the file does not give as a number is told, as a load tells it.
    ConfigDamage damage;
    damage.Unreadable = UnreadableValues(ini);
    // Damage is only reported here; the row is still filled and the call returns true.
    ReportConfigDamage(fileName, damage);
    if (reads)
        reads->Remember(fileName, read);
    FillPreparedRow(read);
    return true;
}

const ScenarioRowConfig *TConfigRowReads::Find(const QString &fileName) const {
    const auto found = entries_.constFind(fileName);
    // A remembered read counts only while the live settings are byte for byte the record it was
    // read against; any change since then makes this a miss, and the file is read again.
    if (found == entries_.constEnd() || std::memcmp(&found->Base, DeviceSettings, sizeof(TDeviceSettings)) != 0)
        return nullptr;
    return &found->Read;
}

void TConfigRowReads::Remember(const QString &fileName, const ScenarioRowConfig &read) {
    // QHash::insert replaces an earlier entry for the same name, so a re-read refreshes both the
    // record and the values.
    entries_.insert(fileName, {*DeviceSettings, read});
}

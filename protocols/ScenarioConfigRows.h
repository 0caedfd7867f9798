#pragma once

#include "state/DeviceSettings.h"
#include "storage/Configuration.h"

#include <QHash>
#include <QString>

// A configuration file read into a row of the current scenario: the row's path, remote link, timer
// norms, averaging time, counting mode, ADC index, class and estimated duration.

// With `add` a new row is inserted at `index` and the path pooled for it; without, the row at `index`
// keeps its pool entry, which takes the file name (the file may be a replacement the user chose). An INI
// configuration goes through the INI loader's scenario mode; a binary one through the version check and
// the settings snapshot's scenario mode. False, after a message and with the scenario as it was, when a
// binary configuration is refused or damaged or the file cannot be read. Nothing the user set changes:
// the live settings, parameter tables and weighting stay as they were.
// With `reads`, an INI configuration already read there for an earlier row is not read again (see
// TConfigRowReads), and one read now is remembered there.
class TConfigRowReads;
bool ReadConfigIntoRow(const QString &fileName, bool add, int index, TConfigRowReads *reads = nullptr);

// The INI configurations read while the grid is filled. A scenario names a few configurations in many rows
// and reading one takes a thousand keys, so within one fill each file is read once and its later rows take
// what that read gave: the file is taken as unchanged for the moment the fill lasts, and the live settings
// record the read started from must be unchanged too.
class TConfigRowReads {
public:
    const ScenarioRowConfig *Find(const QString &fileName) const;
    void Remember(const QString &fileName, const ScenarioRowConfig &read);

private:
    struct Entry {
        TDeviceSettings Base; // the live record when the file was read
        ScenarioRowConfig Read;
    };
    QHash<QString, Entry> entries_;
};

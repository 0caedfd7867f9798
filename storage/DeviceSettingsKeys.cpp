#include "storage/DeviceSettingsKeys.h"

#include "storage/ConfigNumber.h"
#include "storage/DeviceSettingsKeyTable.h"

#include "chartlib/Chartlib.h"
#include "platform/IniFile.h"
#include "platform/StoredPath.h"
#include "state/FileNameList.h"
#include "state/SettingsBounds.h"
#include "state/SettingsFieldAt.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

using Key = DeviceSettingsKey;

// Integers as written: signed or unsigned at the field's width; the preset halves as unsigned bytes.
int IntegerOf(const TDeviceSettings &record, const Key &key) {
    switch (key.FieldWidth) {
    case Key::Width::I8:
        return FieldAt<int8_t>(record, key.Offset);
    case Key::Width::U8:
        return FieldAt<uint8_t>(record, key.Offset);
    case Key::Width::I16:
        return FieldAt<int16_t>(record, key.Offset);
    case Key::Width::HighByte:
        return (uint16_t(FieldAt<int16_t>(record, key.Offset)) >> 8) & 0xFF;
    case Key::Width::LowByte:
        return uint16_t(FieldAt<int16_t>(record, key.Offset)) & 0xFF;
    default:
        return FieldAt<int32_t>(record, key.Offset);
    }
}

// A value read keeps the low bytes that fit the field.
void SetInteger(TDeviceSettings &record, const Key &key, int value) {
    const uint16_t presets = uint16_t(FieldAt<int16_t>(record, key.Offset));
    switch (key.FieldWidth) {
    case Key::Width::I8:
    case Key::Width::U8:
        SetFieldAt(record, key.Offset, uint8_t(value));
        break;
    case Key::Width::I16:
        SetFieldAt(record, key.Offset, uint16_t(value));
        break;
    case Key::Width::HighByte:
        SetFieldAt(record, key.Offset, uint16_t((presets & 0x00FF) | ((value & 0xFF) << 8)));
        break;
    case Key::Width::LowByte:
        SetFieldAt(record, key.Offset, uint16_t((presets & 0xFF00) | (value & 0xFF)));
        break;
    default:
        SetFieldAt(record, key.Offset, int32_t(value));
        break;
    }
}

double Rounded(Key::Rounding rounding, double value) {
    switch (rounding) {
    case Key::Rounding::Frequency:
        return RoundFrequency(value);
    case Key::Rounding::ThreeDecimals:
        return RoundTo3Decimals(value);
    case Key::Rounding::None:
        break;
    }
    return value;
}

// Where a preset list lies: its rows end where its count byte starts.
struct PresetList {
    std::size_t FirstRow;
    int Capacity;
};

PresetList PresetListOf(const Key &key) {
    const int capacity = key.Step == Key::After::MasterRows ? MasterSetCapacity : MirvakSetCapacity;
    return {key.Offset - std::size_t(capacity) * sizeof(SetEntry), capacity};
}

QString RowKey(int row, const char *what) {
    return QStringLiteral("Строка набора №") + QString::number(row) + QString::fromUtf8(what);
}

int StoredRows(const TDeviceSettings &record, const Key &key) {
    const PresetList list = PresetListOf(key);
    return std::clamp<int>(FieldAt<int8_t>(record, key.Offset), 0, std::min(MaxStoredRowCount, list.Capacity));
}

// The master that an "Автомат по времени" key belongs to runs when its State (after Interval) is set.
bool MasterRunsUnderLink(const TDeviceSettings &record, const Key &key) {
    constexpr std::size_t toState = offsetof(MasterBlock, State) - offsetof(MasterBlock, AutoByTime);
    return record.ConnectState >= 1 && FieldAt<int32_t>(record, key.Offset + toState) >= 1;
}

void WriteKey(TCustomIniFile &ini, const TDeviceSettings &copy, const Key &key, const ConfigFileNames &names) {
    const QString section = QString::fromUtf16(key.Section);
    const QString ident = QString::fromUtf16(key.Key);
    if (key.FieldWidth == Key::Width::Text) {
        const int index = copy.WeightingIndex;
        if (index < 0 || !names.FileNameList || index >= names.FileNameList->size())
            return;
        ini.WriteString(section, ident, TPathFolder(names.MaskDir).Relative(names.FileNameList->at(index)));
        return;
    }
    if (key.FieldWidth == Key::Width::F32) {
        ini.WriteFloat(section, ident, Rounded(key.Round, FieldAt<float>(copy, key.Offset)));
        return;
    }
    const bool forcedOn = key.Step == Key::After::AutoByTime && MasterRunsUnderLink(copy, key);
    ini.WriteInteger(section, ident, forcedOn ? 1 : IntegerOf(copy, key));
    if (key.Step != Key::After::MasterRows && key.Step != Key::After::MirvakRows)
        return;
    const PresetList list = PresetListOf(key);
    for (int row = 1; row <= StoredRows(copy, key); ++row) {
        const std::size_t at = list.FirstRow + std::size_t(row - 1) * sizeof(SetEntry);
        ini.WriteInteger(section, RowKey(row, " вкл"), FieldAt<uint8_t>(copy, at + offsetof(SetEntry, Checked)));
        ini.WriteFloat(section, RowKey(row, " значение"),
                       Rounded(key.Round, FieldAt<float>(copy, at + offsetof(SetEntry, Value))));
    }
}

// Everything a read needs besides the file: the live record and the ratio of the maximum frequencies.
class KeyReader {
public:
    KeyReader(TCustomIniFile &ini, TDeviceSettings &copy, const ConfigFileNames &names, QStringList *outOfRange)
        : ini_(ini), copy_(copy), live_(*DeviceSettings), names_(names), outOfRange_(outOfRange) {}

    QString Read() {
        version_ = ini_.ReadString(QStringLiteral("Общие"), QStringLiteral("Версия"),
                                   QString::fromLatin1(UnversionedConfigText));
        for (const Key &key : DeviceSettingsKeyTable())
            ReadKey(key);
        // A damaged or hand-edited value is put into force as the settings pages would put it: out of its
        // range it would index past a table, count or divide wrongly, or reach the instrument and the peer.
        const TDeviceSettings read = copy_;
        const std::vector<std::size_t> moved = BringSettingsIntoBounds(copy_);
        for (const Key &key : DeviceSettingsKeyTable())
            if (std::find(moved.begin(), moved.end(), key.Offset) != moved.end() && MovedFar(key, read))
                NoteOutOfRange(key);
        SnapControlTones();
        // Named in the order of the file.
        if (outOfRange_)
            for (const Key &key : DeviceSettingsKeyTable())
                if (noted_.contains(&key))
                    outOfRange_->append(u'[' + QString::fromUtf16(key.Section) + QStringLiteral("] ") +
                                        QString::fromUtf16(key.Key));
        return version_;
    }

private:
    double FloatDefault(const Key &key, double current) const {
        switch (key.Default) {
        case Key::Missing::CurrentScaled:
            return Rounded(key.Round, current * scale_);
        case Key::Missing::Constant:
            return key.Constant;
        case Key::Missing::LowestBin:
            return Rounded(key.Round, live_.SampleRate / 1024.0);
        case Key::Missing::MaxFrequency:
            return Rounded(key.Round, live_.MaxFrequency);
        default:
            return Rounded(key.Round, current);
        }
    }

    // What a missing key gives a freshly started program, for a value that is no number: taken from the
    // start record and the file's own maximum frequency only, never from what was loaded before. The start
    // values are the program's own and need no rounding.
    double StartDefault(const Key &key, std::size_t offset) const {
        const double value = FieldAt<float>(start_, offset);
        switch (key.Default) {
        case Key::Missing::CurrentScaled:
            return value * (double(copy_.MaxFrequency) / start_.MaxFrequency);
        case Key::Missing::Constant:
            return key.Constant;
        case Key::Missing::LowestBin:
            return start_.SampleRate / 1024.0;
        case Key::Missing::MaxFrequency:
            return start_.MaxFrequency;
        default:
            return value;
        }
    }

    int StartInteger(const Key &key) const {
        return key.Default == Key::Missing::Constant ? int(key.Constant) : IntegerOf(start_, key);
    }

    float ReadFloat(const QString &section, const QString &ident, const Key &key, std::size_t offset) {
        return ReadConfigFloat(ini_, section, ident, FloatDefault(key, FieldAt<float>(copy_, offset)),
                               float(StartDefault(key, offset)));
    }

    // Whether the bounds moved the key's value by more than the writer's rounding can put it past a limit
    // (half its last decimal, and the 0.0001 that frequencies get first): such a value was the program's
    // own, not the file's damage.
    bool MovedFar(const Key &key, const TDeviceSettings &read) const {
        if (key.FieldWidth != Key::Width::F32)
            return IntegerOf(read, key) != IntegerOf(copy_, key);
        const double before = FieldAt<float>(read, key.Offset);
        const double after = FieldAt<float>(copy_, key.Offset);
        const double rounding = key.Round == Key::Rounding::None ? 1e-6 * std::max(1.0, std::abs(before)) : 0.0006;
        return std::abs(before - after) > rounding;
    }

    void NoteOutOfRange(const Key &key) { noted_.insert(&key); }

    void ReadKey(const Key &key) {
        const QString section = QString::fromUtf16(key.Section);
        const QString ident = QString::fromUtf16(key.Key);
        if (key.Default == Key::Missing::WrittenOnly)
            return;
        if (key.FieldWidth == Key::Width::Text)
            ReadWeighting(ini_.ReadString(section, ident, QString()));
        else if (key.FieldWidth == Key::Width::F32)
            SetFieldAt(copy_, key.Offset, ReadFloat(section, ident, key, key.Offset));
        else
            SetInteger(
                copy_, key,
                ReadConfigInteger(ini_, section, ident,
                                  key.Default == Key::Missing::Constant ? int(key.Constant) : IntegerOf(copy_, key),
                                  StartInteger(key)));
        Recompute(key, section);
    }

    void Recompute(const Key &key, const QString &section) {
        switch (key.Step) {
        case Key::After::MaxFrequency:
            // A damaged file's maximum frequency would divide by zero or scale by nonsense further on.
            if (!(std::isfinite(copy_.MaxFrequency) && copy_.MaxFrequency > 0)) {
                copy_.MaxFrequency = live_.MaxFrequency;
                NoteOutOfRange(key);
            }
            copy_.SampleRate = 2.5f * copy_.MaxFrequency;
            scale_ = double(copy_.MaxFrequency) / live_.MaxFrequency;
            copy_.Sin.MinFreq = copy_.SampleRate / 1024;
            copy_.Sin2.MinFreq = copy_.SampleRate / 256;
            copy_.Mtts.MinFreq = 2 * copy_.SampleRate / 1024;
            break;
        case Key::After::AdcSizeIndex:
        case Key::After::SpectrumStepIndex:
            RecomputeBlockSizeFields(copy_);
            break;
        case Key::After::MaxLevelIndex:
            // Files before V6.00 counted the maximum levels from another first entry: their last one stays the
            // last. An index no list holds is left for the bounds, which tell it.
            if (version_.toLatin1() < QByteArray(UnversionedConfigText) && copy_.MaxLevelIndex >= 0 &&
                copy_.MaxLevelIndex < MaxLevelItems)
                copy_.MaxLevelIndex = int8_t(std::min(copy_.MaxLevelIndex + 1, MaxLevelItems - 1));
            break;
        case Key::After::ControlFN:
            RecomputeControlToneFields(copy_);
            break;
        case Key::After::MasterRows:
        case Key::After::MirvakRows:
            ReadRows(key, section);
            break;
        case Key::After::MirvakFcN:
            if (copy_.Mirvak.FcN < copy_.Mirvak.Fc1) {
                const float fc1 = copy_.Mirvak.Fc1;
                copy_.Mirvak.Fc1 = copy_.Mirvak.FcN;
                copy_.Mirvak.FcN = fc1;
            }
            break;
        case Key::After::MirvakRunState:
            // The file's run state is the whole run's: a run it stores is to run, one it does not store is not
            // left asked to run by the record it was read over.
            copy_.Mirvak.RunActive = copy_.Mirvak.RunState > 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }

    // The control multitone's band lies on the grid the program keeps it on (the analysis band's): a file's
    // band off it is moved there as it comes into force, and told with the keys brought into range. The writer's
    // rounding of a band on the grid (5.078125 kHz written 5.07813) is no damage.
    void SnapControlTones() {
        const TDeviceSettings read = copy_;
        SnapControlBand(copy_);
        for (const Key &key : DeviceSettingsKeyTable())
            if ((key.Offset == offsetof(TDeviceSettings, ControlF1) ||
                 key.Offset == offsetof(TDeviceSettings, ControlFN)) &&
                MovedFar(key, read))
                NoteOutOfRange(key);
    }

    void ReadRows(const Key &key, const QString &section) {
        // A negative count byte would read as an empty list anyway; stored as 0 it stays one.
        const int rows = StoredRows(copy_, key);
        if (rows != FieldAt<int8_t>(copy_, key.Offset) ||
            ReadConfigInteger(ini_, section, QString::fromUtf16(key.Key), rows, rows) != rows)
            NoteOutOfRange(key);
        SetFieldAt(copy_, key.Offset, int8_t(rows));
        const PresetList list = PresetListOf(key);
        for (int row = 1; row <= rows; ++row) {
            const std::size_t at = list.FirstRow + std::size_t(row - 1) * sizeof(SetEntry);
            const std::size_t checked = at + offsetof(SetEntry, Checked);
            const int on = ReadConfigInteger(ini_, section, RowKey(row, " вкл"), FieldAt<uint8_t>(copy_, checked),
                                             FieldAt<uint8_t>(start_, checked));
            SetFieldAt(copy_, checked, uint8_t(on != 0 ? 1 : 0));
            const std::size_t value = at + offsetof(SetEntry, Value);
            SetFieldAt(copy_, value, ReadFloat(section, RowKey(row, " значение"), key, value));
        }
    }

    // An empty path is kept as well: the weighting then has no points.
    void ReadWeighting(QString path) {
        if (!names_.FileNameList)
            return;
        path = TPathFolder(names_.MaskDir).Absolute(path);
        QStringList &list = *names_.FileNameList;
        const int index = live_.WeightingIndex;
        if (index < 0 || index >= list.size()) {
            copy_.WeightingIndex = AppendFileName(list, path);
        } else {
            list[index] = path;
            copy_.WeightingIndex = int16_t(index);
        }
    }

    TCustomIniFile &ini_;
    TDeviceSettings &copy_;
    const TDeviceSettings live_;
    const TDeviceSettings &start_ = DefaultDeviceSettings();
    const ConfigFileNames &names_;
    QStringList *outOfRange_;
    QSet<const Key *> noted_;
    QString version_;
    double scale_ = 1.0;
};

} // namespace

void WriteDeviceSettingsKeys(TCustomIniFile &ini, const TDeviceSettings &copy, const ConfigFileNames &names) {
    for (const Key &key : DeviceSettingsKeyTable())
        WriteKey(ini, copy, key, names);
}

QString ReadDeviceSettingsKeys(TCustomIniFile &ini, TDeviceSettings &copy, const ConfigFileNames &names,
                               QStringList *outOfRange) {
    return KeyReader(ini, copy, names, outOfRange).Read();
}

void CopyEditedKeyFields(TDeviceSettings &to, const TDeviceSettings &before, const TDeviceSettings &after) {
    for (const Key &key : DeviceSettingsKeyTable()) {
        // The weighting file's index points into this run's list of names, which is never laid.
        if (key.FieldWidth == Key::Width::Text)
            continue;
        // Integers and the bits of floats alike.
        const int value = IntegerOf(after, key);
        if (value != IntegerOf(before, key))
            SetInteger(to, key, value);
    }
}

QString DeviceSettingsSectionEnd(const QString &section) {
    QString last;
    for (const Key &key : DeviceSettingsKeyTable())
        if (section.compare(QString::fromUtf16(key.Section), Qt::CaseInsensitive) == 0)
            last = QString::fromUtf16(key.Key);
    return last;
}

/*
 * Reads and writes the program options and the time-diagram series as INI sections, and puts the
 * options it reads into force. A read starts from the options in force, so a key the file lacks
 * keeps its current value, while an unparsable key takes the start-up default. SetProgramOptions
 * clamps the precision, hands the record on to UserSetOptions and redraws the views that depend on
 * precision when it changed. ConfigOptionsSectionEnd gives the key that each writer here writes
 * last.
 */
#include "storage/ConfigOptions.h"

#include "chartlib/Chartlib.h"
#include "engine/TimeSeries.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/IniFile.h"
#include "state/ProgramSettings.h"
#include "storage/ConfigNumber.h"
#include "storage/ConfigOptionsSources.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"

#include <algorithm>

namespace {

const QString RecordingSection = QStringLiteral("Сохранение результатов в файле данных");
const QString OptionsSection = QStringLiteral("Дополнительно");
const QString PlaybackSection = QStringLiteral("Воспроизведение результатов измерений из файла");
const QString TimeSeriesSection = QStringLiteral("Временные диаграммы");

const QString PrecisionKey = QStringLiteral("Точность представления числа");
const QString AutoWindowKey = QStringLiteral("Автоматическая смена окон");
const QString AutoProtocolKey = QStringLiteral("Автозапись протокола");
const QString UseRecordedKey = QStringLiteral("Использовать настройки из файла");
const QString PauseIndexKey = QStringLiteral("Индекс паузы при воспроизведении");
const QString SeriesCountKey = QStringLiteral("Всего графиков");

// The dialog offers 1 to 10 decimals; a damaged file must not make every value a page of zeros.
constexpr int MinPrecision = 1;
// SetProgramOptions and the reader both clamp to this range, e.g. 0 from a file becomes 1 and 15
// becomes 10.
constexpr int MaxPrecision = 10;

// "№3 вкл": numbered keys of the sections whose entries repeat.
QString NumberedKey(int n, const char *name) {
    return QStringLiteral("№") + QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(name);
}

int16_t ReadInt16(TCustomIniFile &ini, const QString &section, const QString &key, int16_t current, int16_t start) {
    // The value is clamped to the int16 range before narrowing, so 40000 in a file becomes 32767
    // rather than wrapping.
    return int16_t(std::clamp(ReadConfigInteger(ini, section, key, current, start), -32768, 32767));
}

// Line breaks would split the INI line; captions of curve rows carry one.
QString OneLine(QString text) {
    return text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
}

} // namespace

void SetProgramOptions(TProgramSettings options) {
    const int16_t before = ProgramSettings.Precision;
    options.Precision = int16_t(std::clamp(int(options.Precision), MinPrecision, MaxPrecision));
    // SetPrecisionZeros and the test below read ProgramSettings after UserSetOptions, so they
    // follow the options actually in force rather than the argument.
    UserSetOptions(options);
    SetPrecisionZeros(ProgramSettings.Precision);
    // The summaries, the parameter windows and the result tables were drawn at the precision before: a
    // configuration's load puts its settings in force before its options, and the windows the start restores
    // are built before the start's configuration is loaded.
    if (ProgramSettings.Precision != before) {
        ShowModeSummaries();
        RefreshParamTables();
    }
}

QString ConfigOptionsSectionEnd(const QString &section) {
    // The last key of each section: the last window's end key (with its doubled space, matching
    // the writer), the automatic-protocol key, the pause index and the series count. Section names
    // match case-insensitively, and an unknown section gives an empty string.
    const std::pair<const QString &, QString> ends[] = {
        {RecordingSection, NumberedKey(RecordingWindowCount, "Конец  записи")},
        {OptionsSection, AutoProtocolKey},
        {PlaybackSection, PauseIndexKey},
        {TimeSeriesSection, SeriesCountKey},
    };
    for (const auto &[name, key] : ends)
        if (section.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    return {};
}

void WriteRecordingOptions(TCustomIniFile &ini) {
    for (int n = 1; n <= RecordingWindowCount; ++n) {
        // Copied by value because the record is packed.
        const RecordingWindow window = ProgramSettings.RecordingWindows[n - 1];
        ini.WriteInteger(RecordingSection, NumberedKey(n, "вкл"), window.Enabled);
        ini.WriteFloat(RecordingSection, NumberedKey(n, "Начало записи"), window.Start);
        ini.WriteFloat(RecordingSection, NumberedKey(n, "Конец  записи"), window.End);
    }
    // Precision, the playback choice and the pause index are written as they are in force.
    ini.WriteInteger(OptionsSection, PrecisionKey, ProgramSettings.Precision);
    // A pairing's options are not the user's.
    const TProgramSettings users = UsersProgramSettings();
    ini.WriteInteger(OptionsSection, AutoWindowKey, users.AutoWindowChange);
    ini.WriteInteger(OptionsSection, AutoProtocolKey, users.AutoProtocol);
    ini.WriteInteger(PlaybackSection, UseRecordedKey, ProgramSettings.UseRecordedSettings);
    ini.WriteInteger(PlaybackSection, PauseIndexKey, ProgramSettings.PlaybackPauseIndex);
}

void ReadRecordingOptions(TCustomIniFile &ini) {
    // Starts from the options in force so that keys the file lacks keep their current values.
    TProgramSettings p = ProgramSettings;
    const TProgramSettings start = DefaultProgramSettings();
    for (int n = 1; n <= RecordingWindowCount; ++n) {
        RecordingWindow window = p.RecordingWindows[n - 1];
        const RecordingWindow first = start.RecordingWindows[n - 1];
        window.Enabled = ReadInt16(ini, RecordingSection, NumberedKey(n, "вкл"), window.Enabled, first.Enabled);
        window.Start =
            ReadConfigDouble(ini, RecordingSection, NumberedKey(n, "Начало записи"), window.Start, first.Start);
        window.End = ReadConfigDouble(ini, RecordingSection, NumberedKey(n, "Конец  записи"), window.End, first.End);
        p.RecordingWindows[n - 1] = window;
    }
    // A missing precision falls back to the one in force, an unparsable one to the default of 2;
    // either result is then clamped to 1..10.
    p.Precision = int16_t(std::clamp(ReadConfigInteger(ini, OptionsSection, PrecisionKey, p.Precision, start.Precision),
                                     MinPrecision, MaxPrecision));
    p.AutoWindowChange = ReadInt16(ini, OptionsSection, AutoWindowKey, p.AutoWindowChange, start.AutoWindowChange);
    p.AutoProtocol = ReadInt16(ini, OptionsSection, AutoProtocolKey, p.AutoProtocol, start.AutoProtocol);
    // Clamped to the int8 range before narrowing, e.g. 300 becomes 127.
    p.PlaybackPauseIndex = int8_t(std::clamp(
        ReadConfigInteger(ini, PlaybackSection, PauseIndexKey, p.PlaybackPauseIndex, start.PlaybackPauseIndex), -128,
        127));
    // Goes through SetProgramOptions so that the precision zeros and the redraws follow the load.
    SetProgramOptions(p);
}

void WriteTimeSeriesKeys(TCustomIniFile &ini) {
    int k = 0;
    // k numbers only the stored series, starting at 1, so the keys stay contiguous when slots in
    // between are empty or skipped.
    for (const std::unique_ptr<TimeSeries> &series : TimeSeriesSlots) {
        // A parameter row's series comes back from the row's own switch; only graph points are stored.
        if (!series || series->PointIndex == -1)
            continue;
        ++k;
        ini.WriteInteger(TimeSeriesSection, NumberedKey(k, "FormIndex"), series->UnitCode);
        ini.WriteString(TimeSeriesSection, NumberedKey(k, "Title"), OneLine(series->Caption));
        ini.WriteInteger(TimeSeriesSection, NumberedKey(k, "Color"), series->Colour);
        ini.WriteInteger(TimeSeriesSection, NumberedKey(k, "Index"), series->ParamId);
        ini.WriteInteger(TimeSeriesSection, NumberedKey(k, "Pos"), series->PointIndex);
    }
    // The count is written last, as ConfigOptionsSectionEnd expects for this section.
    ini.WriteInteger(TimeSeriesSection, SeriesCountKey, k);
}

void ReadTimeSeriesKeys(TCustomIniFile &ini) {
    // A missing or unparsable count reads as 0, so no series is bound; a larger count is cut down
    // to the slot count.
    const int count =
        std::clamp(ReadConfigInteger(ini, TimeSeriesSection, SeriesCountKey, 0, 0), 0, TimeSeriesSlotCount);
    for (int k = 1; k <= count; ++k) {
        const QString title = ini.ReadString(TimeSeriesSection, NumberedKey(k, "Title"), QString());
        // A missing or unparsable index falls back to -1 and a position to 0; the title is read as
        // text with an empty default.
        const int index = ReadConfigInteger(ini, TimeSeriesSection, NumberedKey(k, "Index"), -1, -1);
        const int position = ReadConfigInteger(ini, TimeSeriesSection, NumberedKey(k, "Pos"), 0, 0);
        BindSourceTimeSeries(title, index, position, false);
    }
}

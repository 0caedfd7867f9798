/*
 * Writes and reads the user settings of every parameter-table row to and from INI sections named
 * "Настройка параметров " plus the table's name, with keys built from the row's caption. The lower
 * and upper norms of a row go through one code path: a NormSide holds member pointers that pick
 * that side's fields. A norm is stored either as a number or, for rows with TextNorms 1, as
 * numbered template paths with a scale and a count. Reading such a norm builds a mask into
 * PendingMaskArray through LoadMaskTemplates and stores the names text it returns.
 * ParamTableSectionEnd relies on WriteParamRow writing the colour key last.
 */
#include "storage/ConfigParamKeys.h"

#include "engine/catalogue/ParamSettingsWrite.h"
#include "storage/ConfigNumber.h"
#include "storage/DeviceSettingsKeys.h"
#include "storage/FilePaths.h"

#include "chartlib/Chartlib.h"
#include "engine/catalogue/MaskCodeRange.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamTableBuilder.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/RowAnalysisLoan.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

// One norm of a row: its word in the keys, its side in the mask arrays and its fields.
struct NormSide {
    // Word ends every norm key of the side; Which indexes the side in SlotMask and
    // PendingMaskArray.
    const char16_t *Word;
    int32_t Which;
    // Member pointers let one function serve both sides: s.*side.Apply reaches ApplyLower or
    // ApplyUpper.
    uint8_t ParamSettings::*Apply;
    float ParamSettings::*Value;
    int16_t ParamSettings::*MaskName;
    uint8_t ParamDescriptor::*Allowed;
};

constexpr NormSide LowerNorm{u"снизу",
                             MaskLowerSide,
                             &ParamSettings::ApplyLower,
                             &ParamSettings::LowerNorm,
                             &ParamSettings::LowerMaskName,
                             &ParamDescriptor::LowerNormAllowed};
constexpr NormSide UpperNorm{u"сверху",
                             MaskUpperSide,
                             &ParamSettings::ApplyUpper,
                             &ParamSettings::UpperNorm,
                             &ParamSettings::UpperMaskName,
                             &ParamDescriptor::UpperNormAllowed};

// The scale of a mask in percent.
constexpr int MinMaskScale = 1;
// Applied both when the scale is read from a file and again when a mask is built.
constexpr int MaxMaskScale = 200;

// The last key of a row, in the order written.
const QString ColourKeySuffix = QStringLiteral(" Цвет параметра во временной диаграмме");

// For the table "SIN" this gives "Настройка параметров SIN".
QString SectionOf(const QString &tableName) {
    return QStringLiteral("Настройка параметров ") + tableName;
}

// Newlines are removed, so a caption shown on two lines still gives a key prefix on one line.
QString PrefixOf(const ParamDescriptor &row) {
    return QString::fromUtf8(row.Caption).remove(u'\n');
}

// Plain concatenation: prefix "P" with " Норма " on the lower side gives "P Норма снизу".
QString NormKey(const QString &prefix, const char16_t *what, const NormSide &side) {
    return prefix + QString::fromUtf16(what) + QString::fromUtf16(side.Word);
}

// Numbered from 1: the second template of a side ends in " #2".
QString TemplateKey(const QString &prefix, const NormSide &side, int n) {
    return NormKey(prefix, u" Имя шаблона ", side) + QStringLiteral(" #") + QString::number(n);
}

// Only the value 1 selects mask files; any other value keeps the norm as a number.
bool JudgedByMaskFiles(const ParamDescriptor &row) {
    return row.TextNorms == 1;
}

// Stored into the flag's byte, as every integer key is; a missing flag is off, one that is no number takes
// the row's start value (a judging switch may start on).
void ReadFlag(TCustomIniFile &ini, const QString &section, const QString &key, uint8_t &flag, uint8_t start) {
    flag = uint8_t(ReadConfigInteger(ini, section, key, 0, start));
}

// A missing value keeps the one in force, rounded as written; one that is no number takes the row's start
// value.
float ReadKeptFloat(TCustomIniFile &ini, const QString &section, const QString &key, float current, float start) {
    // The default is rounded as WriteNorm rounds, so a missing key leaves the same value a save
    // would write.
    return ReadConfigFloat(ini, section, key, RoundFrequency(current), start);
}

// The templates were just found, so a file gone meanwhile is looked for once more as a configuration's
// file is; a file that is no mask is reported and left out.
class ConfigTemplateChooser final : public TMaskFileChooser {
public:
    explicit ConfigTemplateChooser(const ConfigFileNames &names) : names_(names) {}
    // LocateFile updates `located` in place; a failed lookup returns an empty path.
    QString ReplaceMissing(const QString &path) override {
        QString located = path;
        return LocateFile(located, names_.MaskDir, names_.DirMaskFile) ? located : QString();
    }
    void ReportDamaged(const QString &path, const QString &reason) override {
        ShowMessage({LoadStr(279) + QStringLiteral(" '") + path + QStringLiteral("' не является файлом маски (") +
                         reason + QStringLiteral(") и не загружен!"),
                     LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
    }

private:
    // Held by reference, so the chooser must not outlive the names it was given; LoadMaskTemplates
    // keeps it local.
    const ConfigFileNames &names_;
};

// Any value other than MaskUpperSide maps to the lower side; LoadMaskTemplates checks `which`
// before calling.
const NormSide &SideOf(int which) {
    return which == MaskUpperSide ? UpperNorm : LowerNorm;
}

void WriteNorm(const ParamDescriptor &row, TCustomIniFile &ini, const QString &section, const QString &prefix,
               const NormSide &side, const ConfigFileNames &names) {
    if (!JudgedByMaskFiles(row)) {
        ini.WriteFloat(section, NormKey(prefix, u" Значение нормы ", side),
                       RoundFrequency(row.Settings.get().*side.Value));
        return;
    }
    int count = 0;
    // A side without a mask in force writes one empty name and a count of 0, so reading it builds
    // nothing.
    if (const TMASK *mask = SlotMask(row.MaskSlot, side.Which)) {
        count = int(mask->Paths.size());
        for (int n = 1; n <= count; ++n) {
            // Stored relative to MaskDir; ReadNorm turns them back into absolute paths against the
            // same folder.
            ini.WriteString(section, TemplateKey(prefix, side, n), TPathFolder(names.MaskDir).Relative(mask->Paths[n - 1]));
        }
        // The scale is written only with a mask; a reader that finds none uses 100.
        ini.WriteInteger(section, NormKey(prefix, u" Масштаб шаблона ", side), mask->Scale);
    } else {
        ini.WriteString(section, NormKey(prefix, u" Имя шаблона ", side), QString());
    }
    ini.WriteInteger(section, NormKey(prefix, u" Количество шаблонов ", side), count);
}

// The value of a norm judged by a number; the row's own value where the file has none.
float ReadNormValue(const ParamDescriptor &row, const ParamSettings &start, TCustomIniFile &ini, const QString &section,
                    const QString &prefix, const NormSide &side) {
    return ReadKeptFloat(ini, section, NormKey(prefix, u" Значение нормы ", side), row.Settings.get().*side.Value,
                         start.*side.Value);
}

void ReadNorm(ParamDescriptor &row, const ParamSettings &start, TCustomIniFile &ini, const QString &tableName,
              const QString &prefix, const NormSide &side, const ConfigFileNames &names) {
    const QString section = SectionOf(tableName);
    if (!JudgedByMaskFiles(row)) {
        WritableRowSettings(row).*side.Value = ReadNormValue(row, start, ini, section, prefix, side);
        return;
    }
    // A count beyond the keys of the section cannot name that many templates: it is damaged.
    // The section's keys are counted only when templates are named: most rows name none.
    int count = std::max(ReadConfigInteger(ini, section, NormKey(prefix, u" Количество шаблонов ", side), 0, 0), 0);
    // For example, a count of 50 in a section of 30 keys becomes 30.
    if (count > 0)
        count = std::min(count, int(ini.ReadSection(section).size()));
    QString text;
    // A row without a mask slot has nowhere to put a mask, whatever templates it names.
    if (count != 0 && row.MaskSlot >= 0 && row.MaskSlot < MaskSlotCount) {
        // A missing or non-numeric scale gives 100; a scale of 500 becomes 200 and one of 0
        // becomes 1.
        const int scale =
            std::clamp(ReadConfigInteger(ini, section, NormKey(prefix, u" Масштаб шаблона ", side), 100, 100),
                       MinMaskScale, MaxMaskScale);
        QStringList paths;
        for (int n = 1; n <= count; ++n) {
            paths.append(TPathFolder(names.MaskDir).Absolute(ini.ReadString(section, TemplateKey(prefix, side, n), QString())));
        }
        text = LoadMaskTemplates(row, ini, paths, scale, row.MaskSlot, side.Which, tableName, prefix, names);
    }
    // The text stays empty unless a mask was built, and it is stored in either case.
    StoreMaskName(WritableRowSettings(row).*side.MaskName, text);
}

} // namespace

void WriteParamRow(const ParamDescriptor &row, TCustomIniFile &ini, const QString &tableName,
                   const ConfigFileNames &names) {
    const QString section = SectionOf(tableName);
    const QString prefix = PrefixOf(row);
    const ParamSettings &s = row.Settings;
    // A row a master run has switched on for its time is saved as the user set it.
    ini.WriteInteger(section, prefix + QStringLiteral(" Анализ параметра"), UsersAnalyse(s));
    ini.WriteInteger(section, prefix + QStringLiteral(" Протокол"), s.Protocol);
    ini.WriteInteger(section, prefix + QStringLiteral(" Временная диаграмма"), s.TimeDiagram);
    ini.WriteInteger(section, prefix + QStringLiteral(" Текстовое окно"), s.TextWindow);
    // Lower side first, then upper, each with its flag before its norm; ReadParamRow keeps the
    // same order.
    for (const NormSide *side : {&LowerNorm, &UpperNorm}) {
        ini.WriteInteger(section, NormKey(prefix, u" Норма ", *side), s.*side->Apply);
        WriteNorm(row, ini, section, prefix, *side, names);
    }
    ini.WriteInteger(section, prefix + QStringLiteral(" Весовой коэффициент"), s.ComputeMargin);
    ini.WriteFloat(section, prefix + QStringLiteral(" Текущий масштаб по Y: минимум"), RoundFrequency(s.YScaleMin));
    ini.WriteFloat(section, prefix + QStringLiteral(" Текущий масштаб по Y: максимум"), RoundFrequency(s.YScaleMax));
    // Must stay the last key written: ParamTableSectionEnd names it as the end of the section.
    ini.WriteInteger(section, prefix + ColourKeySuffix, s.Colour);
}

void ReadParamRow(ParamDescriptor &row, const ParamSettings &start, TCustomIniFile &ini, const QString &tableName,
                  const ConfigFileNames &names) {
    const QString section = SectionOf(tableName);
    const QString prefix = PrefixOf(row);
    ParamSettings &s = WritableRowSettings(row);
    ReadFlag(ini, section, prefix + QStringLiteral(" Анализ параметра"), s.Analyse, start.Analyse);
    EndRowAnalysisLoan(s);
    ReadFlag(ini, section, prefix + QStringLiteral(" Протокол"), s.Protocol, start.Protocol);
    ReadFlag(ini, section, prefix + QStringLiteral(" Временная диаграмма"), s.TimeDiagram, start.TimeDiagram);
    ReadFlag(ini, section, prefix + QStringLiteral(" Текстовое окно"), s.TextWindow, start.TextWindow);
    for (const NormSide *side : {&LowerNorm, &UpperNorm}) {
        ReadFlag(ini, section, NormKey(prefix, u" Норма ", *side), s.*side->Apply, start.*side->Apply);
        // The flags above are read first because LoadMaskTemplates sets the mask's Active from
        // Analyse and this side's apply flag.
        ReadNorm(row, start, ini, tableName, prefix, *side, names);
    }
    ReadFlag(ini, section, prefix + QStringLiteral(" Весовой коэффициент"), s.ComputeMargin, start.ComputeMargin);
    s.YScaleMin = ReadKeptFloat(ini, section, prefix + QStringLiteral(" Текущий масштаб по Y: минимум"), s.YScaleMin,
                                start.YScaleMin);
    s.YScaleMax = ReadKeptFloat(ini, section, prefix + QStringLiteral(" Текущий масштаб по Y: максимум"), s.YScaleMax,
                                start.YScaleMax);
    // A missing colour keeps the one in force; one that is no number takes the start colour.
    s.Colour = ReadConfigInteger(ini, section, prefix + ColourKeySuffix, s.Colour, start.Colour);
}

QString LoadMaskTemplates(const ParamDescriptor &row, TCustomIniFile &ini, QStringList paths, int scale, int slot,
                          int which, const QString &tableName, const QString &prefix, const ConfigFileNames &names) {
    // An out-of-range slot or side builds nothing and leaves PendingMaskArray as it was.
    if (slot < 0 || slot >= MaskSlotCount || (which != MaskUpperSide && which != MaskLowerSide))
        return {};
    const NormSide &side = SideOf(which);
    // The pending mask is dropped before the lookup, so a template not found leaves the slot empty
    // rather than holding an older mask.
    PendingMaskArray[slot][which].reset();
    const QString section = SectionOf(tableName);
    for (int i = 0; i < paths.size(); ++i) {
        // One template not found aborts the whole mask; the paths already written back by earlier
        // passes stay in the file.
        if (!LocateFile(paths[i], names.MaskDir, names.DirMaskFile))
            return {};
        ini.WriteString(section, TemplateKey(prefix, side, i + 1), paths[i]);
    }
    auto mask = std::make_unique<TMASK>();
    // Axis range and code layout of the mask come from the slot, not from the template files.
    GetParamDefaultRange(mask->XMin, mask->XMax, slot);
    FindParamDescriptor(mask->YMin, mask->YMax, mask->CodeSteps, mask->WireBytes, slot);
    for (const QString &path : paths) {
        mask->Names.append(QFileInfo(path).fileName());
        mask->Paths.append(path);
    }
    mask->Upper = which == MaskUpperSide ? 1 : 0;
    // Clamped again, as a caller other than ReadNorm may pass any scale.
    mask->Scale = int16_t(std::clamp(scale, MinMaskScale, MaxMaskScale));
    ConfigTemplateChooser chooser(names);
    mask->LoadFiles(chooser);
    // Active only when analysis, this side's apply flag and the row's allowance for the side are
    // all nonzero.
    mask->Active = row.Settings->Analyse && row.Settings.get().*side.Apply && row.*side.Allowed ? 1 : 0;
    // The text names the files the mask holds: a template left out as damaged is not named.
    QString text;
    for (const QString &name : mask->Names)
        text += name + u';';
    // The mask now belongs to PendingMaskArray and is not in force until it is swapped in.
    PendingMaskArray[slot][which] = std::move(mask);
    return text;
}

void WriteParamTables(TCustomIniFile &ini, const ConfigFileNames &names) {
    for (const ConfigParamTable &table : ConfigParamTables) {
        // Rows go in index order within each table, tables in ConfigParamTables order, matching
        // ReadParamTables.
        const ParameterTable rows = ParameterTableOf(table.SignalKind);
        for (int32_t i = 0; i < rows.RowCount; ++i)
            WriteParamRow(rows.Rows[i], ini, QString::fromUtf16(table.Name), names);
    }
}

QString ParamTableSectionEnd(const QString &section) {
    for (const ConfigParamTable &table : ConfigParamTables) {
        const ParameterTable rows = ParameterTableOf(table.SignalKind);
        // Case-insensitive, so "настройка параметров sin" also matches the SIN table; a table
        // without rows has no end key.
        if (rows.RowCount > 0 && section.compare(SectionOf(QString::fromUtf16(table.Name)), Qt::CaseInsensitive) == 0)
            return PrefixOf(rows.Rows[rows.RowCount - 1]) + ColourKeySuffix;
    }
    return {};
}

void ReadParamTables(TCustomIniFile &ini, const ConfigFileNames &names) {
    for (const ConfigParamTable &table : ConfigParamTables) {
        const ParameterTable rows = ParameterTableOf(table.SignalKind);
        for (int32_t i = 0; i < rows.RowCount; ++i)
            ReadParamRow(rows.Rows[i], StartParamSettings(table.SignalKind, i), ini, QString::fromUtf16(table.Name),
                         names);
    }
}

float ReadParamLowerNorm(TCustomIniFile &ini, int32_t signalKind, int32_t row) {
    const ParameterTable rows = ParameterTableOf(signalKind);
    // A row index outside the table reads nothing and gives 0.
    if (row < 0 || row >= rows.RowCount)
        return 0;
    const ParamDescriptor &descriptor = rows.Rows[row];
    // The loop only finds the table name for the kind; a kind not listed, or a row judged by mask
    // files, falls through.
    for (const ConfigParamTable &table : ConfigParamTables)
        if (table.SignalKind == signalKind && !JudgedByMaskFiles(descriptor))
            return ReadNormValue(descriptor, StartParamSettings(signalKind, row), ini,
                                 SectionOf(QString::fromUtf16(table.Name)), PrefixOf(descriptor), LowerNorm);
    // The row's own lower norm, read without changing the row.
    return descriptor.Settings->LowerNorm;
}

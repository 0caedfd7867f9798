/*
 * Detects a cut INI configuration, names the values that failed to parse, and builds and shows the
 * warning about a damaged load. SectionEnd asks each writer's end-key lookup in turn for a
 * section's last key, and ConfigEndedEarly applies it to the file's last section.
 * ReportConfigDamage joins all findings into a single message request.
 */
#include "storage/ConfigDamage.h"

#include "storage/ConfigOptions.h"
#include "storage/ConfigParamKeys.h"
#include "storage/ConfigWindows.h"
#include "storage/DeviceSettingsKeys.h"

#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

namespace {

// The key every writer of the section writes last.
QString SectionEnd(const QString &section) {
    // The first lookup that gives a non-empty key decides; any section that none of the three
    // names falls to the window sections' lookup.
    for (QString (*end)(const QString &) : {DeviceSettingsSectionEnd, ParamTableSectionEnd, ConfigOptionsSectionEnd})
        if (QString key = end(section); !key.isEmpty())
            return key;
    return WindowSectionEnd(section);
}

} // namespace

bool ConfigEndedEarly(const QByteArray &bytes, TCustomIniFile &ini) {
    // An empty byte array is not judged cut here; a non-empty one must end with a line break.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return true;
    const QStringList sections = ini.ReadSections();
    // A file with no sections at all is not judged cut.
    return !sections.isEmpty() && !ini.ValueExists(sections.back(), SectionEnd(sections.back()));
}

QStringList UnreadableValues(const TCustomIniFile &ini) {
    QStringList named;
    for (const QString &key : ini.UnreadableKeys()) {
        const QString taken = ini.UnreadableTaken(key);
        // A key with a taken value is shown as the key, " = " and that value; a key without one is
        // shown alone.
        named << (taken.isEmpty() ? key : key + QStringLiteral(" = ") + taken);
    }
    return named;
}

QString OutOfRangeValuesLine(const QStringList &named) {
    return QStringLiteral("Значения вне допустимых пределов заменены допустимыми: ") +
           named.join(QStringLiteral("; ")) + u'.';
}

QString DamagedConfigText(const QString &fileName) {
    return QStringLiteral("Файл конфигурации поврежден:\n") + fileName;
}

void ReportConfigDamage(const QString &fileName, const ConfigDamage &damage) {
    if (!damage.EndedEarly && damage.OutOfRange.isEmpty() && damage.Unreadable.isEmpty())
        return;
    MessageRequest request{DamagedConfigText(fileName), LoadStr(7), MsgIcon::Warning, MsgButtons::Ok};
    if (damage.EndedEarly)
        request.lines << QStringLiteral("Файл обрывается: недостающие значения взяты по умолчанию.");
    if (!damage.OutOfRange.isEmpty())
        request.lines << OutOfRangeValuesLine(damage.OutOfRange);
    if (!damage.Unreadable.isEmpty())
        request.lines << QStringLiteral("Значения, которые не читаются как числа, не взяты из файла; действуют "
                                        "принятые по умолчанию: ") +
                             damage.Unreadable.join(QStringLiteral("; ")) + u'.';
    // This closing line ends every report that is shown.
    request.lines << QStringLiteral("Конфигурация загружена; проверьте настройки, прежде чем сохранять ее.");
    ShowMessage(request);
}

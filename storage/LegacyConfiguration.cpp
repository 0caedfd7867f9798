#include "storage/LegacyConfiguration.h"

#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "state/MainGlobals.h"
#include "storage/ConfigDamage.h"
#include "storage/SettingsSnapshot.h"
#include "storage/SettingsSnapshotApply.h"

#include <QBuffer>
#include <QRegularExpression>

namespace {

void ReportLegacyFailure(const QString &text) {
    ShowMessage({text, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok, BatchCloseCode, 0});
}

QString VersionShown(const QByteArray &version) {
    return QString::fromLatin1(version.constData(), qsizetype(qstrnlen(version.constData(), uint(version.size()))));
}

// "V", the major number, ".", two digits of the minor number, then NULs to the field's end: what every
// version of the program wrote at the start of a binary configuration.
bool IsVersionText(const QByteArray &field) {
    static const QRegularExpression form(QStringLiteral("^V[0-9]+\\.[0-9][0-9]\\x00*$"));
    return form.match(QString::fromLatin1(field)).hasMatch();
}

// A file that is neither form of a configuration (empty, cut before its INI marker, or not one at all)
// is damaged, not of an old version: converting it with an old program would not help.
void ReportNoConfiguration(QBuffer &stream, const QString &fileName) {
    MessageRequest request{
        DamagedConfigText(fileName), LoadStr(5), MsgIcon::Warning, MsgButtons::Ok, BatchCloseCode, 0};
    request.lines << (stream.size() == 0 ? QStringLiteral("Файл пуст.")
                                         : QStringLiteral("В нем нет ни раздела [Общие R9], ни версии программы в "
                                                          "начале файла."));
    ShowMessage(request);
}

} // namespace

bool LegacyVersionAccepted(const QByteArray &version) {
    return CompareVersionText(version, OldestConfigVersionText) >= 0 &&
           CompareVersionText(version, ProgramVersionText.toLatin1().constData()) <= 0;
}

QString LegacyVersionMessage(const QString &fileName, const QByteArray &version) {
    return QStringLiteral("Версия файла конфигурации:\n") + fileName + QStringLiteral(":   [") + VersionShown(version) +
           QStringLiteral("]\nне совпадает с версией программы R9:   [") + ProgramVersionText + QStringLiteral("]") +
           QStringLiteral("\n\nДля конвертации файла конфигурации") +
           QStringLiteral("\nнеобходимо использовать программу R-9 версии [3.xx]") +
           QStringLiteral("\nДля этого загрузите конфигурацию в программе R-9 версии [3.хх]") +
           QStringLiteral("\nи сохраните еще раз под тем же именем.");
}

bool ReadLegacyVersion(QBuffer &stream, const QString &fileName, QByteArray &version) {
    version = stream.read(VersionTextSize);
    version.resize(VersionTextSize, '\0');
    if (!IsVersionText(version)) {
        ReportNoConfiguration(stream, fileName);
        return false;
    }
    if (LegacyVersionAccepted(version))
        return true;
    ReportLegacyFailure(LegacyVersionMessage(fileName, version));
    return false;
}

bool ApplyLegacySnapshot(QBuffer &stream, const QString &fileName, const QByteArray &version) {
    const SnapshotMode mode = PlaybackOn ? SnapshotMode::PlaybackConfiguration : SnapshotMode::Configuration;
    QString error;
    if (ApplySettingsSnapshot(stream, mode, version, &error))
        return true;
    ReportLegacyFailure(fileName + QStringLiteral(":\n") + error);
    return false;
}

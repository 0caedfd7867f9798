/*
 * Talks to the user when a mask file cannot be used. For a missing file it shows a warning, then
 * offers an open dialog filtered to the file's suffix, or the test hook AskOpenFileName if that is
 * set. For a damaged file it shows a warning naming the reason.
 */
#include "views/masks/MaskFileAsk.h"

#include "controls/FileDialogs.h"
#include "platform/DiskPath.h"
#include "platform/MessageService.h"
#include "platform/StoredPath.h"

#include <QFileInfo>

QString TMaskFileAsk::ReplaceMissing(const QString &path) {
    ShowMessage({QStringLiteral("Файл '") + path + QStringLiteral("' не найден!\nУкажите путь к файлу или его замену!"),
                 QStringLiteral("Ошибка!"), MsgIcon::Warning, MsgButtons::Ok});
    // A name stored by the original platform separates its folders by '\\'; its folder is no folder here.
    const QFileInfo info(DiskPath(QString(path).replace(u'\\', u'/')));
    // The filter keeps the missing file's suffix. For example, "a.msk" gives "*.msk (*.msk)".
    const QString pattern = QStringLiteral("*.") + info.suffix();
    const QString filter = pattern + QStringLiteral(" (") + pattern + QLatin1Char(')');
    // The dialog starts at the old file name, in the folder that MissingFileFolder picks from the
    // path and the owner's current folder. With no folder function, an empty folder is passed.
    const QString start =
        PathInFolder(MissingFileFolder(path, folder_ ? folder_() : QString(), QString()), info.fileName());
    if (AskOpenFileName)
        return AskOpenFileName(owner_, start, filter);
    return ChooseOpenFile(owner_, QString(), start, filter, pattern);
}

// Only a message is shown here. Leaving the file out is up to the caller.
void TMaskFileAsk::ReportDamaged(const QString &path, const QString &reason) {
    ShowMessage({QStringLiteral("Файл '") + path + QStringLiteral("' не является файлом маски (") + reason +
                     QStringLiteral(") и не загружен!"),
                 QStringLiteral("Ошибка!"), MsgIcon::Warning, MsgButtons::Ok});
}

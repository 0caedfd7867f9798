#include "platform/FileErrorText.h"

#include <cerrno>
#include <cstring>

QString FileErrorText(int error) {
    switch (error) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Нет места на диске");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав на запись");
    case EROFS:
        return QStringLiteral("Файловая система только для чтения");
    case EWOULDBLOCK:
        return QStringLiteral("Занято другой программой");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

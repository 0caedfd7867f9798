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
    case EIO:
        return QStringLiteral("Ошибка чтения или записи: диск или сетевая папка не отвечает; проверьте диск или "
                              "подключение к сети");
    // A lock the file system gives no one (TFileLock reports every such refusal so).
    case ENOLCK:
        return QStringLiteral("Файловая система не поддерживает блокировки: подключите общую папку с поддержкой "
                              "блокировок");
    // What the program itself refuses to take or change under one of its names.
    case ENOTSUP:
        return QStringLiteral("Это не обычный файл: ссылка, канал, устройство или папка");
    case ENXIO:
        return QStringLiteral("Это не обычный файл: канал, сокет или устройство");
    case EMLINK:
        return QStringLiteral("У файла есть второе имя (жесткая ссылка)");
    case EFBIG:
        return QStringLiteral("Файл слишком большой");
    case ELOOP:
        return QStringLiteral("Ссылки на файл замкнуты в круг");
    case EISDIR:
        return QStringLiteral("Это папка, а не файл");
    case ENOTDIR:
        return QStringLiteral("Это не папка");
    case EEXIST:
        return QStringLiteral("Файл с таким именем уже есть");
    case EXDEV:
        return QStringLiteral("Папку или особый файл нельзя перенести на другой диск");
    case ENOMEM:
        return QStringLiteral("Не хватает памяти");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

#include "engine/masks/PointFileBytes.h"

#include "platform/FileErrorText.h"
#include "platform/MarkedFile.h"
#include "platform/OwnFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString Why(int error) {
    // The shared texts of EACCES and EPERM speak of writing; this file is only read.
    if (error == EACCES || error == EPERM)
        return QStringLiteral("Нет прав на чтение");
    if (error == EFBIG)
        return FileErrorText(EFBIG) + QStringLiteral(" (больше %1 МБ): это не файл точек").arg(kLargestPointFile >> 20);
    const QString text = FileErrorText(error);
    return text.isEmpty() ? QStringLiteral("невозможно чтение из файла") : text;
}

} // namespace

QString ReadPointFileBytes(const QString &path, QByteArray &bytes) {
    bytes.clear();
    // Without O_NONBLOCK a pipe with no writer would hold the open for good.
    const TOwnHandle handle(::open(EncodedName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (handle.Get() < 0)
        return Why(errno);
    struct stat status {};
    if (::fstat(handle.Get(), &status) != 0)
        return Why(errno);
    if (!S_ISREG(status.st_mode))
        return Why(ENOTSUP);
    if (status.st_size > kLargestPointFile)
        return Why(EFBIG);
    // The bound holds a file that grows while it is read too.
    if (!ReadMarkedFile(handle.Get(), bytes, kLargestPointFile))
        return Why(errno);
    return {};
}

#include "platform/FileErrorText.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Every cause a file call of the program may meet reads in Russian words of its own (never the system's English,
// never the line for a cause no call meets); a number no file call meets reads in Russian with the system's words
// after it; no cause, no line.
TEST(FileErrorText, EveryCauseTheProgramsFileCallsMeetReadsInRussian) {
    const int met[] = {ENOSPC,    EDQUOT,       EACCES,     EPERM,       EROFS,      EWOULDBLOCK,  EIO,
                       ENOLCK,    ENOTSUP,      EOPNOTSUPP, ENXIO,       EMLINK,     EFBIG,        ELOOP,
                       EISDIR,    ENOTDIR,      EEXIST,     EXDEV,       ENOMEM,     ENAMETOOLONG, ENOENT,
                       EBADF,     EINVAL,       ENOSYS,     EBUSY,       ETXTBSY,    EMFILE,       ENFILE,
                       ENOTEMPTY, EOVERFLOW,    EINTR,      ENODEV,      ESTALE,     ETIMEDOUT,    ENOTCONN,
                       EHOSTDOWN, EHOSTUNREACH, ENETDOWN,   ENETUNREACH, ECONNRESET, ECONNABORTED, ECONNREFUSED};
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    for (const int error : met) {
        const QString text = FileErrorText(error);
        EXPECT_TRUE(text.contains(cyrillic)) << error << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(latin)) << error << ": " << text.toStdString();
        EXPECT_FALSE(text.startsWith(QStringLiteral("Ошибка системы"))) << error << ": " << text.toStdString();
    }
    EXPECT_EQ(FileErrorText(EDOM),
              QStringLiteral("Ошибка системы %1 (").arg(EDOM) + QString::fromLocal8Bit(std::strerror(EDOM)) + u')');
    EXPECT_EQ(FileErrorText(0), QString());
}

} // namespace

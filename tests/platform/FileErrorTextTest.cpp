#include "platform/FileErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// What the user can mend and what the program itself refuses read in Russian; every other cause in the
// system's own words; no cause, no line.
TEST(FileErrorText, TheCausesAUserCanMendAndTheProgramsOwnRefusalsAreNamedInRussian) {
    const struct {
        int error;
        const char *text;
    } cases[] = {
        {ENOSPC, "Нет места на диске"},
        {EDQUOT, "Нет места на диске"},
        {EACCES, "Нет прав на запись"},
        {EPERM, "Нет прав на запись"},
        {EROFS, "Файловая система только для чтения"},
        {EWOULDBLOCK, "Занято другой программой"},
        {ENOTSUP, "Это не обычный файл: ссылка, канал, устройство или папка"},
        {EOPNOTSUPP, "Это не обычный файл: ссылка, канал, устройство или папка"},
        {ENXIO, "Это не обычный файл: канал, сокет или устройство"},
        {EMLINK, "У файла есть второе имя (жесткая ссылка)"},
        {EFBIG, "Файл слишком большой"},
        {ELOOP, "Ссылки на файл замкнуты в круг"},
        {EISDIR, "Это папка, а не файл"},
        {ENOTDIR, "Это не папка"},
        {EEXIST, "Файл с таким именем уже есть"},
        {EXDEV, "Папку или особый файл нельзя перенести на другой диск"},
        {ENOMEM, "Не хватает памяти"},
        {EIO, "Ошибка чтения или записи: диск или сетевая папка не отвечает; проверьте диск или подключение к сети"},
        {ENOLCK, "Файловая система не поддерживает блокировки: подключите общую папку с поддержкой блокировок"},
        {0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileErrorText(c.error), QString::fromUtf8(c.text)) << c.error;
    for (const int other : {ENOENT, EBADF})
        EXPECT_EQ(FileErrorText(other), QString::fromLocal8Bit(std::strerror(other))) << other;
}

} // namespace

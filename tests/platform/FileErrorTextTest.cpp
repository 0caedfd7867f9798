#include "platform/FileErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// What the user can mend reads in Russian; every other cause in the system's own words; no cause, no line.
TEST(FileErrorText, TheCausesAUserCanMendAreNamedInRussian) {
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
        {0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileErrorText(c.error), QString::fromUtf8(c.text)) << c.error;
    for (const int other : {EFBIG, EIO, EISDIR})
        EXPECT_EQ(FileErrorText(other), QString::fromLocal8Bit(std::strerror(other))) << other;
}

} // namespace

#include "platform/StartRecovery.h"
#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"

#include "support/QStringPrinting.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace start_recovery_test {

constexpr uid_t kOtherUser = 65533;

// What stands in a folder: each name with its kind and, for a file, its bytes; a link with where it leads.
std::map<QString, QString> Snapshot(const QString &folder) {
    std::map<QString, QString> found;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = QDir(folder).filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        QFile file(path);
        found[name] = S_ISLNK(status.st_mode)          ? "link to " + QFile::symLinkTarget(path)
                      : S_ISDIR(status.st_mode)        ? QStringLiteral("folder")
                      : file.open(QIODevice::ReadOnly) ? "file " + QString::fromUtf8(file.readAll())
                                                       : QStringLiteral("unreadable");
    }
    return found;
}

// The program folder remembers the other users' files its starts told of, so that each is told once for good.
// Whatever stands under the memory's name (a link to a user's document, a link leading nowhere, a folder,
// another user's file, this user's file with a second name) stays as it is, and nothing it leads to is
// written or made: it is told once, like the other user's file, and neither is told again at the next starts.
// Only where every name the memory may take is taken so are both told again at each start.
TEST(StartRecoveryTest, WhatStandsUnderTheMemoryOfOtherUsersFilesIsLeftAloneAndToldOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const QString memory = QStringLiteral(".r9-told~others");
    struct TCase {
        const char *What;
        std::function<void(const QString &path, const QString &outside)> Plant;
        bool EveryNameTaken = false;
    };
    const auto link = [](const QString &path, const QString &to) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(path).constData()), 0);
    };
    const TCase cases[] = {
        {"a link to a user's document",
         [&](const QString &path, const QString &outside) { link(path, outside + "/document.txt"); }},
        {"a link leading nowhere",
         [&](const QString &path, const QString &outside) { link(path, outside + "/nothing.txt"); }},
        {"a folder", [](const QString &path, const QString &) { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"another user's file",
         [](const QString &path, const QString &) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("that user's lines\n");
             file.close();
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
         }},
        {"a file with a second name",
         [](const QString &path, const QString &outside) {
             ASSERT_EQ(
                 ::link(QFile::encodeName(outside + "/document.txt").constData(), QFile::encodeName(path).constData()),
                 0);
         }},
        {"links under every name",
         [&](const QString &path, const QString &outside) {
             for (const QString &name : {path, path + "~2", path + "~3"})
                 link(name, outside + "/document.txt");
         },
         true},
    };
    const struct passwd *owner = ::getpwuid(kOtherUser);
    const QString othersText = QStringLiteral("Файл пользователя %1 не принят и оставлен как есть; удалить его из "
                                              "этой папки может только его владелец или администратор: ")
                                   .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(kOtherUser));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TempProgramDir dir;
        const QTemporaryDir outside;
        {
            QFile document(outside.filePath("document.txt"));
            ASSERT_TRUE(document.open(QIODevice::WriteOnly));
            document.write("a user's document\n");
        }
        // Another user's temporary in the program folder, which only its owner may remove.
        const QString temporary = AtomicWriteTemporaryName(dir.path("page.html"));
        {
            QFile file(temporary);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("another user's write");
        }
        ASSERT_EQ(::chown(QFile::encodeName(temporary).constData(), kOtherUser, kOtherUser), 0);
        c.Plant(dir.path(memory), outside.path());
        const auto outsideBefore = Snapshot(outside.path());
        const QString inTheWay = Snapshot(dir.path()).at(memory);
        const QString inTheWayText = QByteArray(c.What).startsWith("another")
                                         ? othersText
                                         : QStringLiteral("Файл не принят и оставлен как есть ");
        QStringList toldFirst{othersText + temporary, inTheWayText + dir.path(memory)};
        if (c.EveryNameTaken)
            toldFirst << inTheWayText + dir.path(memory + "~2") << inTheWayText + dir.path(memory + "~3");
        toldFirst.sort();
        for (int start = 0; start < 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start + 1));
            QStringList told;
            SetFileFailureTeller([&](const QString &text, const QString &name, int) { told << text + u' ' + name; });
            TStartRecovery().RecordedFolders();
            SetFileFailureTeller({});
            told.sort();
            EXPECT_EQ(told, start == 0 || c.EveryNameTaken ? toldFirst : QStringList());
            EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
            EXPECT_EQ(Snapshot(dir.path()).at(memory), inTheWay);
            EXPECT_TRUE(QFile::exists(temporary));
        }
    }
}

} // namespace start_recovery_test

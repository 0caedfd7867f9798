#include "platform/AtomicFile.h"
#include "platform/FileJournal.h"
#include "platform/StartRecovery.h"

#include "support/KillEachCall.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace {

using TFiles = std::map<QString, QByteArray>;

const QByteArray Missing = QByteArrayLiteral("<missing>");

TFiles Read(const QString &folder, const TFiles &names) {
    TFiles files;
    for (const auto &[name, bytes] : names) {
        QFile file(QDir(folder).filePath(name));
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : Missing;
    }
    return files;
}

// Marked names that a start must leave nowhere: write temporaries, kept copies, journals and the program
// folder's pointers to them.
std::string MarkedNames(const QString &folder) {
    QStringList marked;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (IsAtomicWriteTemporary(name) || IsKeptCopy(name) || IsFileJournal(name) || name.startsWith(".r9-journals~"))
            marked << name;
    return marked.join(u' ').toStdString();
}

// A set that replaces a file through a link to it, copies one in over an older one, makes one, moves one in
// from a work folder whose files go with the commit and removes one, killed at each of its calls: after the
// start's play-back every name is as before or as after, all of them alike (the moved file in one of its
// two places, never lost, never in both), the link still leads to its file, and no marked file is left.
TEST(FileSetKillTest, AKillAtAnyCallLeavesTheWholeSetOldOrNewAfterTheStart) {
    const TempProgramDir dir;
    const QString folder = dir.path("set");
    const TFiles before = {{"replaced", "old replaced"}, {"copied", "old copied"}, {"created", Missing},
                           {"removed", "old removed"},   {"source", "source"},     {"untouched", "untouched"},
                           {"work/picture", "picture"},  {"work/page", "page"},    {"moved", Missing}};
    TFiles after = before;
    after["replaced"] = "new replaced";
    after["copied"] = "source";
    after["created"] = "new created";
    after["removed"] = Missing;
    after["work/picture"] = Missing;
    after["work/page"] = Missing;
    after["moved"] = "picture";
    const auto prepare = [&] {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + "/work");
        for (const auto &[name, bytes] : before)
            if (bytes != Missing)
                dir.write("set/" + name, bytes);
        QFile::link("replaced", QDir(folder).filePath("shown"));
    };
    int mixedBeforeTheStart = 0;
    const TKilledCalls calls = KillAtEachCall(
        QStringLiteral(R9_FILE_SET_KILL_CHILD), {folder}, {dir.path().chopped(1)}, prepare,
        [&](bool killed, const QString &call) {
            if (killed) {
                const TFiles left = Read(folder, before);
                mixedBeforeTheStart += left != before && left != after;
                TStartRecovery().RecordedFolders();
            }
            const TFiles now = Read(folder, before);
            EXPECT_TRUE(now == before || (now == after)) << "killed at " << call.toStdString();
            EXPECT_TRUE(killed || now == after);
            EXPECT_EQ(QFileInfo(QDir(folder).filePath("shown")).symLinkTarget(), QDir(folder).filePath("replaced"));
            EXPECT_EQ(MarkedNames(folder), "") << "killed at " << call.toStdString();
            EXPECT_EQ(MarkedNames(folder + "/work"), "") << "killed at " << call.toStdString();
            // The folder's pointer stays until a start has played it back.
            if (killed)
                EXPECT_EQ(MarkedNames(dir.path()), "") << "killed at " << call.toStdString();
        });
    EXPECT_TRUE(calls.Completed);
    // The kills fell between the renames of the set too, where the names stood half old, half new.
    EXPECT_GT(mixedBeforeTheStart, 0);
    EXPECT_GT(calls.Calls.filter(QRegularExpression("^rename")).size(), 2);
}

} // namespace

#include "platform/AtomicFile.h"
#include "platform/FileJournal.h"
#include "platform/StartRecovery.h"

#include "support/KillEachCall.h"
#include "support/QStringPrinting.h"
#include "support/ShimCalls.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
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

// The child's folder "set" of the program folder: the files given, a work folder, and a link "shown" to the
// file it replaces.
void Lay(const TempProgramDir &dir, const TFiles &files) {
    const QString folder = dir.path("set");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/work");
    for (const auto &[name, bytes] : files)
        if (bytes != Missing)
            dir.write("set/" + name, bytes);
    QFile::link("replaced", QDir(folder).filePath("shown"));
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
    const auto prepare = [&] { Lay(dir, before); };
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

// The removals a committed change of several folders made before its journal (in the program folder) went, by
// their names, and those whose folder was not synced between the removal and the journal's.
struct TRemovals {
    QStringList Names;
    QStringList Unsynced;
};

TRemovals RemovalsBeforeTheJournalGoes(const std::vector<TShimCall> &calls, const QString &programFolder) {
    TRemovals removals;
    const auto journalGoes = std::find_if(calls.begin(), calls.end(), [&](const TShimCall &call) {
        return call.Kind == "unlink" && IsFileJournal(QFileInfo(call.Path).fileName()) &&
               QFileInfo(call.Path).absolutePath() == programFolder;
    });
    if (journalGoes == calls.end())
        return {{}, {QStringLiteral("no journal removed")}};
    for (auto call = calls.begin(); call != journalGoes; ++call) {
        if (call->Kind != "unlink" || IsAtomicWriteTemporary(QFileInfo(call->Path).fileName()))
            continue;
        removals.Names << QFileInfo(call->Path).fileName();
        const QString changed = QFileInfo(call->Path).absolutePath();
        if (std::none_of(call + 1, journalGoes, [&](const TShimCall &later) {
                return later.Kind == "sync" && later.Function == "fsync" && later.Path == changed;
            }))
            removals.Unsynced << call->Path;
    }
    return removals;
}

// Once a set of several folders is committed, its journal goes only after every removal finishing it made is on
// disk: the kept copies of the files it replaced and the work folder's files. A power cut in between then never
// leaves a kept copy that no journal names, for good. So when the set finishes itself, and when a kill right
// after its commit leaves the finishing to the start.
TEST(FileSetKillTest, ACommittedSetSyncsEveryFolderItsFinishChangedBeforeItsJournalGoes) {
    const TempProgramDir dir;
    const QString program = dir.path().chopped(1);
    const TFiles files = {{"replaced", "old replaced"}, {"copied", "old copied"},    {"removed", "old removed"},
                          {"source", "source"},         {"work/picture", "picture"}, {"work/page", "page"}};
    const QString folder = dir.path("set");
    Lay(dir, files);
    const TShimRun whole = RunUnderShim(QStringLiteral(R9_FILE_SET_KILL_CHILD), {folder}, {program});
    ASSERT_EQ(whole.ExitCode, 0);
    const TRemovals finished = RemovalsBeforeTheJournalGoes(whole.Calls, program);
    // Three kept copies (the file replaced, the file copied over, the file removed) and the work folder's page
    // (its picture was moved out).
    EXPECT_EQ(finished.Names.filter(QStringLiteral(".~r9-kept~")).size(), 3) << finished.Names.join(u' ').toStdString();
    EXPECT_TRUE(finished.Names.contains(QStringLiteral("page")));
    EXPECT_EQ(finished.Unsynced.join(u' ').toStdString(), "") << "the set finishing itself";

    // Killed at its first removal after the commit: the start finishes it.
    int unlinks = 0;
    int firstKept = 0;
    for (const TShimCall &call : whole.Calls) {
        unlinks += call.Kind == "unlink";
        if (call.Kind == "unlink" && IsKeptCopy(QFileInfo(call.Path).fileName()) && firstKept == 0)
            firstKept = unlinks;
    }
    ASSERT_GT(firstKept, 0);
    Lay(dir, files);
    QProcessEnvironment killAt = QProcessEnvironment::systemEnvironment();
    killAt.insert(QStringLiteral("R9_FAULT_ACTION"), QStringLiteral("kill"));
    killAt.insert(QStringLiteral("R9_FAULT_KIND"), QStringLiteral("unlink"));
    killAt.insert(QStringLiteral("R9_FAULT_WHEN"), QString::number(firstKept));
    EXPECT_EQ(RunUnderShim(QStringLiteral(R9_FILE_SET_KILL_CHILD), {folder}, {program}, killAt).ExitCode, -1);
    const TShimRun start = RunUnderShim(QStringLiteral(R9_START_RECOVERY_CHILD), {}, {program});
    ASSERT_EQ(start.ExitCode, 0);
    const TRemovals played = RemovalsBeforeTheJournalGoes(start.Calls, program);
    EXPECT_EQ(played.Names.filter(QStringLiteral(".~r9-kept~")).size(), 3) << played.Names.join(u' ').toStdString();
    EXPECT_EQ(played.Unsynced.join(u' ').toStdString(), "") << "the start finishing it";
    EXPECT_EQ(MarkedNames(folder), "");
}

} // namespace

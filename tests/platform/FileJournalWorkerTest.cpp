// A journal begun on a worker thread while its caller goes on: the caller sees what a Begin of its own would
// have given, a change of the caller's own in the same folder meanwhile stands as well, and a journal left
// while its worker still writes it waits for the worker. Also built under the thread sanitizer.
#include "platform/AtomicFile.h"
#include "platform/FileJournal.h"

#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <thread>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_journal_worker_test {

QStringList Marked(const QString &folder) {
    QStringList marked;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (IsFileJournal(name) || IsAtomicWriteTemporary(name))
            marked << name;
    return marked;
}

QByteArray Read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool Append(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush();
}

class FileJournalWorker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(Append(page, "head"));
    }
    TempProgramDir program;
    const QString folder = program.path(QStringLiteral("work"));
    const QString page = folder + QStringLiteral("/page.html");
};

// While the worker writes and syncs the journal, this thread makes a change of its own in the same folder
// (its own journal, begun, committed and finished, under the same folder record). Then the worker's journal
// takes a note, the change is made and committed: both stand and no journal is left.
TEST_F(FileJournalWorker, AChangeOfTheCallersOwnMeanwhileStandsAsWell) {
    TFileJournal journal(folder);
    journal.NoteLength(page, 4);
    journal.BeginOnWorker();
    {
        TFileJournal other(folder);
        const QString made = folder + QStringLiteral("/other.txt");
        other.NoteCreated(made);
        ASSERT_TRUE(other.Begin()) << other.FailedFile().toStdString() << " errno " << errno;
        ASSERT_TRUE(Append(made, "other"));
        ASSERT_TRUE(other.Commit());
        other.Finish();
    }
    ASSERT_TRUE(journal.Begun()) << journal.FailedFile().toStdString() << " errno " << errno;
    const QString picture = folder + QStringLiteral("/picture.jpg");
    ASSERT_TRUE(journal.AddCreated(picture, 4));
    EXPECT_FALSE(journal.Commit()) << "a journal under no name of its own yet cannot take a commit mark";
    TDiskSync sync;
    ASSERT_TRUE(journal.SyncAndName(sync));
    ASSERT_TRUE(IsFileJournal(QFileInfo(journal.Path()).fileName()));
    ASSERT_TRUE(Append(picture, "jpeg"));
    ASSERT_TRUE(Append(page, " entry"));
    ASSERT_TRUE(journal.Commit());
    journal.Finish();
    EXPECT_EQ(Read(page), "head entry");
    EXPECT_EQ(Read(picture), "jpeg");
    EXPECT_EQ(Read(folder + QStringLiteral("/other.txt")), "other");
    EXPECT_EQ(Marked(folder), QStringList());
}

// Journals of one folder begun at once (a worker's and its caller's) both find the folder unrecorded and both
// record it: the second record never replaces the first, which its writer already holds. Each writer holds
// the record that stands under its name, so a start of another copy leaves it alone, and none fails for a
// record that changed between its look and its open.
TEST_F(FileJournalWorker, WritersRecordingOneFolderAtOnceHoldTheOneRecord) {
    constexpr int kWriters = 4;
    for (int round = 0; round < 20; ++round) {
        const QString fresh = folder + QStringLiteral("/fresh%1").arg(round);
        ASSERT_TRUE(QDir().mkpath(fresh));
        std::barrier start(kWriters);
        std::vector<int> held(kWriters, -1);
        std::vector<int> errors(kWriters, 0);
        std::vector<std::thread> writers;
        for (int writer = 0; writer < kWriters; ++writer)
            writers.emplace_back([&, writer] {
                start.arrive_and_wait();
                held[writer] = HoldFolderRecord(fresh);
                errors[writer] = errno;
            });
        for (std::thread &writer : writers)
            writer.join();
        struct stat named {};
        const QByteArray record = QFile::encodeName(program.path(FolderRecordName(fresh)));
        ASSERT_EQ(::lstat(record.constData(), &named), 0);
        for (int writer = 0; writer < kWriters; ++writer) {
            EXPECT_GE(held[writer], 0) << "round " << round << " errno " << errors[writer];
            struct stat open {};
            if (held[writer] >= 0 && ::fstat(held[writer], &open) == 0)
                EXPECT_TRUE(open.st_dev == named.st_dev && open.st_ino == named.st_ino)
                    << "round " << round << ": a writer holds a record replaced under its name";
            if (held[writer] >= 0)
                ::close(held[writer]);
        }
    }
}

// A Begin that fails on the worker (its folder is gone) is told as a Begin of the caller's own is: false,
// the same error and the same file named.
TEST_F(FileJournalWorker, AFailedBeginIsToldAsTheCallersOwn) {
    const QString gone = folder + QStringLiteral("/gone");
    TFileJournal own(gone);
    own.NoteLength(gone + QStringLiteral("/page.html"), -1);
    errno = 0;
    ASSERT_FALSE(own.Begin());
    const int error = errno;
    ASSERT_NE(error, 0);

    TFileJournal journal(gone);
    journal.NoteLength(gone + QStringLiteral("/page.html"), -1);
    journal.BeginOnWorker();
    errno = 0;
    EXPECT_FALSE(journal.Begun());
    EXPECT_EQ(errno, error);
    EXPECT_EQ(journal.FailedFile(), own.FailedFile());
    EXPECT_FALSE(journal.Open());
}

// A journal left at once, its worker still writing it: the worker ends first, and the journal, which no change
// relied on yet (it was never named), goes with it. Once named, a journal left stays whole under its name for
// the next start, its lock given up, as one begun here and left would.
TEST_F(FileJournalWorker, AJournalLeftWhileItsWorkerWritesItWaitsForIt) {
    {
        TFileJournal journal(folder);
        journal.NoteLength(page, 4);
        journal.BeginOnWorker();
    }
    EXPECT_EQ(Marked(folder), QStringList());
    {
        TFileJournal journal(folder);
        journal.NoteLength(page, 4);
        journal.BeginOnWorker();
        ASSERT_TRUE(journal.Begun());
        TDiskSync sync;
        ASSERT_TRUE(journal.SyncAndName(sync));
    }
    const QStringList marked = Marked(folder);
    ASSERT_EQ(marked.size(), 1);
    EXPECT_TRUE(IsFileJournal(marked.first()));
    EXPECT_TRUE(Read(folder + u'/' + marked.first()).contains("\ncheck "));
    QFile left(folder + u'/' + marked.first());
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(::flock(left.handle(), LOCK_EX | LOCK_NB), 0) << "the journal's lock is still held";
}

} // namespace file_journal_worker_test

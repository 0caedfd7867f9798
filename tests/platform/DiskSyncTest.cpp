#include "platform/DiskSync.h"

#include "support/TempProgramDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pipe swapped in under a file's name between its write and its sync (a shared result folder) must fail the
// sync at once: it names the pipe and the change is taken back, rather than the program waiting for a writer.
TEST(DiskSync, APipeUnderAWrittenFilesNameFailsTheSyncWithoutWaiting) {
    TempProgramDir dir;
    dir.write("page.html", "<html>");
    const QString pipe = dir.path("picture.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    TDiskSync sync;
    sync.AddFile(dir.path("page.html"));
    sync.AddFile(pipe);
    sync.AddFolderOf(pipe);
    auto run = std::async(std::launch::async, [&sync] { return sync.Run(); });
    if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Lets a blocked open go, so that the test fails instead of hanging.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        run.wait();
        if (writer >= 0)
            ::close(writer);
        FAIL() << "the sync waited on the pipe";
    }
    EXPECT_FALSE(run.get());
    EXPECT_EQ(sync.FailedPath(), pipe);
    EXPECT_NE(sync.FailedError(), 0);
}

TEST(DiskSync, TheFilesAndTheFolderOfAChangeAreSynced) {
    TempProgramDir dir;
    dir.write("a.html", "a");
    dir.write("b.html", "b");
    TDiskSync sync;
    sync.AddFile(dir.path("a.html"));
    sync.AddFile(dir.path("b.html"));
    sync.AddFolderOf(dir.path("a.html"));
    EXPECT_TRUE(sync.Run());
    EXPECT_TRUE(sync.FailedPath().isEmpty());
}

} // namespace

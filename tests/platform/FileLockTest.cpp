#include "platform/FileLock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock of a folder another holder has: taken once the holder lets it go within the wait, refused with
// EWOULDBLOCK when the holder keeps it past the wait; a folder nobody holds is taken at once.
TEST(FileLock, AHolderIsWaitedForOnlyAsLongAsTheWait) {
    const QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const auto open = [&folder] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
    enum class Holder { None, LetsGoSoon, KeepsIt };
    for (const Holder holder : {Holder::None, Holder::LetsGoSoon, Holder::KeepsIt}) {
        SCOPED_TRACE(int(holder));
        const int held = open();
        ASSERT_GE(held, 0);
        if (holder != Holder::None)
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        std::thread lettingGo;
        if (holder == Holder::LetsGoSoon)
            lettingGo = std::thread([held] { ::flock(held, LOCK_UN); });
        const int waiting = open();
        // A generous wait for the holder that lets go; a short one for the holder that keeps it.
        EXPECT_EQ(LockWithin(waiting, holder == Holder::KeepsIt ? 200 : 60000),
                  holder == Holder::KeepsIt ? EWOULDBLOCK : 0);
        if (lettingGo.joinable())
            lettingGo.join();
        ::close(waiting);
        ::close(held);
    }
}

} // namespace

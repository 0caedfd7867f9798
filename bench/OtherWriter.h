#pragma once

// Another program writing to the same disk while a case runs, as a copy or a download does: a child process
// that writes a steady number of megabytes a second to a file of its own and never syncs, so that the disk
// holds what it has left unwritten; or, `syncs`, one that syncs each write as it goes, as a database or
// another program's journal does, so that the device's queue is shared with its waits. It writes from the
// start for `warmUp` before the constructor returns; its file is cut back to nothing every 2 GB, so that it
// never fills the disk. Set R9_BENCH_WRITER_MBPS (e.g. 100), and R9_BENCH_WRITER_SYNC=1 for the syncing one,
// to run a bench beside it; the same binary then gives every condition.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class TOtherWriter {
public:
    TOtherWriter(const QString &folder, int megabytesPerSecond, std::chrono::milliseconds warmUp, bool syncs = false)
        : path_(QDir(folder).filePath(QStringLiteral("r9-bench-other-writer-%1").arg(::getpid()))) {
        constexpr long kTickNs = 10'000'000; // a write every 10 ms
        const std::size_t chunk = std::size_t(megabytesPerSecond) * 1'000'000 / 100;
        std::vector<char> bytes(chunk, 'w');
        const QByteArray name = QFile::encodeName(path_);
        child_ = ::fork();
        if (child_ != 0) {
            std::this_thread::sleep_for(warmUp);
            return;
        }
        // Only calls that are safe after a fork of a program with threads from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0)
            ::_exit(1);
        constexpr off_t kCutAt = off_t(2) << 30;
        off_t length = 0;
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        for (;;) {
            for (std::size_t done = 0; done < chunk;) {
                const ssize_t put = ::write(file, bytes.data() + done, chunk - done);
                if (put <= 0)
                    ::_exit(1);
                done += std::size_t(put);
            }
            if (syncs && ::fdatasync(file) != 0)
                ::_exit(1);
            if ((length += off_t(chunk)) >= kCutAt) {
                ::ftruncate(file, 0);
                ::lseek(file, 0, SEEK_SET);
                length = 0;
            }
            next.tv_nsec += kTickNs;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            // A writer held back by the kernel's throttle makes up no more than a tenth of a second.
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec > next.tv_sec + 1 ||
                (now.tv_sec - next.tv_sec) * 1'000'000'000L + (now.tv_nsec - next.tv_nsec) > 10 * kTickNs)
                next = now;
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }
    ~TOtherWriter() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        QFile::remove(path_);
    }
    TOtherWriter(const TOtherWriter &) = delete;
    TOtherWriter &operator=(const TOtherWriter &) = delete;

    // The writer the environment asks for (R9_BENCH_WRITER_MBPS, R9_BENCH_WRITER_SYNC), writing into `folder`;
    // none when unset.
    static std::unique_ptr<TOtherWriter> FromEnvironment(const QString &folder) {
        const int rate = qEnvironmentVariableIntValue("R9_BENCH_WRITER_MBPS");
        if (rate <= 0)
            return nullptr;
        return std::make_unique<TOtherWriter>(folder, rate, std::chrono::seconds(5),
                                              qEnvironmentVariableIntValue("R9_BENCH_WRITER_SYNC") == 1);
    }

private:
    QString path_;
    pid_t child_ = -1;
};

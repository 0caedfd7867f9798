#pragma once

#include "support/WaitUntil.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What may stand under a file's name in a folder others write too, in place of a file a reader expects: a file
// far larger than any the program reads (sparse, so it costs no disk), a pipe nobody writes (an open of it for
// reading waits for a writer for good) and a link to an endless device.
struct HostileFile {
    const char *shape;
    bool (*make)(const QByteArray &path);
};

inline bool MakeHugeFile(const QByteArray &path) {
    const int handle = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool made = handle >= 0 && ::ftruncate(handle, off_t(2) * 1024 * 1024 * 1024 + 1) == 0;
    if (handle >= 0)
        ::close(handle);
    return made;
}

inline const HostileFile HostileFiles[] = {
    {"a sparse file of 2 GB", MakeHugeFile},
    {"a pipe nobody writes", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }},
    {"a link to /dev/zero", [](const QByteArray &path) { return ::symlink("/dev/zero", path.constData()) == 0; }},
};

// The process's resident memory in bytes.
inline long long ResidentBytes() {
    long long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Runs `read` on this thread while a watchdog looks on. A read that has not returned within a generous deadline
// (a pipe waited on), or that has made the process hold a gigabyte more meanwhile (a file read without a bound),
// ends the test there, naming `what`: no thread can be stopped, and the next reads would wait behind it or take
// the machine's memory.
template <typename Read> void ReadWithinBounds(const std::string &what, Read read) {
    std::atomic<bool> done = false;
    const long long before = ResidentBytes();
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(GenerousSeconds);
        while (!done) {
            const bool late = std::chrono::steady_clock::now() > deadline;
            if (late || ResidentBytes() - before > 1024LL * 1024 * 1024) {
                std::fprintf(stderr, "%s: %s\n", what.c_str(),
                             late ? "the read did not return: it waits for good" : "the read takes memory without end");
                std::fflush(stderr);
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    read();
    done = true;
    watchdog.join();
}

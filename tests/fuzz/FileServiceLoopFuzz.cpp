// Any bytes as replies of the instrument's file server, taken by the client's service loop over the real
// COM-port link. The first byte chooses the request the client has running (none, reading a file,
// writing one, a search, the disk space, the trash count), the rest are packets, each as its type (two
// bytes, little-endian), its length (a byte) and as many payload bytes as the input holds; the simulated
// server sends them behind its own answers. The loop must neither crash nor write past its buffers, and
// a directory text it hands over stays within its buffer. Each input meets a server and a client of its
// own, whose threads end with it: a thread left running into the next input would still hold the number
// of a descriptor closed meanwhile, which the process may give to anything next (libFuzzer's pipes to its
// symbolizer among them), and a stray reply then has the client's service thread write or read it.
#include "FuzzApplication.h"

#include "navigator/Srvio.h"
#include "platform/Clock.h"
#include "platform/ProgramDir.h"
#include "platform/SerialPort.h"
#include "sim/SimFileServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int ServerPort = 7;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The threads the process runs now.
int ThreadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The local end of a transfer: a file written afresh, or the 2000 bytes that a write sends.
class LocalFile {
public:
    ~LocalFile() { Close(); }
    int Open(int flags) {
        Close();
        if (!(flags & O_CREAT)) {
            QFile file(Path());
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(2000, 'y')) != 2000)
                std::abort();
        }
        fd_ = ::open(Path().toLocal8Bit().constData(), flags, 0644);
        return fd_;
    }

private:
    static QString Path() { return ProgramDir() + QStringLiteral("local.bin"); }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// The simulated server on a pseudo-terminal with a file on its disk, and the client connected to it.
struct ServiceRig {
    ServiceRig() : server(ProgramDir() + QStringLiteral("disk"), ProgramDir() + QStringLiteral("trash")) {
        QFile file(ProgramDir() + QStringLiteral("disk/f.bin"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(3000, 'x')) != 3000)
            std::abort();
        file.close();
        SetComPortDevice(ServerPort, server.DevicePath());
        const auto transfer = [this](TSrvIo *, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t) {
            done = true;
        };
        client.OnRdFile = transfer;
        client.OnWrFile = transfer;
        client.OnRdProgress = [](TSrvIo *, std::uint32_t, std::uint32_t) {};
        client.OnWrProgress = client.OnRdProgress;
        client.OnGetCurrentDir = [](TSrvIo *, const QByteArray &dir, std::int32_t) { Check(dir.size() < 2048); };
        client.OnFind = [](TSrvIo *, const QByteArray &, std::int32_t, std::int32_t, std::int32_t) {};
        const auto result = [this](TSrvIo *, std::int32_t) { done = true; };
        client.OnFindEnd = result;
        client.OnCheckFile = result;
        client.OnDiskSpace = [this](TSrvIo *, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
            done = true;
        };
        client.OnTrashFileCnt = [this](TSrvIo *, std::int32_t, std::int32_t) { done = true; };
        client.OnDbgVect = [](TSrvIo *, const std::uint8_t *data, int size) {
            Check(size >= 0 && size <= int(LinkMaxPayload));
            volatile std::uint8_t last = size > 0 ? data[size - 1] : 0;
            (void)last;
        };
    }
    ~ServiceRig() { SetComPortDevice(ServerPort, QString()); }

    bool Connect() {
        client.Open(ServerPort, false);
        return client.Connected();
    }

    // Starts the request the input chose; false when none was started.
    bool Request(std::uint8_t choice) {
        done = false;
        switch (choice % 6) {
        case 1:
            return client.RdFile(QStringLiteral("R9:\\f.bin"), local.Open(O_WRONLY | O_CREAT | O_TRUNC));
        case 2:
            return client.WrFile(QStringLiteral("R9:\\g.bin"), local.Open(O_RDONLY), 0x20, 0);
        case 3:
            return client.Find(QStringLiteral("R9:\\*.*"), 0x3F);
        case 4:
            return client.DiskSpace();
        case 5:
            return client.TrashFileCnt();
        default:
            return false;
        }
    }

    // Pumps the main thread's events while the server sends what it was given and the loop takes it.
    void Pump(bool requested, std::uint32_t sent) {
        const std::uint32_t start = GetTickCount();
        while (TicksSince(start) < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            const bool delivered = server.LinkCounters().dataFramesSent >= sent;
            if (delivered && (!requested || done || !client.Busy()))
                break;
            Sleep(1);
        }
        if (client.Busy())
            client.Abort();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            Sleep(1);
        }
    }

    // They go in the reverse order: the client first, ending its link and service threads, only then its
    // local file, and the server, whose thread answers the client's goodbye, last.
    SimFileServer server;
    LocalFile local;
    TSrvIo client;
    bool done = false;
};

// One input against a server and a client of its own, both gone with their threads when it returns.
void RunInput(const uint8_t *data, size_t size) {
    ServiceRig rig;
    if (!rig.Connect())
        return;
    const bool requested = rig.Request(data[0]);
    std::uint32_t sent = rig.server.LinkCounters().dataFramesSent;
    std::size_t at = 1;
    while (at + 3 <= size) {
        const int type = data[at] | (data[at + 1] & 1) << 8;
        const std::size_t length = std::min<std::size_t>(data[at + 2], size - at - 3);
        at += 3;
        if (type != 0) {
            rig.server.SendPacket(type, std::vector<std::uint8_t>(data + at, data + at + length));
            ++sent;
        }
        at += length;
    }
    rig.Pump(requested, sent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    EnsureFuzzApplication();
    if (size < 1)
        return 0;
    // No thread of an input runs on into the next.
    const int threads = ThreadCount();
    RunInput(data, size);
    Check(ThreadCount() == threads);
    return 0;
}

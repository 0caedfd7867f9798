/*
 * Exercises the serial file service end to end against the simulated file server that the rig sets
 * up on a pseudo-terminal. Each test opens a client, drives requests or transfers through it, and
 * pumps the main thread's events until the client's callbacks report an end. Checks are made on
 * the recorded events, on the server's packet log and on the files on both sides. The link-level
 * tests also compare raw frames against fixed golden bytes.
 */
#include "SrvioTestRig.h"

#include "link/LinkFrameCodec.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opened file service with every event recorded.
struct Client {
    // Every callback writes into this object's fields, so the object must outlive any event the
    // service can still raise; the optional port lets a test control the modem lines.
    explicit Client(SerialPort *port = nullptr) : srv(nullptr, port) {
        srv.OnIdent = [this](TSrvIo *, std::int32_t v) { ident = v; };
        srv.OnDisconnect = [this](TSrvIo *, std::int16_t err, std::int16_t v) {
            disconnects.push_back({err, v});
        };
        srv.OnRdProgress = [this](TSrvIo *, std::uint32_t, std::uint32_t i) { progress.push_back(i); };
        // Read and write progress share one recorder, so `progress` holds the reports of whichever
        // transfer runs.
        srv.OnWrProgress = srv.OnRdProgress;
        // Read and write ends both record the byte counts, the local error and the server's code,
        // then set `done` for Wait.
        const auto end = [this](TSrvIo *, std::uint32_t n, std::uint32_t i, std::int32_t win, std::int32_t arm) {
            transfer = {n, i};
            winError = win;
            result = arm;
            done = true;
        };
        srv.OnRdFile = end;
        srv.OnWrFile = end;
        // The plain requests and the end of a search report only the server's code, through this
        // one handler.
        const auto res = [this](TSrvIo *, std::int32_t arm) {
            result = arm;
            done = true;
        };
        for (auto *event : {&srv.OnCheckFile, &srv.OnDeleteFile, &srv.OnRestoreFile, &srv.OnRename, &srv.OnCreateDir,
                            &srv.OnRemoveDir, &srv.OnRestoreDir, &srv.OnFindEnd})
            *event = res;
        srv.OnFind = [this](TSrvIo *, const QByteArray &name, std::int32_t attr, std::int32_t, std::int32_t size) {
            // A directory gains a trailing slash, so a folder "sub" of size 0 is recorded as
            // "sub/:0" and a file "a.txt" as "a.txt:0".
            found.push_back(name + (attr & FindAttrDirectory ? "/" : "") + ":" + QByteArray::number(size));
        };
    }
    // Clears `done` after each wait, so the next Wait needs a fresh end event rather than passing
    // on the old one.
    bool Wait() {
        const bool ok = PumpUntil([this] { return done; });
        done = false;
        return ok;
    }

    TSrvIo srv;
    std::int32_t ident = 0;
    std::vector<std::pair<int, int>> disconnects;
    std::vector<std::uint32_t> progress;
    std::pair<std::uint32_t, std::uint32_t> transfer;
    // Starts at -1 so a test can tell that no end event set it.
    std::int32_t winError = -1;
    std::int32_t result = -1;
    std::vector<QByteArray> found;
    bool done = false;
};

// Every fifth byte is 0x16 and every other seventh byte is 0x10; the rest are i*13 truncated to a
// char. So i=0 and i=35 give 0x16, i=14 gives 0x10, and i=3 gives 39. Both repeated values also
// appear in the golden frames below.
QByteArray Pattern(int size) {
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i)
        data[i] = char(i % 5 == 0 ? 0x16 : (i % 7 == 0 ? 0x10 : i * 13));
    return data;
}

// Each case starts a fresh server whose greeting reply is the given bytes; only the two-byte reply
// of the first case opens the link.
TEST(SrvioGreeting, StatusByAnswer) {
    const struct {
        Bytes reply;
        int status;
    } cases[] = {
        {{'3', 0x89}, 0}, {{'3', 0x88}, SrvGreetUnknown}, {{'3', 0x10}, SrvGreetWrongAnswer},
        {{'3'}, SrvGreetWrongAnswer}, {{'2'}, SrvGreetBadVersion}, {{'1'}, SrvGreetBadVersion},
        {{'4'}, SrvGreetBadVersion}, {{'x'}, SrvGreetWrongAnswer}, {{}, SrvGreetNoAnswer},
    };
    for (const auto &c : cases) {
        SimFileServer::Options options;
        options.greetingReply = c.reply;
        ServerRig rig(options);
        ASSERT_TRUE(rig.server.IsOpen());
        TSrvIo srv;
        // The streamed first reply byte, or 0 for an empty reply, tells which case failed.
        EXPECT_EQ(srv.Open(ServerRig::Port, false), c.status) << int(c.reply.empty() ? 0 : c.reply[0]);
        // Connected must agree with the status: it is true only when Open returned 0.
        EXPECT_EQ(srv.Connected(), c.status == 0);
        srv.Close();
    }
}

// A device path that does not exist gives SioNoPort; clearing the mapping afterwards lets the rig
// below claim port 7 again.
TEST(SrvioGreeting, MissingPortAndModemLines) {
    SetComPortDevice(ServerRig::Port, "/nonexistent/tty");
    TSrvIo missing;
    EXPECT_EQ(missing.Open(ServerRig::Port, false), SioNoPort);
    SetComPortDevice(ServerRig::Port, QString());

    ServerRig rig;
    LinePort port;
    TSrvIo srv(nullptr, &port);
    // DSR is checked first: with DSR down the status is SioNoDsr whatever CTS is, and SioNoCts
    // appears only once DSR is up.
    port.SetLines(false, true);
    EXPECT_EQ(srv.Open(ServerRig::Port, false), SioNoDsr);
    port.SetLines(false, false);
    EXPECT_EQ(srv.Open(ServerRig::Port, false), SioNoDsr);
    port.SetLines(true, false);
    EXPECT_EQ(srv.Open(ServerRig::Port, false), SioNoCts);
    port.SetLines(true, true);
    EXPECT_EQ(OpenAnswered(srv), 0);
    srv.Close();
}

TEST(SrvioLink, FirstPacketOnTheWireIsTheGoldenFrame) {
    // A bare link on a terminal pair: what the program writes is read back raw from the other end.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The service opens the slave side by its name, while the test reads what it writes from the
    // master.
    SetComPortDevice(ServerRig::Port, QString::fromLocal8Bit(::ptsname(master)));
    {
        TSio sio;
        ASSERT_EQ(sio.Open(ServerRig::Port, false), 0);
        // The second send is expected to succeed as well; the check below takes only the first
        // eight bytes on the wire.
        ASSERT_EQ(sio.SendPacket(nullptr, 0, 21), 0u);
        EXPECT_EQ(sio.SendPacket(nullptr, 0, 0), 0u);
        Bytes wire;
        // Reads accumulate across polls until at least eight bytes are in, or 3000 ms pass.
        PumpUntil([&] {
            std::uint8_t buffer[64];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0)
                wire.insert(wire.end(), buffer, buffer + got);
            return wire.size() >= 8;
        }, 3000);
        const Bytes golden{0x16, 0x47, 0x87, 0x95, 0x80, 0xD7, 0xA0, 0xD7};
        ASSERT_GE(wire.size(), 8u);
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 8), golden);
        sio.Close();
    }
    SetComPortDevice(ServerRig::Port, QString());
    ::close(master);
}

TEST(SrvioLink, GoldenFramesOfTheSharedCodec) {
    std::uint8_t out[LinkMaxFrameBytes];
    // The control and data frames are encoded by the codec directly, with no port, so these bytes
    // depend only on the encoder.
    std::size_t size = EncodeControlFrame(out, LinkAck, 7, 7);
    EXPECT_EQ(Bytes(out, out + size), (Bytes{0x16, 0x87, 0x87, 0xD6, 0xB0, 0xAB}));
    LinkSlot packet;
    packet.Type = 6;
    packet.Length = 1;
    packet.Payload[0] = 0x16;
    size = EncodeDataFrame(out, 0, 7, 7, packet);
    EXPECT_EQ(Bytes(out, out + size), (Bytes{0x16, 0x47, 0x87, 0x86, 0x81, 0x10, 0x36, 0xD4, 0x8E, 0x8F}));
}

TEST(SrvioLink, TraceFileOfTheLink) {
    ServerRig rig;
    const QString before = QDir::currentPath();
    // The trace file is looked for in the rig's folder, which is made the current directory while
    // the traced link is open.
    ASSERT_TRUE(QDir::setCurrent(rig.dir.path()));
    {
        Client client;
        ASSERT_EQ(OpenAnswered(client.srv, true), 0);
        ASSERT_TRUE(client.srv.CheckFile("R9:\\x"));
        ASSERT_TRUE(client.Wait());
        client.srv.Close();
    }
    QDir::setCurrent(before);
    // Exactly one file must match the trace-name pattern.
    const QStringList traces = QDir(rig.dir.path()).entryList({"7_??????.txt"});
    ASSERT_EQ(traces.size(), 1);
    QFile trace(rig.dir.path() + "/" + traces[0]);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray text = trace.readAll();
    // The first data frames each way carry sequence number 0.
    EXPECT_TRUE(text.startsWith("r0") || text.contains(" r0")) << text.constData();
    EXPECT_TRUE(text.startsWith("s0") || text.contains(" s0")) << text.constData();
    // The trace must end with a final STOP line, which is checked after Close.
    EXPECT_TRUE(text.endsWith("STOP\r\n"));
}

TEST(SrvioRequests, TextLengthsAndPieces) {
    ServerRig rig;
    Client client;
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    // The server's identification, 822, arrives on its own after Open; waiting for it keeps it
    // from interleaving with the request.
    ASSERT_TRUE(PumpUntil([&] { return client.ident == 822; }));
    EXPECT_FALSE(client.srv.CheckFile(QString()));
    // Four prefix characters plus 1020 make 1024 characters, which is refused; 1023 is the longest
    // name accepted.
    EXPECT_FALSE(client.srv.CheckFile("R9:\\" + QString(1020, 'a')));
    const QString longest = "R9:\\" + QString(1019, 'a');
    ASSERT_EQ(longest.size(), 1023);
    ASSERT_TRUE(client.srv.CheckFile(longest));
    // Only one request may be outstanding: a second one before the first ends is refused without
    // being sent.
    EXPECT_FALSE(client.srv.CheckFile("R9:\\x")) << "a second request while busy";
    ASSERT_TRUE(client.Wait());
    // 106 is the code that the read of a missing file also gets in the stray-replies test.
    EXPECT_EQ(client.result, 106);
    const auto log = rig.server.PacketLog();
    // The 1023-character name goes out as four type-7 packets of 256 bytes each.
    const std::vector<std::pair<int, int>> pieces{{7, 256}, {7, 256}, {7, 256}, {7, 256}};
    EXPECT_EQ(log, pieces);
    client.srv.Close();
    EXPECT_TRUE(rig.server.GoodbyeSeen());
}

TEST(SrvioRequests, LongRenameWaitsForRoomBeforeItsSecondText) {
    ServerRig rig;
    QFile(rig.Disk("a")).open(QIODevice::WriteOnly);
    Client client;
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    // The thousand trailing backslashes push each name past 1000 characters, yet the server still
    // resolves them to "a" and "b", as the existence check on "b" shows.
    const QString from = "R9:\\a" + QString(1000, '\\');
    const QString to = "R9:\\b" + QString(1000, '\\');
    ASSERT_TRUE(client.srv.Rename(from, to));
    ASSERT_TRUE(client.Wait());
    EXPECT_EQ(client.result, 0);
    EXPECT_TRUE(QFile::exists(rig.Disk("b")));
    std::vector<int> types;
    for (const auto &entry : rig.server.PacketLog())
        types.push_back(entry.first);
    // All four pieces of the first name, as type 10, precede any piece of the second, as type 11.
    EXPECT_EQ(types, (std::vector<int>{10, 10, 10, 10, 11, 11, 11, 11}));
    client.srv.Close();
}

TEST(SrvioTransfer, ReadsInBlocksOf1024) {
    ServerRig rig;
    const QByteArray data = Pattern(2500);
    QFile file(rig.Disk("f.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    Client client;
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    const QByteArray local = rig.Local("copy.bin").toLocal8Bit();
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(client.srv.RdFile("R9:\\f.bin", fd));
    ASSERT_TRUE(client.Wait());
    ::close(fd);
    // The pair is the total size and the count of bytes moved; both equal 2500 for a completed
    // read.
    EXPECT_EQ(client.transfer, (std::pair<std::uint32_t, std::uint32_t>{2500, 2500}));
    EXPECT_EQ(client.winError, 0);
    EXPECT_EQ(client.result, 0);
    // The size reply first, then one report per full block.
    EXPECT_EQ(client.progress, (std::vector<std::uint32_t>{0, 1024, 2048}));
    QFile copy(rig.Local("copy.bin"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), data);
    client.srv.Close();
}

TEST(SrvioTransfer, LocalWriteFailureReportsItsOwnError) {
    ServerRig rig;
    // Long enough that the server's end reply cannot be on its way yet when the first block fails.
    QFile file(rig.Disk("f.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Pattern(40000));
    file.close();
    Client client;
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    // A file open for reading only: every write to it fails.
    QFile(rig.Local("ro.bin")).open(QIODevice::WriteOnly);
    // The descriptor is read-only, so the first write of received data fails with EBADF.
    const int fd = ::open(rig.Local("ro.bin").toLocal8Bit().constData(), O_RDONLY);
    ASSERT_TRUE(client.srv.RdFile("R9:\\f.bin", fd));
    ASSERT_TRUE(client.Wait());
    ::close(fd);
    // The local error is reported with LocalErrorBit set, so it cannot be confused with a code
    // from the server.
    EXPECT_EQ(client.winError, TSrvIo::LocalErrorBit | EBADF);
    EXPECT_EQ(client.result, 101) << "the server confirms the cancel";
    // The client sent exactly one cancel when the local write failed.
    EXPECT_EQ(rig.server.Cancels(), 1);
    client.srv.Close();
}

TEST(SrvioTransfer, WritesAndSurvivesAFaultyWire) {
    SimFileServer::Options options;
    // About one frame of 256 bytes in ten is damaged each way.
    options.toProgram.corrupt = 0.0002;
    options.toProgram.drop = 0.0002;
    options.toServer.corrupt = 0.0002;
    options.toServer.duplicate = 0.0002;
    // A fixed seed makes the damaged frames the same on every run.
    options.seed = 5;
    ServerRig rig(options);
    Client client;
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    const QByteArray data = Pattern(6000);
    QFile source(rig.Local("src.bin"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(data);
    source.close();
    const int fd = ::open(rig.Local("src.bin").toLocal8Bit().constData(), O_RDONLY);
    // The same 6000 bytes are first written to the server and then read back; both directions must
    // match the source exactly.
    ASSERT_TRUE(client.srv.WrFile("R9:\\dst.bin", fd, 0x20, 0));
    ASSERT_TRUE(client.Wait());
    ::close(fd);
    EXPECT_EQ(client.result, 0);
    EXPECT_EQ(client.transfer, (std::pair<std::uint32_t, std::uint32_t>{6000, 6000}));
    QFile written(rig.Disk("dst.bin"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), data);

    const int back = ::open(rig.Local("back.bin").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_TRUE(client.srv.RdFile("R9:\\dst.bin", back));
    ASSERT_TRUE(client.Wait());
    ::close(back);
    QFile read(rig.Local("back.bin"));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), data);
    // At least one receive error, send error or resend request must be counted, or the fault
    // injection never took effect.
    EXPECT_GT(client.srv.RecvErrCnt() + client.srv.SendErrCnt() + client.srv.SendReqCnt(), 0u)
        << "the faults were seen and recovered";
    client.srv.Close();
}

// However a transfer ends, the client lets go of the caller's local file: the caller closes it, the
// process gives its number to another file, and replies the server sends afterwards for no transfer
// (data, a size, "write ready", the ends) neither write to that file nor read from it, and raise nothing.
TEST(SrvioTransfer, RepliesAfterTheEndNeverReachTheClosedLocalFile) {
    enum Stop { Runs, AbortAtStart, CtsLostAtStart };
    // A flags value of Pipe means the local side is a pipe's read end rather than a file.
    constexpr int Pipe = -1;
    constexpr std::int32_t LocalBit = TSrvIo::LocalErrorBit;
    const struct {
        const char *road;
        bool write;
        const char *remote;
        int size;  // of the file read from the disk, or written from the local file
        int flags; // of the local file, or Pipe
        Stop stop;
        std::int32_t winError, armError;
    } cases[] = {
        {"read finished", false, "R9:\\src.bin", 2500, O_WRONLY | O_TRUNC, Runs, 0, 0},
        {"read of a missing file", false, "R9:\\none.bin", 2500, O_WRONLY | O_TRUNC, Runs, 0, 106},
        {"read aborted", false, "R9:\\src.bin", 400000, O_WRONLY | O_TRUNC, AbortAtStart, 0, 101},
        {"read into a file it cannot write", false, "R9:\\src.bin", 400000, O_RDONLY, Runs, LocalBit | EBADF, 101},
        {"read cut by the lost CTS", false, "R9:\\src.bin", 40000, O_WRONLY | O_TRUNC, CtsLostAtStart, 0, 0},
        {"write finished", true, "R9:\\dst.bin", 2500, O_RDONLY, Runs, 0, 0},
        {"write refused by the server", true, "R9:\\sub", 2500, O_RDONLY, Runs, 0, 102},
        {"write aborted", true, "R9:\\dst.bin", 400000, O_RDONLY, AbortAtStart, 0, 101},
        {"write from a file it cannot read", true, "R9:\\dst.bin", 2500, O_WRONLY, Runs, LocalBit | EBADF, 101},
        {"write of a file without a size", true, "R9:\\dst.bin", 0, Pipe, Runs, LocalBit | ESPIPE, 0},
    };
    const QByteArray otherBytes(3000, 'o');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        ServerRig rig;
        rig.Write("src.bin", Pattern(c.size));
        QDir().mkpath(rig.Disk("sub"));
        LinePort port;
        // Only the lost-CTS case needs a port whose lines the test can drop.
        Client client(c.stop == CtsLostAtStart ? &port : nullptr);
        const auto record = client.srv.OnRdProgress;
        // The previous recorder is captured by value, because OnRdProgress is replaced here and
        // calling it through the member would recurse into this wrapper. The first report is the
        // size reply, so the abort or the CTS drop happens right at the start of the transfer.
        client.srv.OnRdProgress = [&, record](TSrvIo *s, std::uint32_t n, std::uint32_t i) {
            record(s, n, i);
            if (client.progress.size() == 1 && c.stop == AbortAtStart)
                s->Abort();
            if (client.progress.size() == 1 && c.stop == CtsLostAtStart)
                port.Cts = false;
        };
        client.srv.OnWrProgress = client.srv.OnRdProgress;
        ASSERT_EQ(OpenAnswered(client.srv), 0);
        ASSERT_TRUE(PumpUntil([&] { return client.ident == 822; }));

        const QByteArray local = rig.Local("local.bin").toLocal8Bit();
        int fd = -1;
        int pipeEnds[2] = {-1, -1};
        // A pipe has no size, so a write from it ends with LocalErrorBit and ESPIPE.
        if (c.flags == Pipe) {
            ASSERT_EQ(::pipe(pipeEnds), 0);
            fd = pipeEnds[0];
        } else {
            QFile source(rig.Local("local.bin"));
            ASSERT_TRUE(source.open(QIODevice::WriteOnly));
            // The local file holds the data when it is the source of a write, and is empty when it
            // is the target of a read.
            source.write(c.write ? Pattern(c.size) : QByteArray());
            source.close();
            fd = ::open(local.constData(), c.flags);
        }
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(c.write ? client.srv.WrFile(c.remote, fd, 0x20, 0) : client.srv.RdFile(c.remote, fd));
        // A dropped CTS ends in a disconnect instead of an end event, so there is no result to
        // check.
        if (c.stop == CtsLostAtStart) {
            ASSERT_TRUE(PumpUntil([&] { return !client.disconnects.empty(); }));
        } else {
            ASSERT_TRUE(client.Wait());
            EXPECT_EQ(client.winError, c.winError);
            EXPECT_EQ(client.result, c.armError);
        }
        ::close(fd);
        if (pipeEnds[1] >= 0)
            ::close(pipeEnds[1]);

        // Another file of the program takes the number.
        QFile otherFile(rig.Local("other.bin"));
        ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
        otherFile.write(otherBytes);
        otherFile.close();
        const int other = ::open(rig.Local("other.bin").toLocal8Bit().constData(), O_RDWR);
        ASSERT_GE(other, 0);
        // If the process did not reuse the number on its own, dup2 forces the other file onto it.
        if (other != fd) {
            ASSERT_EQ(::dup2(other, fd), fd);
            ::close(other);
        }
        // The disconnect closed the link, so the port is raised again and the service reopened
        // before the stray replies are sent.
        if (c.stop == CtsLostAtStart) {
            port.Cts = true;
            ASSERT_EQ(OpenAnswered(client.srv), 0);
        }

        const std::size_t progressBefore = client.progress.size();
        const std::size_t packetsBefore = rig.server.PacketLog().size();
        // Cleared so that any end event raised by the strays would show up in the check below.
        client.done = false;
        for (int k = 0; k < 5; ++k)
            rig.server.SendPacket(ReplyReadData, Bytes(255, 0x55));
        rig.server.SendPacket(ReplyReadSize, {0xA0, 0x86, 0x01, 0x00}); // 100000 bytes
        rig.server.SendPacket(ReplyWriteReady, {});
        rig.server.SendPacket(ReplyReadEnd, {0, 0, 0, 0});
        rig.server.SendPacket(ReplyWriteEnd, {0, 0, 0, 0});
        // Behind them, an identification the client reports once it has taken all of them.
        rig.server.SendPacket(ReplyIdent, {0x92, 0x10, 0, 0});
        // The bytes 0x92, 0x10, 0, 0 arrive as identification 0x1092, which differs from 822, so
        // this wait cannot pass on the first identification.
        ASSERT_TRUE(PumpUntil([&] { return client.ident == 0x1092; }));

        // The other file was opened fresh at offset 0, so any read or write through the number
        // would have moved the offset.
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "the other file was neither read nor written";
        ::close(fd);
        QFile check(rig.Local("other.bin"));
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), otherBytes);
        EXPECT_EQ(client.progress.size(), progressBefore) << "no progress of a transfer that is over";
        EXPECT_FALSE(client.done) << "no end of a transfer that is over";

        // The client still serves requests, and it sent the server nothing of its own for the strays.
        EXPECT_TRUE(client.srv.CheckFile("R9:\\src.bin") && client.Wait() && client.result == 0);
        const auto log = rig.server.PacketLog();
        std::vector<int> after;
        for (std::size_t k = packetsBefore; k < log.size(); ++k)
            after.push_back(log[k].first);
        // After the strays, the only packet the server received is the check request itself.
        EXPECT_EQ(after, std::vector<int>{SrvCheckFile});
        client.srv.Close();
    }
}

TEST(SrvioEvents, FindDeliversEntriesInOrderAndEndsWith127) {
    ServerRig rig;
    QDir().mkpath(rig.Disk("sub"));
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt", "i.txt"})
        QFile(rig.Disk(QString("sub/") + name)).open(QIODevice::WriteOnly);
    Client client;
    // A slow handler: the later entries wait in the ring and still come in order.
    const auto find = client.srv.OnFind;
    client.srv.OnFind = [&](TSrvIo *s, const QByteArray &name, std::int32_t attr, std::int32_t dt, std::int32_t size) {
        // Each entry takes 20 ms to handle, so later entries pile up before they are delivered.
        Sleep(20);
        find(s, name, attr, dt, size);
    };
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    ASSERT_TRUE(client.srv.Find("R9:\\sub\\*.*", 55));
    ASSERT_TRUE(client.Wait());
    // The search ends with code 127 after all entries, including "./" and "../", have been
    // delivered.
    EXPECT_EQ(client.result, 127);
    const std::vector<QByteArray> expected{"./:0", "../:0", "a.txt:0", "b.txt:0", "c.txt:0", "d.txt:0",
                                           "e.txt:0", "f.txt:0", "g.txt:0", "h.txt:0", "i.txt:0"};
    EXPECT_EQ(client.found, expected);
    client.srv.Close();
}

TEST(SrvioEvents, BreakAndFaultReport) {
    ServerRig rig;
    Client client;
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.ident == 822; }));
    // Packet type 511 carries two 16-bit values; the client reports them as the disconnect pair,
    // here -2 and 5.
    rig.server.SendPacket(511, {0xFE, 0xFF, 0x05, 0x00});
    ASSERT_TRUE(PumpUntil([&] { return !client.disconnects.empty(); }));
    EXPECT_EQ(client.disconnects[0], (std::pair<int, int>{-2, 5}));
    // After this report the service is disconnected and refuses new requests.
    EXPECT_FALSE(client.srv.Connected());
    EXPECT_FALSE(client.srv.CheckFile("R9:\\x"));
}

TEST(SrvioEvents, CtsLossDisconnectsAndCloseNeedNotWaitForAbsentLines) {
    ServerRig rig;
    LinePort port;
    Client client(&port);
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    port.Cts = false;
    ASSERT_TRUE(PumpUntil([&] { return !client.disconnects.empty(); }));
    // A CTS loss is reported as the pair 1, 0.
    EXPECT_EQ(client.disconnects[0], (std::pair<int, int>{1, 0}));

    Client plain;
    ASSERT_EQ(OpenAnswered(plain.srv), 0);
    // The standing clock does not move until a generous real time has passed, so zero ticks proves
    // that the server's acknowledgement ended Close.
    PauseClock standing(true);
    const std::uint32_t start = GetTickCount();
    plain.srv.Close();
    EXPECT_EQ(TicksSince(start), 0u) << "the goodbye's acknowledgement ended the wait, not its bound";
    EXPECT_TRUE(rig.server.GoodbyeSeen());
}

TEST(SrvioEvents, CloseWaitsAtMostThreeSecondsForCts) {
    ServerRig rig;
    LinePort port;
    Client client(&port);
    ASSERT_EQ(OpenAnswered(client.srv), 0);
    // This clock moves only by the main thread's pauses, so the three-second bound is counted in
    // pauses, however slow the machine.
    PauseClock clock;
    const std::uint32_t start = GetTickCount();
    client.srv.Close(); // CTS never drops
    const std::uint32_t took = TicksSince(start);
    EXPECT_GE(took, 3000u);
    // The wait may overshoot by less than one idle sleep of the link.
    EXPECT_LT(took, 3000u + TSio::IdleSleepMs);
}

} // namespace

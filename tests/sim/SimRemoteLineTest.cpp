#include "sim/SimLineSocket.h"
#include "sim/SimRemoteLine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

// Waits for one packet at `fd` up to the generous bound, so that a line that died fails the test instead of
// hanging it.
bool ReceiveWithin(int fd, SimLinePacket &packet) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 60'000) == 1 && SimLineReceive(fd, packet);
}

} // namespace

// Both ends hand the line many messages while it waits for a delivery due later: every arrival adds events
// to the line's queue while its thread sleeps until the earliest of them, and each message still arrives
// at the other end, followed by its end of transmission at its sender.
TEST(SimRemoteLineTest, CarriesManyMessagesFromBothEndsWhileWaitingForALaterOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string socket = dir.filePath("line").toStdString();
    SimRemoteLine line(socket, std::chrono::milliseconds(300));
    ASSERT_TRUE(line.Listening());
    const int a = SimLineConnect(socket);
    ASSERT_GE(a, 0);
    while (line.JoinedEnds() < 1)
        std::this_thread::yield();
    const int b = SimLineConnect(socket);
    ASSERT_GE(b, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.JoinedEnds() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(line.JoinedEnds(), 2);

    constexpr int PerEnd = 64;
    for (int i = 0; i < PerEnd; ++i) {
        for (int fd : {a, b}) {
            const std::int32_t id = (fd == a ? 1000 : 2000) + i;
            ASSERT_TRUE(SimLineSend(fd, {SimLinePacket::Message, id, i, 0, {std::uint8_t(i), 0x5A}}));
        }
    }

    for (int fd : {a, b}) {
        std::map<std::int32_t, int> delivered, ended;
        for (int n = 0; n < 2 * PerEnd; ++n) {
            SimLinePacket packet;
            ASSERT_TRUE(ReceiveWithin(fd, packet)) << "packet " << n << " never came";
            (packet.kind == SimLinePacket::Deliver ? delivered : ended)[packet.id]++;
            if (packet.kind == SimLinePacket::End) {
                EXPECT_EQ(packet.success, 1);
            }
        }
        const std::int32_t own = fd == a ? 1000 : 2000, other = fd == a ? 2000 : 1000;
        for (int i = 0; i < PerEnd; ++i) {
            EXPECT_EQ(delivered[other + i], 1) << "message " << other + i;
            EXPECT_EQ(ended[own + i], 1) << "end of " << own + i;
        }
    }
    EXPECT_EQ(line.CarriedFrom(true).size(), std::size_t(PerEnd));
    EXPECT_EQ(line.CarriedFrom(false).size(), std::size_t(PerEnd));
    ::close(a);
    ::close(b);
}

// A message for an end that nobody has joined yet, or whose program has left the line, reaches nobody: its
// sender's end reports the failure, with the message's identifier and counter.
TEST(SimRemoteLineTest, AMessageForAnEndThatIsNotThereFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string socket = dir.filePath("line").toStdString();
    SimRemoteLine line(socket);
    ASSERT_TRUE(line.Listening());
    const int a = SimLineConnect(socket);
    ASSERT_GE(a, 0);
    const auto joined = [&](int ends) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (line.JoinedEnds() < ends && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return line.JoinedEnds() == ends;
    };
    ASSERT_TRUE(joined(1));
    const auto endOf = [&](std::int32_t id, std::int32_t counter) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(SimLineSend(a, {SimLinePacket::Message, id, counter, 0, {1, 2}}));
        SimLinePacket packet;
        ASSERT_TRUE(ReceiveWithin(a, packet));
        EXPECT_EQ(packet.kind, SimLinePacket::End);
        EXPECT_EQ(packet.id, id);
        EXPECT_EQ(packet.counter, counter);
        EXPECT_EQ(packet.success, 0);
    };
    endOf(26, 1);

    const int b = SimLineConnect(socket);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(joined(2));
    ::close(b);
    // The line learns of the leaving end when its reader sees the socket close; until then a message may
    // still pass as delivered.
    for (std::int32_t counter = 2;; ++counter) {
        ASSERT_TRUE(SimLineSend(a, {SimLinePacket::Message, 30, counter, 0, {1, 2}}));
        SimLinePacket end;
        do
            ASSERT_TRUE(ReceiveWithin(a, end));
        while (end.kind != SimLinePacket::End);
        EXPECT_EQ(end.counter, counter);
        if (end.success == 0)
            break;
        ASSERT_LT(counter, 1000) << "the leaving end was never noticed";
    }
    ::close(a);
}

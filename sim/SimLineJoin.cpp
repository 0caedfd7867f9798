/*
 * Joins a simulated instrument to a line over a local socket. Carry sends the application's
 * outgoing messages over it, and a reader thread applies arriving packets to the application
 * through FromLine. The reader thread reaches the application, fd_ and underWay_ only inside
 * WithApplication, which the destructor uses too. When the line goes, a message under way is
 * reported failed, and the reader retries the connection every RejoinPoll until the destructor
 * sets leaving_.
 */
#include "sim/SimLineJoin.h"

#include "sim/SimCommandState.h"
#include "sim/SimInstrument.h"
#include "sim/SimLineSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr std::int16_t Failed = 0;

} // namespace

SimLineJoin::SimLineJoin(std::shared_ptr<SimInstrument> instrument, const std::string &socketPath)
    : instrument_(std::move(instrument)), socketPath_(socketPath) {
    const int fd = SimLineConnect(socketPath);
    // Without a listener at start, no carrier is set and no reader runs, so the destructor returns
    // at once.
    if (fd < 0) {
        std::fprintf(stderr, "%s=%s: no line listens there; messages stay with the instrument\n", SimLineVariable,
                     socketPath.c_str());
        return;
    }
    instrument_->WithApplication([this, fd](SimDspApplication &app) {
        // fd_ is set in the same call that installs the carrier that leads to Carry.
        fd_ = fd;
        app.SetMessageCarrier([this, application = &app](const SimMessage &m) { Carry(*application, m); });
    });
    reader_ = std::thread([this, fd] { Read(fd); });
}

// Order matters: leaving_ is set first, so LineGone reports no failure and Rejoin stops waiting at
// once. The shutdown then makes the reader's receive fail, and join waits for the thread to end.
SimLineJoin::~SimLineJoin() {
    if (!reader_.joinable())
        return;
    {
        std::lock_guard lock(leaveMutex_);
        leaving_ = true;
    }
    leave_.notify_all();
    // The instrument leaves with this program: the line's going then is no failure to report.
    instrument_->WithApplication([this](SimDspApplication &app) {
        app.SetMessageCarrier({});
        underWay_.reset();
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);
    });
    reader_.join();
}

void SimLineJoin::Carry(SimDspApplication &app, const SimMessage &message) {
    // With no line, or a failed send, the message is reported ended with Failed at once.
    if (fd_ < 0 || !SimLineSend(fd_, {SimLinePacket::Message, message.id, message.counter, 0, message.body})) {
        app.ReportMessageEnd(message.counter, message.id, Failed);
        return;
    }
    // One transmission at a time: a message handed after an abort replaces the one abandoned.
    underWay_ = Carried{message.counter, message.id};
}

void SimLineJoin::FromLine(SimDspApplication &app, const SimLinePacket &packet) {
    // An End clears the tracked message only when its counter matches, so an end for an abandoned
    // message leaves the newer one tracked; every packet is still applied.
    if (packet.kind == SimLinePacket::End && underWay_ && underWay_->counter == packet.counter)
        underWay_.reset();
    ApplyLinePacket(app, packet);
}

void SimLineJoin::LineGone(SimDspApplication &app) {
    fd_ = -1;
    if (underWay_ && !leaving_)
        app.ReportMessageEnd(underWay_->counter, underWay_->id, Failed);
    underWay_.reset();
}

// Each pass reads until the line fails, closes it and waits to rejoin; -1 from Rejoin ends the
// thread.
void SimLineJoin::Read(int fd) {
    while (fd >= 0) {
        SimLinePacket packet;
        while (SimLineReceive(fd, packet))
            instrument_->WithApplication([this, &packet](SimDspApplication &app) { FromLine(app, packet); });
        instrument_->WithApplication([this](SimDspApplication &app) { LineGone(app); });
        ::close(fd);
        fd = Rejoin();
    }
}

int SimLineJoin::Rejoin() {
    for (;;) {
        {
            std::unique_lock lock(leaveMutex_);
            // Waits up to RejoinPoll between tries, and returns -1 as soon as leaving_ is set.
            if (leave_.wait_for(lock, RejoinPoll, [this] { return leaving_.load(); }))
                return -1;
        }
        const int fd = SimLineConnect(socketPath_);
        if (fd < 0)
            continue;
        // The destructor shuts down the socket it finds joined; one joined after it looked is closed here.
        bool joined = false;
        instrument_->WithApplication([this, fd, &joined](SimDspApplication &) {
            if (!leaving_) {
                fd_ = fd;
                joined = true;
            }
        });
        if (joined)
            return fd;
        ::close(fd);
        // Reached only when leaving_ was set after the wait.
        return -1;
    }
}

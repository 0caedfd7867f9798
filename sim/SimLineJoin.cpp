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
    : instrument_(std::move(instrument)), fd_(SimLineConnect(socketPath)) {
    if (fd_ < 0) {
        std::fprintf(stderr, "%s=%s: no line listens there; messages stay with the instrument\n", SimLineVariable,
                     socketPath.c_str());
        return;
    }
    instrument_->WithApplication([this](SimDspApplication &app) {
        app.SetMessageCarrier([this, application = &app](const SimMessage &m) { Carry(*application, m); });
    });
    reader_ = std::thread([this] { Read(); });
}

SimLineJoin::~SimLineJoin() {
    if (fd_ < 0)
        return;
    // The instrument leaves with this program: the line's going then is no failure to report.
    instrument_->WithApplication([this](SimDspApplication &app) {
        app.SetMessageCarrier({});
        gone_ = true;
        underWay_.reset();
    });
    ::shutdown(fd_, SHUT_RDWR);
    reader_.join();
    ::close(fd_);
}

void SimLineJoin::Carry(SimDspApplication &app, const SimMessage &message) {
    if (gone_ || !SimLineSend(fd_, {SimLinePacket::Message, message.id, message.counter, 0, message.body})) {
        app.ReportMessageEnd(message.counter, message.id, Failed);
        return;
    }
    // One transmission at a time: a message handed after an abort replaces the one abandoned.
    underWay_ = Carried{message.counter, message.id};
}

void SimLineJoin::FromLine(SimDspApplication &app, const SimLinePacket &packet) {
    if (packet.kind == SimLinePacket::End && underWay_ && underWay_->counter == packet.counter)
        underWay_.reset();
    ApplyLinePacket(app, packet);
}

void SimLineJoin::LineGone(SimDspApplication &app) {
    gone_ = true;
    if (underWay_)
        app.ReportMessageEnd(underWay_->counter, underWay_->id, Failed);
    underWay_.reset();
}

void SimLineJoin::Read() {
    SimLinePacket packet;
    while (SimLineReceive(fd_, packet))
        instrument_->WithApplication([this, &packet](SimDspApplication &app) { FromLine(app, packet); });
    instrument_->WithApplication([this](SimDspApplication &app) { LineGone(app); });
}

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

class SimInstrument;
class SimDspApplication;
struct SimMessage;
struct SimLinePacket;

// The simulated instrument of this program joined to a measured line that runs in another process
// (SimRemoteLine listening on a Unix-domain socket): the messages the program hands its instrument go to
// the line, and what the line brings back (a message from the peer, the end of a transmission, an input
// error) reaches the program through the instrument as the real one reports it.
//
// A line that has gone carries nothing further: the transmission it was carrying, and every one handed to
// the instrument after it went, ends with the failure report {the message's counter and identifier,
// success 0}, as the real instrument reports a transmission that did not reach the other end.
class SimLineJoin {
public:
    SimLineJoin(std::shared_ptr<SimInstrument> instrument, const std::string &socketPath);
    ~SimLineJoin();
    SimLineJoin(const SimLineJoin &) = delete;
    SimLineJoin &operator=(const SimLineJoin &) = delete;

    bool Joined() const { return fd_ >= 0; }

private:
    struct Carried {
        int counter;
        int id;
    };
    // These run under the instrument's lock, as everything that touches the transmission below does.
    void Carry(SimDspApplication &app, const SimMessage &message);
    void FromLine(SimDspApplication &app, const SimLinePacket &packet);
    void LineGone(SimDspApplication &app);
    void Read();

    std::shared_ptr<SimInstrument> instrument_;
    int fd_ = -1;
    // The transmission the line carries whose end it has not reported yet.
    std::optional<Carried> underWay_;
    bool gone_ = false;
    std::thread reader_;
};

// The environment variable that names the line's socket for a program on the simulated instrument.
inline constexpr const char *SimLineVariable = "R9_SIM_LINE";

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
// A line that has gone carries nothing while it is gone: the transmission it was carrying, and every one
// handed to the instrument meanwhile, ends with the failure report {the message's counter and identifier,
// success 0}, as the real instrument reports a transmission that did not reach the other end. A line that
// comes back (a line listening at the socket again) is joined again, as the instruments at the ends of a
// real line carry messages again once it is whole.
class SimLineJoin {
public:
    SimLineJoin(std::shared_ptr<SimInstrument> instrument, const std::string &socketPath);
    ~SimLineJoin();
    SimLineJoin(const SimLineJoin &) = delete;
    SimLineJoin &operator=(const SimLineJoin &) = delete;

private:
    struct Carried {
        int counter;
        int id;
    };
    // These run under the instrument's lock, as everything that touches the transmission below does.
    void Carry(SimDspApplication &app, const SimMessage &message);
    void FromLine(SimDspApplication &app, const SimLinePacket &packet);
    void LineGone(SimDspApplication &app);
    // Reads the line until it goes, then joins it again once it listens again; ends when this program leaves.
    void Read(int fd);
    // Waits for the line to come back; -1 when this program leaves first.
    int Rejoin();

    // How often a gone line is looked for again.
    static constexpr std::chrono::milliseconds RejoinPoll{50};

    std::shared_ptr<SimInstrument> instrument_;
    std::string socketPath_;
    int fd_ = -1; // the joined line's socket, -1 while the line is gone; under the instrument's lock
    // The transmission the line carries whose end it has not reported yet.
    std::optional<Carried> underWay_;
    std::atomic<bool> leaving_{false};
    std::mutex leaveMutex_;
    std::condition_variable leave_;
    std::thread reader_;
};

// The environment variable that names the line's socket for a program on the simulated instrument.
inline constexpr const char *SimLineVariable = "R9_SIM_LINE";

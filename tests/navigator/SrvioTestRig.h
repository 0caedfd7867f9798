#pragma once

#include "navigator/Srvio.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "sim/SimFileServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// COM port 7 of the tests is the simulated file server's pseudo-terminal; its disk is a temporary folder.
class ServerRig {
public:
    static constexpr int Port = 7;

    explicit ServerRig(const SimFileServer::Options &options = SimFileServer::Options())
        : server(dir.path() + "/disk", dir.path() + "/trash", options) {
        SetComPortDevice(Port, server.DevicePath());
    }
    ~ServerRig() { SetComPortDevice(Port, QString()); }

    QString Disk(const QString &name = QString()) const { return dir.path() + "/disk/" + name; }
    QString Local(const QString &name) const { return dir.path() + "/" + name; }
    void Write(const QString &name, const QByteArray &bytes) const {
        QDir().mkpath(QFileInfo(Disk(name)).path());
        QFile file(Disk(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QByteArray Read(const QString &name) const {
        QFile file(Disk(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    SimFileServer server;
};

// The program's clock for the file service's bounded waits: it stands at the real clock's reading and moves only by the
// main thread's pauses, so a bound on a wait for the server counts pauses and not the real time a busy machine takes;
// every thread still really sleeps. A standing clock moves only once a generous real time has passed, for a wait that
// must end by the server's answer and not by its bound.
class PauseClock final : public VirtualClock {
public:
    explicit PauseClock(bool standing = false) : VirtualClock(GetTickCount(), 0, Later::InForce), standing_(standing) {
        PutInForce();
    }
    ~PauseClock() override { Retire(); }
    void Sleep(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (std::this_thread::get_id() == owner_ && (!standing_ || std::chrono::steady_clock::now() > generous_))
            Advance(ms);
    }

private:
    const bool standing_;
    const std::thread::id owner_ = std::this_thread::get_id();
    const std::chrono::steady_clock::time_point generous_ =
        std::chrono::steady_clock::now() + std::chrono::seconds(int(GenerousSeconds));
};

// Opens the file service on the rig's server. The greeting's bound stands meanwhile: the server answers
// however late a busy machine lets it.
inline int OpenAnswered(TSrvIo &srv, bool trace = false) {
    PauseClock standing(true);
    return srv.Open(ServerRig::Port, trace);
}

// Pumps the main thread's events until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()> &done, std::uint32_t ms = 60000) {
    const std::uint32_t start = GetTickCount();
    while (!done()) {
        if (TicksSince(start) >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Sleep(2);
    }
    return true;
}

// A port whose modem lines the test sets while the link thread reads them.
class LinePort : public SerialPort {
public:
    bool GetModemLines(ModemLines &lines) override {
        lines = {Dsr.load(), Cts.load()};
        return true;
    }
    bool HasModemLines() override { return true; }
    void SetLines(bool dsr, bool cts) {
        Dsr = dsr;
        Cts = cts;
    }
    std::atomic<bool> Dsr{true};
    std::atomic<bool> Cts{true};
};

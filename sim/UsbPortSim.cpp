/*
 * Serves the USB port interface from a shared simulated instrument and registers itself as the
 * "sim" backend. Each open handle maps to an instrument channel in channels_, which mutex_ guards.
 * Every call goes through Check, which resolves the handle and asks the instrument whether that
 * call is set to fail; the call then goes to the instrument with the lock released.
 * CreateDeviceList takes a snapshot of the device list and GetDeviceList reuses it. Reads on
 * channel 1 also send the DSP fault report, once, when the file named by SimFaultVariable exists.
 */
#include "sim/UsbPortSim.h"

#include "sim/SimEnvironment.h"

#include <QtGlobal>

#include <cstdlib>
#include <filesystem>

namespace {

// The program's instrument, with the faults and the load its environment asks for.
std::unique_ptr<UsbPort> CreateSimUsbPort() {
    // Configuration problems found in the environment are only logged as warnings; the instrument
    // is built with whatever configuration resulted.
    std::vector<std::string> complaints;
    SimConfig config = SimConfigFromEnvironment([](const char *name) { return std::getenv(name); }, complaints);
    for (const std::string &complaint : complaints)
        qWarning("%s", complaint.c_str());
    return std::make_unique<UsbPortSim>(std::make_shared<SimInstrument>(std::move(config)));
}

// The factory is registered when this unit's namespace-scope statics are initialised; the flag
// itself is never read.
[[maybe_unused]] const bool Registered = RegisterUsbBackend("sim", CreateSimUsbPort);

} // namespace

// An unset or empty line variable leaves line_ null, so no peer line is joined. An empty fault
// variable leaves faultFile_ empty, which ReportAskedFault treats as no fault asked for.
UsbPortSim::UsbPortSim(std::shared_ptr<SimInstrument> instrument) : instrument_(std::move(instrument)) {
    const char *line = std::getenv(SimLineVariable);
    if (line && *line)
        line_ = std::make_unique<SimLineJoin>(instrument_, line);
    if (const char *fault = std::getenv(SimFaultVariable))
        faultFile_ = fault;
}

void UsbPortSim::ReportAskedFault() {
    {
        std::lock_guard lock(mutex_);
        std::error_code error;
        // The error_code form of exists does not throw; a file it cannot check counts as absent
        // and is looked for again on a later read.
        if (faultFile_.empty() || faultReported_ || !std::filesystem::exists(faultFile_, error))
            return;
        // Marked under the lock before the report goes out, so two concurrent reads cannot both
        // report; the instrument call then runs without holding mutex_.
        faultReported_ = true;
    }
    constexpr std::int16_t DspHung = 2;
    instrument_->WithApplication([](SimDspApplication &app) { app.ReportFault(DspHung, 0); });
}

int UsbPortSim::Check(UsbHandle handle, SimCall forA, SimCall forB, int &channel) {
    {
        std::lock_guard lock(mutex_);
        // An unknown or closed handle fails with UsbInvalidHandle before any configured failure is
        // consulted.
        const auto it = channels_.find(handle);
        if (it == channels_.end())
            return UsbInvalidHandle;
        channel = it->second;
    }
    // Channel 0 is checked against the A-side call, any other channel against the B-side one.
    return instrument_->Fails(channel == 0 ? forA : forB) ? UsbIoError : UsbOk;
}

int UsbPortSim::Check(UsbHandle handle, SimCall call, int &channel) {
    return Check(handle, call, call, channel);
}

int UsbPortSim::CreateDeviceList(std::uint32_t &count) {
    // Cleared first, so a failing call leaves count at 0.
    count = 0;
    if (instrument_->Fails(SimCall::CreateDeviceList))
        return UsbIoError;
    // Nodes are fetched before mutex_ is taken, so the instrument is not called with the lock
    // held.
    std::vector<UsbDeviceNode> nodes = instrument_->Nodes();
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(nodes);
    listTaken_ = true;
    count = std::uint32_t(snapshot_.size());
    return UsbOk;
}

int UsbPortSim::GetDeviceList(std::vector<UsbDeviceNode> &nodes) {
    if (instrument_->Fails(SimCall::GetDeviceList))
        return UsbIoError;
    std::lock_guard lock(mutex_);
    // Without an earlier CreateDeviceList a snapshot is taken now. Otherwise the snapshot from the
    // last CreateDeviceList is returned unchanged, even if the instrument's nodes have changed
    // since.
    if (!listTaken_) {
        snapshot_ = instrument_->Nodes();
        listTaken_ = true;
    }
    nodes = snapshot_;
    return UsbOk;
}

int UsbPortSim::OpenByLocation(std::uint32_t location, UsbHandle &handle) {
    handle = 0;
    int channel = -1;
    if (const int status = instrument_->Open(location, channel); status != UsbOk)
        return status;
    // A configured open failure closes the channel just opened, so it is not left held, and
    // reports UsbDeviceNotOpened rather than an I/O error.
    if (instrument_->Fails(channel == 0 ? SimCall::OpenA : SimCall::OpenB)) {
        instrument_->Close(channel);
        return UsbDeviceNotOpened;
    }
    std::lock_guard lock(mutex_);
    // Handles count up from nextHandle_ and are not handed out again after Close.
    handle = nextHandle_++;
    channels_[handle] = channel;
    return UsbOk;
}

int UsbPortSim::ResetDevice(UsbHandle handle) {
    int channel = 0;
    const int status = Check(handle, SimCall::ResetDevice, channel);
    if (status == UsbOk)
        instrument_->Reset(channel);
    return status;
}

int UsbPortSim::Purge(UsbHandle handle, std::uint32_t mask) {
    int channel = 0;
    const int status = Check(handle, SimCall::Purge, channel);
    if (status == UsbOk)
        instrument_->Purge(channel, mask);
    return status;
}

// Shared by every setter: the update runs on the channel's settings only when the handle is valid
// and the call is not set to fail.
int UsbPortSim::Settings(UsbHandle handle, SimCall call, const std::function<void(SimChannelSettings &)> &update) {
    int channel = 0;
    const int status = Check(handle, call, channel);
    if (status == UsbOk)
        instrument_->UpdateSettings(channel, update);
    return status;
}

int UsbPortSim::SetBitMode(UsbHandle handle, std::uint8_t mask, std::uint8_t mode) {
    return Settings(handle, SimCall::SetBitMode, [&](SimChannelSettings &s) {
        s.bitMask = mask;
        s.bitMode = mode;
    });
}

int UsbPortSim::SetBaudRate(UsbHandle handle, std::uint32_t baud) {
    // Checked before the handle, so baud 0 reports UsbInvalidBaudRate even for an unknown handle.
    if (baud == 0)
        return UsbInvalidBaudRate;
    return Settings(handle, SimCall::SetBaudRate, [&](SimChannelSettings &s) { s.baud = baud; });
}

int UsbPortSim::SetDataCharacteristics(UsbHandle handle, std::uint8_t bits, std::uint8_t stopBits,
                                       std::uint8_t parity) {
    // Accepts 7 or 8 data bits, stop-bit codes 0 to 2 and parity codes 0 to 4; anything else is
    // refused before the handle is looked up.
    if ((bits != 7 && bits != 8) || stopBits > 2 || parity > 4)
        return UsbInvalidParameter;
    return Settings(handle, SimCall::SetDataCharacteristics, [&](SimChannelSettings &s) {
        s.bits = bits;
        s.stopBits = stopBits;
        s.parity = parity;
    });
}

int UsbPortSim::SetFlowControl(UsbHandle handle, std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) {
    return Settings(handle, SimCall::SetFlowControl, [&](SimChannelSettings &s) {
        s.flow = mode;
        s.xon = xon;
        s.xoff = xoff;
    });
}

int UsbPortSim::SetTimeouts(UsbHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    return Settings(handle, SimCall::SetTimeouts, [&](SimChannelSettings &s) {
        s.readTimeoutMs = readMs;
        s.writeTimeoutMs = writeMs;
    });
}

int UsbPortSim::SetLatencyTimer(UsbHandle handle, std::uint8_t ms) {
    if (ms == 0)
        return UsbInvalidParameter;
    return Settings(handle, SimCall::SetLatencyTimer, [&](SimChannelSettings &s) { s.latencyMs = ms; });
}

// dtrLine picks DTR when true and RTS when false; high sets the line or clears it.
int UsbPortSim::ModemLine(UsbHandle handle, bool dtrLine, bool high) {
    int channel = 0;
    const int status = Check(handle, SimCall::ModemLines, channel);
    if (status == UsbOk)
        instrument_->SetModemLine(channel, dtrLine, high);
    return status;
}

int UsbPortSim::SetDtr(UsbHandle handle) {
    return ModemLine(handle, true, true);
}
int UsbPortSim::ClrDtr(UsbHandle handle) {
    return ModemLine(handle, true, false);
}
int UsbPortSim::SetRts(UsbHandle handle) {
    return ModemLine(handle, false, true);
}
int UsbPortSim::ClrRts(UsbHandle handle) {
    return ModemLine(handle, false, false);
}

int UsbPortSim::GetModemStatus(UsbHandle handle, std::uint32_t &status) {
    int channel = 0;
    const int result = Check(handle, SimCall::GetModemStatus, channel);
    if (result == UsbOk)
        status = instrument_->ModemStatus(channel);
    return result;
}

int UsbPortSim::GetQueueStatus(UsbHandle handle, std::uint32_t &rxBytes) {
    int channel = 0;
    const int result = Check(handle, SimCall::GetQueueStatus, channel);
    if (result == UsbOk)
        rxBytes = instrument_->Waiting(channel);
    return result;
}

int UsbPortSim::GetStatus(UsbHandle handle, std::uint32_t &rxBytes, std::uint32_t &txBytes,
                          std::uint32_t &eventStatus) {
    int channel = 0;
    const int result = Check(handle, SimCall::GetStatus, channel);
    if (result == UsbOk) {
        rxBytes = instrument_->Waiting(channel);
        // Only the receive count comes from the instrument; transmit bytes and event status always
        // read 0.
        txBytes = 0;
        eventStatus = 0;
    }
    return result;
}

int UsbPortSim::Read(UsbHandle handle, std::uint8_t *buffer, std::uint32_t count, std::uint32_t &read) {
    read = 0;
    int channel = 0;
    const int result = Check(handle, SimCall::ReadA, SimCall::ReadB, channel);
    // Only reads on channel 1 look for the asked fault, and they look before the read is served.
    if (result == UsbOk && channel == 1)
        ReportAskedFault();
    if (result == UsbOk)
        read = instrument_->Read(channel, buffer, count);
    return result;
}

int UsbPortSim::Write(UsbHandle handle, const std::uint8_t *buffer, std::uint32_t count, std::uint32_t &written) {
    written = 0;
    int channel = 0;
    const int result = Check(handle, SimCall::WriteA, SimCall::WriteB, channel);
    if (result == UsbOk) {
        instrument_->Write(channel, buffer, count);
        // The whole count is reported written whenever the handle checks out.
        written = count;
    }
    return result;
}

int UsbPortSim::Close(UsbHandle handle) {
    int channel = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = channels_.find(handle);
        if (it == channels_.end())
            return UsbInvalidHandle;
        channel = it->second;
        // The handle is dropped under the lock first, so later calls on it see UsbInvalidHandle;
        // the channel is closed after the lock is released.
        channels_.erase(it);
    }
    instrument_->Close(channel);
    return UsbOk;
}

/*
 * Test ports that sit between a link and the simulated instrument, plus small fixtures built on
 * them. FilterPort passes each call to the relay, but for the data channel (the handle opened at
 * an even location) it records accepted writes, can swallow whole outgoing frames, and regroups
 * incoming bytes so a filter can drop complete frames before the link reads them. Filters go in
 * through the Drop calls and come out when the returned Filtering guard ends, and the buffers,
 * handle and filters are only touched under one mutex. SimRig builds instrument, simulated port
 * and filter port, and FirmwareFolder writes firmware text into a temporary folder.
 */
#include "LinkTestPorts.h"

#include "platform/Clock.h"

#include <QFile>

FilterPort::Filtering::~Filtering() {
    std::lock_guard lock(port_.mutex_);
    // Clears the filter this guard was made for; holding the port's mutex means no Write or Pull
    // is inside that filter while it goes.
    port_.*slot_ = nullptr;
}

FilterPort::Filtering FilterPort::DropFromInstrument(std::function<bool(const SimFrame &)> drop) {
    std::lock_guard lock(mutex_);
    drop_ = std::move(drop);
    return Filtering(*this, &FilterPort::drop_);
}

FilterPort::Filtering FilterPort::DropToInstrument(std::function<bool(const SimFrame &)> drop) {
    std::lock_guard lock(mutex_);
    dropOut_ = std::move(drop);
    // The outgoing decoder is only fed while a filter is set, so it is reset to lose any half
    // frame left from an earlier filter.
    outDecoder_.Reset();
    return Filtering(*this, &FilterPort::dropOut_);
}

std::vector<std::uint8_t> FilterPort::WrittenB() {
    std::lock_guard lock(mutex_);
    return writtenB_;
}

std::vector<std::uint32_t> FilterPort::OpenedLocations() {
    std::lock_guard lock(mutex_);
    return opened_;
}

int FilterPort::OpenByLocation(std::uint32_t location, UsbHandle &handle) {
    const int status = UsbPortRelay::OpenByLocation(location, handle);
    std::lock_guard lock(mutex_);
    if (status == UsbOk)
        opened_.push_back(location);
    // Only a successful open of an even location becomes the data channel, and a later one
    // replaces it.
    if (status == UsbOk && (location & 1) == 0)
        handleB_ = handle;
    return status;
}

int FilterPort::Write(UsbHandle handle, const std::uint8_t *buffer, std::uint32_t count, std::uint32_t &written) {
    std::unique_lock lock(mutex_);
    if (handle == handleB_ && dropOut_) {
        bool drop = false;
        for (std::uint32_t i = 0; i < count; ++i)
            if (outDecoder_.Feed(buffer[i]) == SimFrameDecoder::Result::Frame)
                drop = dropOut_(outDecoder_.Frame());
        // Each completed frame overwrites the verdict, so the last frame finished in this buffer
        // decides; a dropped write reports every byte written and never reaches WrittenB.
        if (drop) {
            written = count;
            return UsbOk;
        }
    }
    // The inner write runs without this mutex held; afterwards only the bytes it actually wrote
    // are recorded.
    lock.unlock();
    const int status = UsbPortRelay::Write(handle, buffer, count, written);
    lock.lock();
    if (handle == handleB_ && status == UsbOk)
        writtenB_.insert(writtenB_.end(), buffer, buffer + written);
    return status;
}

// Moves what the instrument sent into the released bytes, holding back a frame until it is complete.
int FilterPort::Pull(UsbHandle handle) {
    std::uint32_t waiting = 0;
    int status = UsbPortRelay::GetQueueStatus(handle, waiting);
    if (status != UsbOk || waiting == 0)
        return status;
    std::vector<std::uint8_t> bytes(waiting);
    std::uint32_t read = 0;
    status = UsbPortRelay::Read(handle, bytes.data(), waiting, read);
    if (status != UsbOk)
        return status;
    for (std::uint32_t i = 0; i < read; ++i) {
        const std::uint8_t byte = bytes[i];
        // A start byte releases any unfinished frame unfiltered and begins holding a new one.
        if (byte == SimStartByte) {
            released_.insert(released_.end(), frame_.begin(), frame_.end());
            frame_.clear();
            inFrame_ = true;
        }
        const SimFrameDecoder::Result result = decoder_.Feed(byte);
        if (!inFrame_) {
            released_.push_back(byte);
            continue;
        }
        frame_.push_back(byte);
        if (result == SimFrameDecoder::Result::None)
            continue;
        // A frame the decoder rejects, or one the filter keeps, is released as it came; only a
        // complete frame the filter drops disappears.
        if (!(result == SimFrameDecoder::Result::Frame && drop_ && drop_(decoder_.Frame())))
            released_.insert(released_.end(), frame_.begin(), frame_.end());
        frame_.clear();
        inFrame_ = false;
    }
    return UsbOk;
}

int FilterPort::GetQueueStatus(UsbHandle handle, std::uint32_t &rxBytes) {
    std::lock_guard lock(mutex_);
    if (handle != handleB_)
        return UsbPortRelay::GetQueueStatus(handle, rxBytes);
    const int status = Pull(handle);
    // Bytes held in an unfinished frame are not counted yet.
    rxBytes = std::uint32_t(released_.size());
    return status;
}

int FilterPort::Read(UsbHandle handle, std::uint8_t *buffer, std::uint32_t count, std::uint32_t &read) {
    std::lock_guard lock(mutex_);
    if (handle != handleB_)
        return UsbPortRelay::Read(handle, buffer, count, read);
    const int status = Pull(handle);
    read = 0;
    while (read < count && !released_.empty()) {
        buffer[read++] = released_.front();
        released_.pop_front();
    }
    return status;
}

std::shared_ptr<SimInstrument> InstrumentOnTicks(SimConfig config) {
    return std::make_shared<SimInstrument>(std::move(config), [] { return GetTickCount(); });
}

// Members start in declaration order, so Instrument exists before Sim uses it and Sim before Port
// does.
SimRig::SimRig(SimConfig config) : Instrument(InstrumentOnTicks(std::move(config))), Sim(Instrument), Port(Sim) {}

// dir is declared before file, so the temporary folder exists when Write runs.
FirmwareFolder::FirmwareFolder(const QByteArray &text) : file(Write("r9_307.i00", text)) {}

QString FirmwareFolder::Write(const QString &name, const QByteArray &text) const {
    const QString path = dir.path() + '/' + name;
    QFile out(path);
    // When the file cannot be opened the path is still returned, with no file behind it.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(text);
    return path;
}

QByteArray FirmwareFolder::SmallProgram() {
    return ":0400100012345678D8\r\n:00000001FF\r\n";
}

/*
 * Opens the instrument over two channels of the USB port and runs its link thread. Open works in a
 * fixed order. It picks the device, opens channels A and B, configures B and reads the GPIO
 * battery bit. It then pulses the DSP start, waits for DSR and CTS, and lets LoadFirmware use the
 * raw byte methods on B. Only then does it create the trace and start the thread. From there the
 * link thread alone reads B: bytes go through the decoder to the scheduler, and when no input
 * waits it sends at most one scheduled frame. The main thread queues packets and a packet thread
 * takes them through the scheduler's rings.
 */
#include "link/Sio9.h"

#include "platform/Clock.h"
#include "platform/CommandWait.h"
#include "platform/Cp1251.h"

#include <QTime>

#include <algorithm>

namespace {

// How long WaitHandshake polls for DSR and CTS together.
constexpr std::uint32_t HandshakeWaitMs = 500;
constexpr std::uint8_t GpioHighBattery = 0x08;
constexpr std::uint8_t LowStartPulse = 0x83; // bit 7 is the start pulse; bits 0 and 1 stay high
// The low byte written after the 100 ms pulse, with bit 7 back low.
constexpr std::uint8_t LowIdle = 0x03;

} // namespace

TSio9::TSio9(QObject *owner, UsbPort *port)
    : HiddenWindow(owner), port_(port ? *port : ProcessUsbPort()), DescriptionPrefix("Trova R-9") {}

// Close clears Running and releases the thread before the handles close.
TSio9::~TSio9() {
    Close();
}

// Lists unopened devices whose description starts with the prefix and ends in 'A', the same filter
// OpenByIndex counts with. Any list failure or an empty list gives an empty string.
QString TSio9::ListInstruments(const QString &prefix) {
    if (!prefix.isEmpty())
        DescriptionPrefix = ToCp1251(prefix).left(63);
    QString lines;
    std::uint32_t count = 0;
    std::vector<UsbDeviceNode> nodes;
    if (port_.CreateDeviceList(count) != UsbOk || count == 0 || port_.GetDeviceList(nodes) != UsbOk)
        return lines;
    for (const UsbDeviceNode &node : nodes) {
        const QByteArray description = QByteArray::fromStdString(node.description);
        if (!(node.flags & UsbNodeOpened) && description.startsWith(DescriptionPrefix) && description.endsWith('A'))
            lines += FromCp1251(description) + "\r\n";
    }
    return lines;
}

// Every ring index, counter, buffer position and flag goes back to its start so a reopen carries
// nothing over.
void TSio9::ResetLinkState() {
    Scheduler.Reset();
    Decoder.Reset();
    Counters.Clear();
    BreakReceived.store(0);
    LastByte = 0;
    RxPos = RxLeft = 0;
    TxBytesEnd = 0;
    CtsPublished.store(0);
}

// Each step runs only if all before it returned Sio9Ok, and the first failure is returned as is.
// On failure the channels may stay open until the next Close or Open.
int TSio9::Open(int index, bool trace) {
    Close();
    TraceOn = trace ? 1 : 0;
    ResetLinkState();
    int status = OpenByIndex(index);
    if (status == Sio9Ok)
        status = SetUpChannelB();
    if (status == Sio9Ok)
        status = (GpioHigh & GpioHighBattery) ? StartInstrument() : Sio9BatteryAbsent;
    if (status == Sio9Ok)
        status = WaitHandshake();
    if (status == Sio9Ok)
        status = LoadFirmware();
    if (status != Sio9Ok)
        return status;
    if (TraceOn) {
        // E.g. index 0 opened at 14:03:07 traces to "0_140307.txt".
        const QString name = QString::number(index) + "_" + QTime::currentTime().toString("hhmmss") + ".txt";
        if (!Trace.Create(name))
            return Sio9NoTraceFile;
    }
    // Bytes that arrived behind the boot loader's reply are the first frames: the link thread takes them.
    TxBytesEnd = 0;
    // Silence and DSP time-outs are measured from the moment the link starts.
    PacketNow = LastPacketTime = LastTimeoutTime = GetTickCount();
    // WaitHandshake just saw CTS high, so CtsHigh answers true until the thread reads it.
    CtsPublished.store(1);
    Running.store(1);
    // Started last, after every field it reads is set.
    LinkThread = std::make_unique<TIoThread>(&TSio9::LinkThreadProc, this);
    return Sio9Ok;
}

// The index counts only matching, unopened devices in list order; an index past them gives
// Sio9NoDevice.
int TSio9::OpenByIndex(int index) {
    std::uint32_t count = 0;
    if (port_.CreateDeviceList(count) != UsbOk)
        return Sio9TransferFailed;
    if (count == 0)
        return Sio9NoDevice;
    std::vector<UsbDeviceNode> nodes;
    if (port_.GetDeviceList(nodes) != UsbOk)
        return Sio9TransferFailed;
    int matched = 0;
    for (const UsbDeviceNode &node : nodes) {
        const QByteArray description = QByteArray::fromStdString(node.description);
        if ((node.flags & UsbNodeOpened) || !description.startsWith(DescriptionPrefix) || !description.endsWith('A'))
            continue;
        if (matched++ == index)
            return OpenChannels(node.location);
    }
    return Sio9NoDevice;
}

// Channel A is reset, purged and put in MPSSE mode; channel B, at the next location, is reset and
// purged. Any failure closes what was opened and zeroes both handles, and ChannelsOpen is set only
// when both succeeded.
int TSio9::OpenChannels(std::uint32_t location) {
    if (port_.OpenByLocation(location, HandleA) != UsbOk) {
        HandleA = 0;
        return Sio9NoDevice;
    }
    if (port_.ResetDevice(HandleA) != UsbOk || port_.Purge(HandleA, UsbPurgeRx | UsbPurgeTx) != UsbOk ||
        port_.SetBitMode(HandleA, 0, UsbBitModeMpsse) != UsbOk) {
        port_.Close(HandleA);
        HandleA = 0;
        return Sio9TransferFailed;
    }
    int status = Sio9Ok;
    if (port_.OpenByLocation(location + 1, HandleB) != UsbOk) {
        HandleB = 0;
        status = Sio9NoDevice;
    } else if (port_.ResetDevice(HandleB) != UsbOk || port_.Purge(HandleB, UsbPurgeRx | UsbPurgeTx) != UsbOk) {
        port_.Close(HandleB);
        HandleB = 0;
        status = Sio9TransferFailed;
    }
    if (status != Sio9Ok) {
        port_.Close(HandleA);
        HandleA = 0;
        return status;
    }
    ChannelsOpen = 1;
    return Sio9Ok;
}

// A short write counts as failure.
bool TSio9::WriteA(std::initializer_list<std::uint8_t> bytes) {
    std::uint32_t written = 0;
    return port_.Write(HandleA, bytes.begin(), std::uint32_t(bytes.size()), written) == UsbOk &&
           written == bytes.size();
}

// The reply byte may come after the read has begun: it is collected until it is there or 5000 ms passed.
bool TSio9::ReadGpioHigh() {
    if (!WriteA({0x83, 0x87}))
        return false;
    const std::uint32_t start = GetTickCount();
    for (;;) {
        std::uint32_t read = 0;
        if (port_.Read(HandleA, &GpioHigh, 1, read) != UsbOk)
            return false;
        if (read == 1)
            return true;
        // An empty read is retried every 1 ms, since the driver can return before the reply
        // arrives.
        if (TicksSince(start) >= ReplyWaitMs)
            return false;
        Sleep(1);
    }
}

int TSio9::SetUpChannelB() {
    // The calls stop at the first failure. The GPIO read comes last so Open can test the battery
    // bit.
    const bool ok =
        port_.SetBaudRate(HandleB, BaudRate) == UsbOk && port_.SetDataCharacteristics(HandleB, 8, 0, 0) == UsbOk &&
        port_.SetFlowControl(HandleB, 0, 0x11, 0x13) == UsbOk && port_.SetTimeouts(HandleB, 0, 1000) == UsbOk &&
        port_.SetLatencyTimer(HandleB, 2) == UsbOk && ReadGpioHigh();
    return ok ? Sio9Ok : Sio9TransferFailed;
}

// Raises the handshake lines and gives the DSP its 100 ms start pulse on low GPIO bit 7.
int TSio9::StartInstrument() {
    // DTR and RTS are raised first and given 50 ms before the GPIO pulse.
    if (port_.SetDtr(HandleB) != UsbOk || port_.SetRts(HandleB) != UsbOk)
        return Sio9TransferFailed;
    Sleep(50);
    if (!WriteA({0x80, LowStartPulse, 0xFB}) || !WriteA({0x82, 0x00, 0x07}))
        return Sio9TransferFailed;
    Sleep(100);
    if (!WriteA({0x80, LowIdle, 0xFB}))
        return Sio9TransferFailed;
    Sleep(50);
    if (!ReadGpioHigh())
        return Sio9TransferFailed;
    return (GpioHigh & GpioHighBattery) ? Sio9Ok : Sio9BatteryDischarged;
}

// Polls every 1 ms for up to 500 ms. On time-out the last status read decides: DSR high means CTS
// is missing, else DSR is.
int TSio9::WaitHandshake() {
    const std::uint32_t start = GetTickCount();
    std::uint32_t status = 0;
    for (;;) {
        if (port_.GetModemStatus(HandleB, status) != UsbOk)
            return Sio9TransferFailed;
        if ((status & UsbModemDsr) && (status & UsbModemCts))
            return Sio9Ok;
        if (TicksSince(start) >= HandshakeWaitMs)
            break;
        Sleep(1);
    }
    return (status & UsbModemDsr) ? Sio9NoCts : Sio9NoDsr;
}

// Running is cleared before the thread is released so its loop exits. RTS and DTR are dropped
// before channel B closes. Calling this again does nothing further to the port.
void TSio9::Close() {
    Running.store(0);
    LinkThread.reset();
    Trace.Close();
    if (ChannelsOpen) {
        port_.Close(HandleA);
        port_.ClrRts(HandleB);
        port_.ClrDtr(HandleB);
        port_.Close(HandleB);
        ChannelsOpen = 0;
        HandleA = HandleB = 0;
    }
}

std::uint32_t TSio9::QueuePacket(const void *data, std::uint32_t length, std::uint32_t type) {
    return Running.load() ? Scheduler.QueuePacket(data, length, type) : 0;
}

bool TSio9::HasTxSlot() const {
    return Running.load() && Scheduler.HasTxSlot();
}

// ServeWindows runs on each pass, so the main thread keeps handling its windows while it waits.
bool TSio9::WaitTxSlot() {
    const HeldLinkMessages held;
    const std::uint32_t start = GetTickCount();
    while (Running.load()) {
        if (Scheduler.HasTxSlot())
            return true;
        if (TicksSince(start) >= TxSlotWaitMs)
            return false;
        ServeWindows();
        Sleep(1);
    }
    return false;
}

// Restarts both the silence watch and the DSP time-out watch.
void TSio9::RestartSilence() {
    PacketNow = LastPacketTime = LastTimeoutTime = GetTickCount();
}

int TSio9::NextPacketType() {
    // exchange clears the flag, so each break is reported once and ahead of any waiting packet.
    if (BreakReceived.exchange(0)) {
        RestartSilence();
        return BreakPacketType;
    }
    while (Scheduler.HasRxPacket()) {
        RestartSilence();
        const std::uint32_t type = Scheduler.NextRxType();
        // The instrument never sends a packet of the break's type; one that arrives anyway is dropped.
        if (type != BreakPacketType)
            return int(type);
        Scheduler.SkipPacket();
    }
    return 0;
}

std::uint32_t TSio9::TakePacket(void *destination) {
    return Scheduler.TakePacket(destination);
}

std::uint32_t TSio9::PeekPacket(void *destination) const {
    return Scheduler.PeekPacket(destination);
}

void TSio9::SkipPacket() {
    Scheduler.SkipPacket();
}

bool TSio9::SilenceExpired() {
    PacketNow = GetTickCount();
    // Unsigned subtraction keeps this right across a tick wrap; only a packet or a break restarts
    // the watch.
    return PacketNow - LastPacketTime >= SilenceDisconnectMs;
}

// E.g. LastTimeoutTime 1000: at 5501 this answers true, and it is next due at 10002.
bool TSio9::DspTimeoutDue() {
    PacketNow = GetTickCount();
    if (PacketNow - LastTimeoutTime < DspTimeoutMs)
        return false;
    LastTimeoutTime = PacketNow;
    return true;
}

// Nothing goes out until FlushRaw; the byte is refused once 1024 are collected.
bool TSio9::PutRawByte(std::uint8_t byte) {
    if (TxBytesEnd >= TxBufferSize)
        return false;
    TxBytes[TxBytesEnd++] = byte;
    return true;
}

// The buffer is emptied even when the write fails. Success means the driver's transmit queue
// drained within 5000 ms.
bool TSio9::FlushRaw() {
    const std::size_t size = TxBytesEnd;
    TxBytesEnd = 0;
    if (size && !WriteB(TxBytes, size))
        return false;
    const std::uint32_t start = GetTickCount();
    for (;;) {
        std::uint32_t rx = 0, tx = 0, events = 0;
        if (port_.GetStatus(HandleB, rx, tx, events) != UsbOk)
            return false;
        if (tx == 0)
            return true;
        if (TicksSince(start) >= FlushWaitMs)
            return false;
        Sleep(1);
    }
}

// Refills only once the buffer is empty.
int TSio9::ReadRawByte() {
    if (RxLeft == 0 && !FillRxBuffer())
        return -1;
    --RxLeft;
    return RxBuffer[RxPos++];
}

// Reads no more than the driver reports waiting, up to 4096 bytes. Only a failed read counts as an
// error; an empty queue just returns false.
bool TSio9::FillRxBuffer() {
    if (RxLeft)
        return true;
    RxPos = 0;
    std::uint32_t waiting = 0;
    if (port_.GetQueueStatus(HandleB, waiting) != UsbOk || waiting == 0)
        return false;
    std::uint32_t read = 0;
    if (port_.Read(HandleB, RxBuffer, std::min<std::uint32_t>(waiting, RxBufferSize), read) != UsbOk) {
        Counters.ComRdErrCnt.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    RxLeft = std::min<std::size_t>(read, RxBufferSize);
    return RxLeft != 0;
}

bool TSio9::WriteB(const std::uint8_t *data, std::size_t size) {
    std::uint32_t written = 0;
    if (port_.Write(HandleB, data, std::uint32_t(size), written) != UsbOk || written != size) {
        Counters.ComWrErrCnt.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

// While the link thread runs, the published value is used so the main thread does not query
// channel B in parallel; otherwise the status is read directly, false with no channels open.
bool TSio9::CtsHigh() {
    if (LinkThread && Running.load())
        return CtsPublished.load() != 0;
    std::uint32_t status = 0;
    return ChannelsOpen && port_.GetModemStatus(HandleB, status) == UsbOk && (status & UsbModemCts);
}

void TSio9::PostLinkMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    ::PostLinkMessage(this, msg, wParam, lParam);
}

// The hidden window ignores its messages here.
void TSio9::WndProc(std::uint32_t, std::uintptr_t, std::intptr_t) {}

void TSio9::LinkThreadProc(void *self) {
    static_cast<TSio9 *>(self)->LinkLoop();
}

// CTS is checked on every idle pass, and a drop stops the thread and posts WmLinkDisconnect (1,
// 0). The 1 ms sleep happens only when nothing was sent, so due frames go out back to back.
void TSio9::LinkLoop() {
    while (Running.load()) {
        if (!FillRxBuffer()) {
            std::uint32_t status = 0;
            const bool cts = port_.GetModemStatus(HandleB, status) == UsbOk && (status & UsbModemCts);
            CtsPublished.store(cts ? 1 : 0);
            if (!cts) {
                Running.store(0);
                PostLinkMessage(WmLinkDisconnect, 1, 0);
                return;
            }
            if (!ScheduleTx())
                Sleep(1);
            continue;
        }
        // Stops mid-buffer once Running is cleared; the remaining bytes stay unread.
        while (RxLeft && Running.load()) {
            LastByte = RxBuffer[RxPos++];
            --RxLeft;
            if (LastByte == LinkStartByte)
                Counters.RecvSobCnt.fetch_add(1, std::memory_order_relaxed);
            const LinkFrameDecoder::Result result = Decoder.Feed(LastByte);
            if (result == LinkFrameDecoder::Result::Failure)
                HandleFailure();
            else if (result == LinkFrameDecoder::Result::Frame && !HandleFrame(Decoder.Frame()))
                return;
        }
    }
}

// A decoder failure reaches the trace with zero header bytes.
void TSio9::HandleFailure() {
    Trace.Received(Scheduler.OnFailure(), 0, 0);
}

// False when the frame ended the link.
bool TSio9::HandleFrame(const LinkFrame &frame) {
    // A fault report never reaches the scheduler or the rings. It posts the low 16 bits of payload
    // word 0 and word 2, then ends the thread.
    if (IsFaultReport(frame)) {
        Running.store(0);
        PostLinkMessage(WmLinkDisconnect, std::uintptr_t(std::uint16_t(FaultWord(frame.Packet, 0))),
                        FaultWord(frame.Packet, 2));
        return false;
    }
    const LinkScheduler::RxEvent event = Scheduler.OnFrame(frame);
    if (event == LinkScheduler::RxEvent::Break)
        BreakReceived.store(1);
    Trace.Received(event, frame.H1, frame.H2);
    return true;
}

// Frames are built in TxBytes, which the raw download used before the thread started. A failed
// write is only counted, and the pass still reports a frame sent.
bool TSio9::ScheduleTx() {
    TickNow = GetTickCount();
    std::size_t size = 0;
    const LinkScheduler::TxEvent event = Scheduler.Schedule(TickNow, TxBytes, size);
    if (event == LinkScheduler::TxEvent::None)
        return false;
    WriteB(TxBytes, size);
    Trace.Sent(event, Scheduler.TxH1, Scheduler.TxH2);
    return true;
}

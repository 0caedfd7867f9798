/*
 * Drives a serial link to a server program as a request/reply client on top of TSio's packet
 * layer. A request method refuses while busy_ is set, checks for room in the outgoing ring, resets
 * the shared counters through StartRequest, sets busy_ and queues its packets. The service thread
 * started by Open peeks at each reply, reads it into the reply, transfer, directory, find or debug
 * buffers or the local file, and posts one message. WndProc takes those messages on the main
 * thread, clears busy_ for completions and calls the matching handler. The held flags keep the
 * service thread from refilling a buffer until WndProc has handed its contents on.
 */
#include "navigator/Srvio.h"

#include "platform/Clock.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// The greeting that Handshake writes out before it listens for the answer.
constexpr std::uint8_t GreetingBytes[] = {0x01, 0x10, 0x02, 0x20, 0x04, 0x40, 0x08, 0x80};

// wParam and lParam carry 32-bit values both ways.
std::uintptr_t AsW(std::int64_t value) {
    // Only the low 32 bits survive; a negative value goes out as its unsigned bits, and FromW
    // turns them back: -1 leaves as 0xFFFFFFFF and returns as -1.
    return std::uintptr_t(std::uint32_t(value));
}
std::int32_t FromW(std::uintptr_t value) {
    return std::int32_t(std::uint32_t(value));
}

} // namespace

TSrvIo::TSrvIo(QObject *owner, SerialPort *port) : TSio(owner, port) {}

// Close clears connected_ and resets the service thread, whose loop reads members of this object.
TSrvIo::~TSrvIo() {
    Close();
}

// Drains the input first, so a byte left over from earlier is not taken for the answer.
int TSrvIo::Handshake() {
    while (ReadRawByte() >= 0) {
    }
    for (std::uint8_t byte : GreetingBytes)
        PutRawByte(byte);
    if (!WriteRaw())
        return SrvGreetWriteFailed;
    // nextByte polls until a byte arrives or GreetingWaitMs have passed since start; start is not
    // reset, so both bytes share one wait, and a time-out returns a negative value.
    const std::uint32_t start = GetTickCount();
    const auto nextByte = [&] {
        for (;;) {
            const int byte = ReadRawByte();
            if (byte >= 0 || TicksSince(start) >= GreetingWaitMs)
                return byte;
            Pause();
        }
    };
    const int first = nextByte();
    if (first < 0)
        return SrvGreetNoAnswer;
    // The first byte is checked against a fixed set: three values give the version error, and only
    // '3' goes on to a second byte.
    if (first == '1' || first == '2' || first == '4')
        return SrvGreetBadVersion;
    if (first != '3')
        return SrvGreetWrongAnswer;
    const int second = nextByte();
    // Only 0x89 succeeds; 0x88 gives SrvGreetUnknown, and anything else, including a time-out,
    // gives SrvGreetWrongAnswer.
    if (second == 0x89)
        return SioOk;
    return second == 0x88 ? SrvGreetUnknown : SrvGreetWrongAnswer;
}

// connected_ is cleared before the thread object is reset, so the service loop's condition fails
// and the loop can leave.
void TSrvIo::StopServiceThread() {
    connected_.store(0);
    ServiceThread.reset();
    EndTransfer();
}

// Every counter and held flag is reset before the port opens, so nothing from an earlier link
// reaches the new one. The thread starts only after a successful open, with connected_ already set
// so its loop runs.
int TSrvIo::Open(int port, bool trace) {
    StopServiceThread();
    dbgHeld_.store(0);
    dirHeld_.store(0);
    findHeld_.store(0);
    busy_.store(0);
    winError_.store(0);
    N_.store(0);
    i_.store(0);
    chunkFill_ = dirLength_ = 0;
    const int status = TSio::Open(port, trace);
    if (status != SioOk) {
        ClosePort();
        return status;
    }
    connected_.store(1);
    ServiceThread = std::make_unique<TIoThread>(&TSrvIo::ServiceThreadProc, this);
    return SioOk;
}

// connected_ is cleared first, so the service loop leaves at its next check while the goodbye goes
// out.
void TSrvIo::Close() {
    connected_.store(0);
    if (WaitCanSend() && SendEmpty(SrvGoodbye)) {
        // The server drops CTS when it has taken the goodbye; a port without the line cannot show that,
        // so there the goodbye's acknowledgement ends the wait.
        const bool lines = HasModemLines();
        const std::uint32_t start = GetTickCount();
        while (IsRunning() && TicksSince(start) < GoodbyeWaitMs) {
            // Without modem lines, the wait ends once RingSlots - 1 slots are free, that is, once
            // the ring holds nothing more to send.
            if (lines ? !CtsOn() : FreeSlots() == LinkScheduler::RingSlots - 1)
                break;
            Pause();
        }
    }
    TSio::Close();
    StopServiceThread();
}

// errno is tagged with LocalErrorBit, so a handler can tell a local error from the server's error
// in the same field.
std::int32_t TSrvIo::LocalError() const {
    return std::int32_t(errno) | LocalErrorBit;
}

// running_ takes the transfer's direction and file; TakeTransferReply compares each transfer reply
// with it.
void TSrvIo::StartRequest(SrvTransfer transfer) {
    winError_.store(0);
    N_.store(0);
    i_.store(0);
    chunkFill_ = 0;
    dirLength_ = 0;
    abort_.store(0);
    running_.store(transfer);
}

void TSrvIo::QueueText(std::uint32_t type, const QByteArray &text) {
    const qsizetype total = text.size() + 1; // with the NUL, which QByteArray keeps behind its data
    // Example: with a payload limit of L, a text of 2L bytes plus its NUL goes out as three
    // packets, the last holding only the NUL.
    for (qsizetype offset = 0; offset < total; offset += LinkMaxPayload)
        SendPacket(text.constData() + offset, std::uint32_t(std::min<qsizetype>(LinkMaxPayload, total - offset)), type);
}

// All checks come before any state changes, so a refused request leaves the last results in place.
// Every piece must fit in the ring at once, so a full ring never splits the text.
bool TSrvIo::TextRequest(std::uint32_t type, const QString &path, SrvTransfer transfer) {
    const QByteArray text = ToCp1251(path);
    if (busy_.load() || !TextFits(text) || FreeSlots() < Pieces(text))
        return false;
    StartRequest(transfer);
    busy_.store(1);
    QueueText(type, text);
    return true;
}

// SendPacket counts payload bytes, so an empty packet is checked for room first; the service thread and
// the main thread never queue at the same time, so the room is still there.
bool TSrvIo::SendEmpty(std::uint32_t type) {
    if (!CanSend())
        return false;
    SendPacket(nullptr, 0, type);
    return true;
}

bool TSrvIo::EmptyRequest(std::uint32_t type) {
    if (busy_.load() || !CanSend())
        return false;
    StartRequest();
    busy_.store(1);
    return SendEmpty(type);
}

// The reply data is written to localFile; nothing in this file closes it.
bool TSrvIo::RdFile(const QString &path, int localFile) {
    return TextRequest(SrvRdFile, path, {SrvTransfer::Read, localFile});
}

// The header carries the attributes, the time and the size found by seeking to the end; the file
// is then rewound, so WriteData reads it from the start.
bool TSrvIo::WrFile(const QString &path, int localFile, std::int32_t attr, std::int32_t dateTime) {
    const QByteArray text = ToCp1251(path);
    if (busy_.load() || !TextFits(text) || !CanSend())
        return false;
    StartRequest({SrvTransfer::Write, localFile});
    const off_t size = ::lseek(localFile, 0, SEEK_END);
    // A local seek failure is reported through the normal completion message. busy_ is set so that
    // WndProc's transfer handler clears it, and the handler finds the error in winError_.
    if (size < 0 || ::lseek(localFile, 0, SEEK_SET) != 0) {
        winError_.store(LocalError());
        N_.store(size < 0 ? 0 : std::uint32_t(size));
        EndTransfer();
        busy_.store(1);
        PostEvent(WmSrvWrFile, N_.load(), 0);
        return true;
    }
    N_.store(std::uint32_t(size));
    const FileHeader header{attr, dateTime, std::int32_t(size)};
    busy_.store(1);
    SendPacket(&header, sizeof header, SrvWrHeader);
    // The header is already queued, so here the method waits for room for the path instead of
    // refusing; if the wait fails it ends the transfer and clears busy_.
    if (!WaitFreeSlots(Pieces(text))) {
        EndTransfer();
        busy_.store(0);
        return false;
    }
    QueueText(SrvWrPath, text);
    return true;
}

bool TSrvIo::CheckFile(const QString &path) {
    return TextRequest(SrvCheckFile, path);
}

bool TSrvIo::DeleteFile(const QString &path) {
    return TextRequest(SrvDeleteFile, path);
}

bool TSrvIo::RestoreFile(const QString &path) {
    return TextRequest(SrvRestoreFile, path);
}

bool TSrvIo::CreateDir(const QString &path) {
    return TextRequest(SrvCreateDir, path);
}

bool TSrvIo::RemoveDir(const QString &path) {
    return TextRequest(SrvRemoveDir, path);
}

bool TSrvIo::RestoreDir(const QString &path) {
    return TextRequest(SrvRestoreDir, path);
}

// Both texts are checked before the first goes out, and the second waits for its slots, so a long
// rename never stops with only its first half sent while the link runs.
bool TSrvIo::Rename(const QString &oldPath, const QString &newPath) {
    const QByteArray newText = ToCp1251(newPath);
    if (!TextFits(newText) || !TextRequest(SrvRenameOld, oldPath))
        return false;
    // A failed wait clears busy_, so later requests are not refused; the old path has already been
    // queued.
    if (!WaitFreeSlots(Pieces(newText))) {
        busy_.store(0);
        return false;
    }
    QueueText(SrvRenameNew, newText);
    return true;
}

bool TSrvIo::Find(const QString &searchPath, std::int32_t attrMask) {
    const QByteArray text = ToCp1251(searchPath);
    // The mask packet and every piece of the path are counted together against the free slots.
    if (busy_.load() || !TextFits(text) || FreeSlots() < 1 + Pieces(text))
        return false;
    StartRequest();
    busy_.store(1);
    SendPacket(&attrMask, sizeof attrMask, SrvFindMask);
    QueueText(SrvFindPath, text);
    return true;
}

bool TSrvIo::EmptyTrash() {
    return EmptyRequest(SrvEmptyTrash);
}

bool TSrvIo::TrashFileCnt() {
    return EmptyRequest(SrvTrashFileCnt);
}

bool TSrvIo::DiskSpace() {
    return EmptyRequest(SrvDiskSpace);
}

// Only a running request can be aborted; the service thread checks abort_ after each read packet
// or each written block and sends the cancel.
void TSrvIo::Abort() {
    if (busy_.load())
        abort_.store(1);
}

void TSrvIo::ServiceThreadProc(void *self) {
    static_cast<TSrvIo *>(self)->ServiceLoop();
}

std::uint32_t TSrvIo::ReadReply() {
    return ReadPacket(reply_);
}

template <typename Record> Record TSrvIo::ReadRecord() {
    const std::uint32_t size = ReadReply();
    return ReplyRecord<Record>(reply_, size);
}

// The server's error is stored before posting, so WndProc reads it when the message arrives.
void TSrvIo::PostResult(std::uint32_t msg) {
    armError_.store(ReadRecord<ResultReply>().ArmError);
    PostEvent(msg, 0, 0);
}

void TSrvIo::ServiceLoop() {
    // Replies that carry only a result, and the message each posts.
    static constexpr std::uint32_t ResultMessages[] = {
        WmSrvCheckFile, WmSrvDeleteFile, WmSrvRestoreFile, WmSrvRename,
        WmSrvCheckDir,  WmSrvCreateDir,  WmSrvRemoveDir,   WmSrvRestoreDir,
    };
    while (connected_.load()) {
        // Zero means no packet is waiting; each idle turn adds IdleSleepMs to both silence
        // counters.
        const int type = PeekPacket();
        switch (type) {
        case 0:
            // The disconnect is posted once and ends the thread; the time-out repeats every
            // TimeoutAfterMs of silence, because its counter restarts after each post.
            if (DisconnectSilence.load() > DisconnectAfterMs) {
                PostEvent(WmSioDisconnect, 2, 0);
                return;
            }
            if (TimeoutSilence.load() > TimeoutAfterMs) {
                PostEvent(WmSrvTimeout, 0, 0);
                TimeoutSilence.store(0);
            }
            Sleep(IdleSleepMs);
            DisconnectSilence.fetch_add(IdleSleepMs);
            TimeoutSilence.fetch_add(IdleSleepMs);
            break;
        case ReplyDebug:
            // A held buffer leaves the packet unread in the queue, and the thread sleeps until
            // WndProc has passed on the previous contents.
            if (dbgHeld_.load()) {
                Sleep(IdleSleepMs);
                break;
            }
            {
                const std::uint32_t size = ReadPacket(debug_);
                dbgHeld_.store(1);
                PostEvent(WmSrvDbgVect, size, 0);
            }
            break;
        case ReplyIdent:
            // The server's ident arrives in the ArmError field of a result record.
            vsrv_ = ReadRecord<ResultReply>().ArmError;
            PostEvent(WmSrvIdent, AsW(vsrv_), 0);
            break;
        case ReplyReadSize:
            // A transfer reply is taken only while a transfer in the same direction runs; any
            // other is skipped.
            if (TakeTransferReply(SrvTransfer::Read)) {
                N_.store(std::uint32_t(ReadRecord<ResultReply>().ArmError));
                PostEvent(WmSrvRdProgress, N_.load(), std::intptr_t(i_.load()));
            }
            break;
        case ReplyReadData:
            if (TakeTransferReply(SrvTransfer::Read))
                ReadData();
            break;
        case ReplyReadEnd:
            if (TakeTransferReply(SrvTransfer::Read))
                ReadEnd();
            break;
        case ReplyWriteReady:
            if (TakeTransferReply(SrvTransfer::Write))
                WriteData();
            break;
        case ReplyWriteEnd:
            if (TakeTransferReply(SrvTransfer::Write)) {
                armError_.store(ReadRecord<ResultReply>().ArmError);
                EndTransfer();
                PostEvent(WmSrvWrFile, N_.load(), std::intptr_t(i_.load()));
            }
            break;
        case ReplyDirPiece:
        case ReplyDirEnd:
            if (dirHeld_.load()) {
                Sleep(IdleSleepMs);
                break;
            }
            // The end record carries the server's error, and the gathered text stays in place
            // until WndProc hands it on and clears dirHeld_.
            if (type == ReplyDirEnd) {
                armError_.store(ReadRecord<ResultReply>().ArmError);
                dirHeld_.store(1);
                PostEvent(WmSrvGetCurrentDir, dirLength_, 0);
                break;
            }
            {
                // Pieces beyond the directory buffer are dropped; one byte stays for the NUL.
                const std::uint32_t size = ReadReply();
                // Example: once dirLength_ reaches DirTextSize - 1, the room is zero, so each
                // later piece is read and dropped.
                const std::uint32_t room = std::uint32_t(DirTextSize - 1) - dirLength_;
                const std::uint32_t take = std::min(size, room);
                std::memcpy(dirText_ + dirLength_, reply_, take);
                dirLength_ += take;
                dirText_[dirLength_] = 0;
            }
            break;
        case ReplySetDir:
            PostResult(WmSrvSetCurrentDir);
            break;
        case ReplyFind:
            if (findHeld_.load()) {
                Sleep(IdleSleepMs);
                break;
            }
            {
                const std::uint32_t size = ReadReply();
                findRecord_ = ParseFindRecord(reply_, size);
                findHeld_.store(1);
                PostEvent(WmSrvFind, 0, 0);
            }
            break;
        case ReplyFindEnd:
            PostResult(WmSrvFindEnd);
            break;
        case ReplyTrashProgress:
            // Progress posts First as wParam and Second as lParam; the end and count replies post
            // them the other way round and take First as the server's error.
            trashProgress_ = ReadRecord<PairReply>();
            PostEvent(WmSrvEmptyTrashProgress, AsW(trashProgress_.First), trashProgress_.Second);
            break;
        case ReplyTrashEnd:
            trashEnd_ = ReadRecord<PairReply>();
            armError_.store(trashEnd_.First);
            PostEvent(WmSrvEmptyTrash, AsW(trashEnd_.Second), trashEnd_.First);
            break;
        case ReplyTrashCount:
            trashCount_ = ReadRecord<PairReply>();
            armError_.store(trashCount_.First);
            PostEvent(WmSrvTrashFileCnt, AsW(trashCount_.Second), trashCount_.First);
            break;
        case ReplyDiskSpace:
            diskSpace_ = ReadRecord<DiskSpaceReply>();
            armError_.store(diskSpace_.ArmError);
            PostEvent(WmSrvDiskSpace, 0, 0);
            break;
        default:
            // Replies from ReplyCheckFile to ReplyRestoreDir map in order onto ResultMessages, so
            // the table must follow their numbering. Any other type is skipped, so an unknown
            // packet does not stop the loop.
            if (type >= ReplyCheckFile && type <= ReplyRestoreDir) {
                PostResult(ResultMessages[type - ReplyCheckFile]);
                break;
            }
            SkipPacket();
            break;
        }
    }
}

bool TSrvIo::TakeTransferReply(SrvTransfer::Direction kind) {
    if (running_.load().Kind == kind)
        return true;
    SkipPacket();
    return false;
}

// Writes the gathered block to the local file; a short write records the system's error and cancels.
bool TSrvIo::WriteLocal() {
    const int file = running_.load().File;
    const ssize_t written = file >= 0 ? ::write(file, transfer_, chunkFill_) : -1;
    // A full write adds the block to i_; a short write with no system error is recorded as ENOSPC.
    if (written == ssize_t(chunkFill_)) {
        i_.fetch_add(chunkFill_);
        return true;
    }
    winError_.store(written < 0 ? LocalError() : (ENOSPC | LocalErrorBit));
    return false;
}

// Sends the cancel as soon as a slot is free, unless the server's end reply is already waiting.
void TSrvIo::CancelUntil(int endType) {
    // The peek stops the loop when the server's end reply is already waiting; abort_ is cleared in
    // every case, so the next packet does not cancel again.
    while (connected_.load() && PeekPacket() != endType) {
        if (SendEmpty(SrvCancel))
            break;
        Sleep(IdleSleepMs);
    }
    abort_.store(0);
}

void TSrvIo::ReadData() {
    // Packets gather in transfer_ until BlockSize bytes are there; then the block goes to the file
    // and a progress message is posted.
    chunkFill_ += ReadPacket(transfer_ + chunkFill_);
    if (chunkFill_ >= BlockSize) {
        // After a local failure winError_ stays set, so later blocks are not written and the
        // cancel is requested.
        if (winError_.load() == 0 && !WriteLocal())
            abort_.store(1);
        chunkFill_ = 0;
        PostEvent(WmSrvRdProgress, N_.load(), std::intptr_t(i_.load()));
    }
    if (abort_.load())
        CancelUntil(ReplyReadEnd);
}

// A partial last block is written unless an error already stopped writing; the message carries the
// announced size N_ and the bytes counted in i_.
void TSrvIo::ReadEnd() {
    armError_.store(ReadRecord<ResultReply>().ArmError);
    if (chunkFill_ && winError_.load() == 0)
        WriteLocal();
    chunkFill_ = 0;
    EndTransfer();
    PostEvent(WmSrvRdFile, N_.load(), std::intptr_t(i_.load()));
}

// The ready packet is consumed, and the file is then sent in reads of up to BlockSize, each split
// into payload-sized packets that wait for room in the ring.
void TSrvIo::WriteData() {
    SkipPacket();
    PostEvent(WmSrvWrProgress, N_.load(), std::intptr_t(i_.load()));
    const int file = running_.load().File;
    while (connected_.load() && i_.load() < N_.load()) {
        // Stops early on abort or when the server's end reply is already waiting.
        if (abort_.load() || PeekPacket() == ReplyWriteEnd)
            break;
        const std::uint32_t want = std::min(N_.load() - i_.load(), BlockSize);
        const ssize_t got = ::read(file, transfer_, want);
        // A short or failed local read records the error and aborts, since the size announced in
        // the header can no longer be met.
        if (got != ssize_t(want)) {
            winError_.store(got < 0 ? LocalError() : (EIO | LocalErrorBit));
            abort_.store(1);
            break;
        }
        std::uint32_t queued = 0;
        while (queued < want && connected_.load()) {
            const std::uint32_t piece = std::min<std::uint32_t>(want - queued, LinkMaxPayload);
            if (SendPacket(transfer_ + queued, piece, SrvWrData))
                queued += piece;
            else
                Sleep(IdleSleepMs);
        }
        i_.fetch_add(queued);
        PostEvent(WmSrvWrProgress, N_.load(), std::intptr_t(i_.load()));
    }
    if (abort_.load() && IsRunning())
        CancelUntil(ReplyWriteEnd);
    DisconnectSilence.store(0);
    TimeoutSilence.store(0);
}

void TSrvIo::WndProc(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    // Before the link is connected, or after it has stopped, every message goes to TSio.
    if (!connected_.load())
        return TSio::WndProc(msg, wParam, lParam);
    // Completions clear busy_ before the handler runs, so the handler can start the next request
    // at once.
    const auto result = [&](const ResultEvent &event) {
        busy_.store(0);
        if (event)
            event(this, armError_.load());
    };
    const auto transfer = [&](const TransferEvent &event) {
        busy_.store(0);
        if (event)
            event(this, std::uint32_t(wParam), std::uint32_t(lParam), winError_.load(), armError_.load());
    };
    const auto progress = [&](const ProgressEvent &event) {
        if (event)
            event(this, std::uint32_t(wParam), std::uint32_t(lParam));
    };
    switch (msg) {
    case WmSioDisconnect:
        // The link has stopped; the handler may destroy this object only after it returns (deleteLater).
        connected_.store(0);
        TSio::Close();
        StopServiceThread();
        if (OnDisconnect)
            OnDisconnect(this, std::int16_t(wParam), std::int16_t(lParam));
        return;
    case WmSrvTimeout:
        if (OnSrvTimeout)
            OnSrvTimeout(this);
        return;
    case WmSrvDbgVect:
        if (OnDbgVect)
            OnDbgVect(this, debug_, int(wParam));
        // Released only after the handler, so the service thread does not refill debug_ while the
        // handler reads it.
        dbgHeld_.store(0);
        return;
    case WmSrvIdent:
        if (OnIdent)
            OnIdent(this, FromW(wParam));
        return;
    case WmSrvRdFile:
        return transfer(OnRdFile);
    case WmSrvRdProgress:
        return progress(OnRdProgress);
    case WmSrvWrFile:
        return transfer(OnWrFile);
    case WmSrvWrProgress:
        return progress(OnWrProgress);
    case WmSrvCheckFile:
        return result(OnCheckFile);
    case WmSrvDeleteFile:
        return result(OnDeleteFile);
    case WmSrvRestoreFile:
        return result(OnRestoreFile);
    case WmSrvRename:
        return result(OnRename);
    case WmSrvCheckDir:
        return result(OnCheckDir);
    case WmSrvCreateDir:
        return result(OnCreateDir);
    case WmSrvRemoveDir:
        return result(OnRemoveDir);
    case WmSrvRestoreDir:
        return result(OnRestoreDir);
    case WmSrvGetCurrentDir:
        busy_.store(0);
        if (OnGetCurrentDir)
            OnGetCurrentDir(this, QByteArray(dirText_, qsizetype(std::min<std::uintptr_t>(wParam, DirTextSize - 1))),
                            armError_.load());
        dirHeld_.store(0);
        return;
    case WmSrvSetCurrentDir:
        return result(OnSetCurrentDir);
    case WmSrvFind:
        // Each found record is handed on with busy_ still set; only the find-end reply clears it.
        if (OnFind)
            OnFind(this, QByteArray(findRecord_.Name), findRecord_.Attr, findRecord_.DateTime, findRecord_.Size);
        // Releasing the record lets the service thread parse the next find reply into findRecord_.
        findHeld_.store(0);
        return;
    case WmSrvFindEnd:
        return result(OnFindEnd);
    case WmSrvEmptyTrash:
        busy_.store(0);
        if (OnEmptyTrash)
            OnEmptyTrash(this, FromW(wParam), std::int32_t(lParam));
        return;
    case WmSrvEmptyTrashProgress:
        return progress(OnEmptyTrashProgress);
    case WmSrvTrashFileCnt:
        busy_.store(0);
        if (OnTrashFileCnt)
            OnTrashFileCnt(this, FromW(wParam), std::int32_t(lParam));
        return;
    case WmSrvDiskSpace:
        busy_.store(0);
        if (OnDiskSpace)
            OnDiskSpace(this, diskSpace_.DiskSectCnt, diskSpace_.DataSectCnt, diskSpace_.FreeSectCnt,
                        diskSpace_.TrashSectCnt, diskSpace_.ArmError);
        return;
    default:
        return TSio::WndProc(msg, wParam, lParam);
    }
}

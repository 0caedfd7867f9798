/*
 * Drives the link's acknowledgement engine. OnFrame takes each decoded frame and records the
 * peer's receive and consumed indices from its header. It stores in-sequence data frames in the
 * receive ring and turns control frames into flags. Schedule reads those flags and indices and
 * emits at most one frame per pass, in the order reject, answer, query, data, acknowledge. The
 * producer and consumer move only TxWrite and RxConsumed, each after writing or reading its slot
 * with release and acquire ordering. All indices wrap through Next.
 */
#include "link/LinkScheduler.h"

#include <algorithm>
#include <cstring>

namespace {

// The mask needs RingSlots to be a power of two; 7 wraps to 0.
int Next(int index) {
    return (index + 1) & (LinkScheduler::RingSlots - 1);
}

} // namespace

void LinkCounters::Clear() {
    for (auto *counter : {&RecvSobCnt, &RecvErrCnt, &RecvReqCnt, &SendErrCnt, &SendReqCnt, &ComRdErrCnt, &ComWrErrCnt})
        counter->store(0, std::memory_order_relaxed);
}

// Index 7 stands for the slot before 0. With TxH1 and TxH2 also at 7, Schedule finds rxLast and
// consumed unchanged, so no acknowledge goes out before a frame arrives.
void LinkScheduler::Reset() {
    RxH1 = RxH2 = 0;
    TxH1 = TxH2 = 7;
    RejectSent = false;
    RxExpected = 0;
    RxLast.store(7);
    RxConsumed.store(7);
    SendReject = SendAnswer = QueryPending = RoomUnconfirmed = false;
    TxLastSent = 7;
    TxNext = 0;
    PeerAck.store(7);
    PeerConsumed = 7;
    TxWrite.store(0);
    TxTime = 0;
}

// The slot is filled before the release store of TxWrite, so the link thread never sees a
// half-written slot. A length above LinkMaxPayload is cut, not refused.
std::uint32_t LinkScheduler::QueuePacket(const void *data, std::uint32_t length, std::uint32_t type) {
    if (type == 0 || type > LinkMaxType || !HasTxSlot())
        return 0;
    const int write = TxWrite.load(std::memory_order_relaxed);
    LinkSlot &slot = TxRing[write];
    slot.Type = type;
    slot.Length = std::min(length, LinkMaxPayload);
    if (slot.Length)
        std::memcpy(slot.Payload, data, slot.Length);
    TxWrite.store(Next(write), std::memory_order_release);
    return slot.Length;
}

// RxConsumed names the last slot taken, so a packet waits whenever it lags RxLast.
bool LinkScheduler::HasRxPacket() const {
    return RxConsumed.load(std::memory_order_relaxed) != RxLast.load(std::memory_order_acquire);
}

std::uint32_t LinkScheduler::NextRxType() const {
    return HasRxPacket() ? RxRing[Next(RxConsumed.load(std::memory_order_relaxed))].Type : 0;
}

std::uint32_t LinkScheduler::PeekPacket(void *destination) const {
    if (!HasRxPacket())
        return 0;
    const int slot = Next(RxConsumed.load(std::memory_order_relaxed));
    const std::uint32_t length = std::min(RxRing[slot].Length, LinkMaxPayload);
    if (length)
        std::memcpy(destination, RxRing[slot].Payload, length);
    return length;
}

// With nothing waiting, PeekPacket returns 0 and SkipPacket does nothing, so nothing is consumed.
std::uint32_t LinkScheduler::TakePacket(void *destination) {
    const std::uint32_t length = PeekPacket(destination);
    SkipPacket();
    return length;
}

void LinkScheduler::SkipPacket() {
    if (HasRxPacket())
        RxConsumed.store(Next(RxConsumed.load(std::memory_order_relaxed)), std::memory_order_release);
}

// Only the first bad frame after good progress sets SendReject and counts an error. Further ones
// return None until an accepted frame or a query clears RejectSent.
LinkScheduler::RxEvent LinkScheduler::Reject() {
    if (RejectSent)
        return RxEvent::None;
    RejectSent = true;
    SendReject = true;
    counters_.RecvErrCnt.fetch_add(1, std::memory_order_relaxed);
    return RxEvent::BadFrame;
}

LinkScheduler::RxEvent LinkScheduler::OnFailure() {
    return Reject();
}

// Retransmission restarts after the last slot the peer accepted, e.g. peerLast 3 makes slot 4 go
// next.
void LinkScheduler::GoBack(int peerLast) {
    TxLastSent = peerLast;
    TxNext = Next(peerLast);
}

// The peer's indices are taken from every frame before any check, so even an out-of-sequence frame
// still acknowledges our data and frees our ring.
LinkScheduler::RxEvent LinkScheduler::OnFrame(const LinkFrame &frame) {
    RxH1 = frame.H1;
    RxH2 = frame.H2;
    PeerAck.store(frame.PeerRxLast(), std::memory_order_release);
    PeerConsumed = frame.PeerConsumed();
    if (!frame.IsControl()) {
        if (frame.Sequence() != RxExpected)
            return Reject() == RxEvent::BadFrame ? RxEvent::OutOfSequence : RxEvent::None;
        // A peer that ignored our consumed slot would overwrite a packet not taken yet; its frame is
        // dropped unanswered and comes again after its query.
        if (RxExpected == RxConsumed.load(std::memory_order_acquire))
            return RxEvent::None;
        RejectSent = false;
        RoomUnconfirmed = false;
        // The slot is copied before RxLast is published, so the consumer sees it whole.
        RxRing[RxExpected] = frame.Packet;
        RxLast.store(RxExpected, std::memory_order_release);
        RxExpected = Next(RxExpected);
        return RxEvent::Accepted;
    }
    switch (frame.Kind()) {
    case LinkAck:
        return RxEvent::Ack;
    case LinkReject:
        GoBack(frame.PeerRxLast());
        counters_.SendErrCnt.fetch_add(1, std::memory_order_relaxed);
        return RxEvent::Reject;
    case LinkAnswer:
        QueryPending = false;
        RoomUnconfirmed = false;
        GoBack(frame.PeerRxLast());
        return RxEvent::Answer;
    case LinkQuery:
        RejectSent = false;
        SendAnswer = true;
        counters_.RecvReqCnt.fetch_add(1, std::memory_order_relaxed);
        return RxEvent::Query;
    case LinkBreak:
        return RxEvent::Break;
    default:
        return RxEvent::None;
    }
}

// Unsigned now - TxTime keeps the 800 ms test right across a tick-counter wrap.
LinkScheduler::TxEvent LinkScheduler::Schedule(std::uint32_t now, std::uint8_t *out, std::size_t &size) {
    const int rxLast = RxLast.load(std::memory_order_relaxed);
    const int consumed = RxConsumed.load(std::memory_order_acquire);
    const int peerAck = PeerAck.load(std::memory_order_relaxed);
    const auto control = [&](LinkControlKind kind, TxEvent event) {
        size = EncodeControlFrame(out, kind, rxLast, consumed);
        TxH1 = out[1];
        TxH2 = out[2];
        return event;
    };
    // An answer lost on the wire while later frames acknowledged everything would leave the query
    // pending for ever, and with it every further data frame.
    if (QueryPending && TxLastSent == peerAck)
        QueryPending = false;
    if (SendReject) {
        SendReject = false;
        return control(LinkReject, TxEvent::Reject);
    }
    if (SendAnswer) {
        SendAnswer = false;
        return control(LinkAnswer, TxEvent::Answer);
    }
    // True when a queued packet's slot equals the peer's consumed index, e.g. TxNext 5 with
    // PeerConsumed 5, meaning the peer's ring is full.
    const bool waitsForRoom = TxNext != TxWrite.load(std::memory_order_acquire) && TxNext == PeerConsumed;
    if ((TxLastSent != peerAck || waitsForRoom || RoomUnconfirmed) && now - TxTime > QueryIntervalMs) {
        counters_.SendReqCnt.fetch_add(1, std::memory_order_relaxed);
        QueryPending = true;
        TxTime = now;
        return control(LinkQuery, TxEvent::Query);
    }
    // No data goes out while a query waits for its answer; the answer rewinds TxNext through
    // GoBack.
    if (!QueryPending && TxNext != TxWrite.load(std::memory_order_acquire) && TxNext != PeerConsumed) {
        TxTime = now;
        size = EncodeDataFrame(out, TxNext, rxLast, consumed, TxRing[TxNext]);
        TxH1 = out[1];
        TxH2 = out[2];
        TxLastSent = TxNext;
        TxNext = Next(TxNext);
        return TxEvent::Data;
    }
    // An acknowledge is needed only when our receive or consumed index moved since the last header
    // we sent.
    if ((TxH1 & 7) != rxLast || (TxH2 & 7) != consumed) {
        // The peer holds its data back while it sees our ring full; should this acknowledge be lost, the
        // query above brings the news again.
        if (Next(TxH1 & 7) == (TxH2 & 7) && (TxH2 & 7) != consumed) {
            RoomUnconfirmed = true;
            TxTime = now;
        }
        return control(LinkAck, TxEvent::Ack);
    }
    size = 0;
    return TxEvent::None;
}

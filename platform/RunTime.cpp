#include "platform/RunTime.h"

#include "platform/Clock.h"

#include <QCoreApplication>

namespace {

// Questions are asked in the main thread; before the application exists there is only one.
bool InAskingThread() {
    return !QCoreApplication::instance() || InMainThread();
}

struct THeldTime {
    bool asked = false;
    uint64_t askedSince = 0; // GetTickCount64 when the question that stands began
    uint64_t heldBefore = 0; // what the questions answered so far held
    bool (*look)() = nullptr;
    bool looking = false;
};

THeldTime &Held() {
    static THeldTime held;
    return held;
}

void LookWhetherAsked() {
    THeldTime &held = Held();
    if (!held.look || held.looking || !InAskingThread())
        return;
    held.looking = true;
    NoteUserAsked(held.look());
    held.looking = false;
}

} // namespace

void NoteUserAsked(bool asked) {
    THeldTime &held = Held();
    if (asked == held.asked || !InAskingThread())
        return;
    const uint64_t now = GetTickCount64();
    if (asked)
        held.askedSince = now;
    else
        held.heldBefore += now - held.askedSince;
    held.asked = asked;
}

void SetUserAskedLook(bool (*look)()) {
    Held().look = look;
}

uint64_t RunTicks64() {
    LookWhetherAsked();
    const THeldTime &held = Held();
    const uint64_t now = GetTickCount64();
    return now - held.heldBefore - (held.asked ? now - held.askedSince : 0);
}

uint32_t RunTicks() {
    return uint32_t(RunTicks64());
}

uint32_t RunTicksSince(uint32_t start) {
    return RunTicks() - start;
}

#pragma once

#include <cstdint>

// Run time: the tick count (Clock.h) with every span in which the user was asked something taken out. The
// program's runs time their steps on it (a master's steps, a scenario's rows and repeats, the automatic protocol,
// the mailbox's poll, the waits for a peer's results and for the selective items), so that a question holds their
// time: after the answer each goes on with what was left of its interval when the question came, never paying
// back at once the steps the question held. Read and told in the main thread, where every question is asked.
uint32_t RunTicks();
uint64_t RunTicks64();
// Run time from `start` (an earlier RunTicks) until now, correct across the wrap.
uint32_t RunTicksSince(uint32_t start);

// The asking machinery (ModalQuestion) tells each change it sees of whether the user is asked ...
void NoteUserAsked(bool asked);
// ... and how to look whether the user is asked now, which every reading of run time does first, so that a
// question that began or ended unseen counts from that reading at the latest.
void SetUserAskedLook(bool (*look)());

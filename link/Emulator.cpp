/*
 * Runs the demonstration instrument's worker thread and passes each block it builds to the main
 * thread. The worker copies the settings, builds a block, posts a hand-over and waits until the
 * main thread has served it, so the block buffer is never written while it is being read; only
 * then does it sleep and build the next. Serving a hand-over moves HandOver from Posted through
 * Serving back to None and stores fresh settings in Next. The shared state sits in a shared_ptr
 * held by the emulator, the worker and every queued call.
 */
#include "link/Emulator.h"

#include "engine/EngineBuffers.h"
#include "link/EmulatorSynthesis.h"
#include "platform/Clock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr uint32_t BlockPauseMs = 50;

// Milliseconds since the start as the instrument's time in 1/1024 s, wrapping like its counter.
uint32_t BlockTime(uint32_t startTicks) {
    const uint64_t ms = TicksSince(startTicks);
    // Example: 1000 ms since the start gives (1024000 + 500) / 1000 = 1024; the cast to 32 bits
    // wraps a long run like the instrument's counter.
    return static_cast<uint32_t>((ms * 1024 + 500) / 1000);
}

TEmulatorSettings TakeSettings() {
    return TakeEmulatorSettings(EngineBuffers.EmulatorAdcBuffer);
}

} // namespace

// Shared by the worker, the emulator and any hand-over still queued, so that none outlives it.
struct TEmulator::TSyncThread {
    // Posted: a block waits for the main thread; Serving: the main thread is reading it; None: the
    // worker may build the next.
    enum class THandOver { None, Posted, Serving };

    std::mutex Lock;
    std::condition_variable Changed;
    bool Terminated = false;
    bool Paused = false;
    bool Finished = false;
    THandOver HandOver = THandOver::None;
    const int16_t *Samples = nullptr;
    uint32_t Count = 0;
    uint32_t Time = 0;
    TEmulatorSettings Next; // written by the main thread, copied by the worker under Lock
    TEmulatorState State;   // the worker's own
    uint32_t StartTicks = 0;
    std::thread Worker;

    void Execute(TEmulator *owner, const std::shared_ptr<TSyncThread> &self);
};

void TEmulator::TSyncThread::Execute(TEmulator *owner, const std::shared_ptr<TSyncThread> &self) {
    for (;;) {
        TEmulatorSettings settings;
        {
            std::unique_lock lock(Lock);
            // A paused worker builds nothing until Resume or Stop wakes it.
            Changed.wait(lock, [this] { return Terminated || !Paused; });
            if (Terminated)
                break;
            settings = Next;
        }
        // Built outside the lock, so the main thread can change Next or pause meanwhile.
        const int32_t count = BuildEmulatorBlock(State, settings);
        const uint32_t time = BlockTime(StartTicks);
        {
            std::unique_lock lock(Lock);
            // Stop may have come during the build; then nothing is posted and Stop only waits for
            // Finished.
            if (Terminated)
                break;
            Samples = settings.Block;
            Count = static_cast<uint32_t>(count);
            Time = time;
            HandOver = THandOver::Posted;
        }
        Changed.notify_all();
        // The queued call holds the shared state as well, so the state stays valid if the call
        // runs after Stop.
        QMetaObject::invokeMethod(
            owner, [owner, self] { owner->ServeHandOver(self); }, Qt::QueuedConnection);
        {
            std::unique_lock lock(Lock);
            // ServeHandOver sets None again, whether it runs from the queued call or from inside
            // Stop.
            Changed.wait(lock, [this] { return HandOver == THandOver::None; });
        }
        Sleep(BlockPauseMs);
    }
    {
        std::lock_guard lock(Lock);
        Finished = true;
    }
    Changed.notify_all();
}

TEmulator::TEmulator(QObject *owner) : QObject(owner) {}

TEmulator::~TEmulator() {
    TEmulator::Stop();
}

int32_t TEmulator::Start() {
    Stop();
    auto thread = std::make_shared<TSyncThread>();
    thread->StartTicks = GetTickCount();
    thread->State.Random.Seed(thread->StartTicks);
    thread->Next = TakeSettings();
    thread->Worker = std::thread([this, thread] { thread->Execute(this, thread); });
    Thread = std::move(thread);
    return 0;
}

void TEmulator::Stop() {
    if (!Thread)
        return;
    // Moved out first, so Running is false and a nested Stop returns at once.
    const std::shared_ptr<TSyncThread> thread = std::move(Thread);
    {
        std::lock_guard lock(thread->Lock);
        thread->Terminated = true;
        thread->Paused = false;
        // Called from OnAdcArray: the block being delivered is the last, and the worker may go.
        if (thread->HandOver == TSyncThread::THandOver::Serving)
            thread->HandOver = TSyncThread::THandOver::None;
    }
    thread->Changed.notify_all();
    for (;;) {
        // Serves posted hand-overs itself, which deliver nothing once Terminated is set, until the
        // worker reports Finished; joining earlier could wait forever on a worker blocked on the
        // main thread.
        std::unique_lock lock(thread->Lock);
        thread->Changed.wait(lock,
                             [&] { return thread->Finished || thread->HandOver == TSyncThread::THandOver::Posted; });
        if (thread->Finished)
            break;
        lock.unlock();
        ServeHandOver(thread);
    }
    thread->Worker.join();
}

void TEmulator::Release(TEmulator *emulator) {
    if (!emulator)
        return;
    emulator->Stop();
    // A false result leaves the delete to the ServeHandOver whose callback is still running.
    if (emulator->Lifetime.Release())
        delete emulator;
}

void TEmulator::Pause() {
    if (!Thread)
        return;
    std::lock_guard lock(Thread->Lock);
    if (!Thread->Terminated)
        Thread->Paused = true;
}

void TEmulator::Resume() {
    if (!Thread)
        return;
    const TEmulatorSettings settings = TakeSettings();
    {
        std::lock_guard lock(Thread->Lock);
        if (Thread->Terminated)
            return;
        Thread->Paused = false;
        Thread->Next = settings;
    }
    Thread->Changed.notify_all();
}

// Runs in the main thread while the worker waits, so the block is read whole and the settings for the
// next one are taken without a race.
void TEmulator::ServeHandOver(const std::shared_ptr<TSyncThread> &thread) {
    const int16_t *samples = nullptr;
    uint32_t count = 0, time = 0;
    bool deliver = false;
    {
        std::lock_guard lock(thread->Lock);
        // Already served, by Stop or by an earlier queued call.
        if (thread->HandOver != TSyncThread::THandOver::Posted)
            return;
        thread->HandOver = TSyncThread::THandOver::Serving;
        samples = thread->Samples;
        count = thread->Count;
        time = thread->Time;
        deliver = !thread->Terminated && !thread->Paused;
    }
    // True when Release ran inside the callback; the delete waits until the worker has been let go
    // below.
    const bool released = deliver && OnAdcArray && Lifetime.Dispatch([&] { OnAdcArray(this, samples, count, time); });
    bool terminated = false;
    {
        std::lock_guard lock(thread->Lock);
        // Read again, because the callback may have called Stop.
        terminated = thread->Terminated;
    }
    const TEmulatorSettings next = terminated ? TEmulatorSettings() : TakeSettings();
    {
        std::lock_guard lock(thread->Lock);
        if (!thread->Terminated)
            thread->Next = next;
        thread->HandOver = TSyncThread::THandOver::None;
    }
    thread->Changed.notify_all();
    // Last of all, after the worker was released through the shared state.
    if (released)
        delete this;
}

/*
 * Checks TEmulator, which builds blocks of synthetic ADC samples on a worker thread and passes
 * each one to OnAdcArray only while the main thread serves its events. The fixture saves the
 * global device settings and EmuGenMode. It then sets 2048-sample blocks at 1024 samples a second
 * with a sine generator, and records every delivered block as a TReceived. After each block the
 * onBlock hook lets a test act at a chosen count. Most tests run under a VirtualClock, which only
 * the worker's pauses move, and under a TWatchdog, so a wait that never ends aborts the run.
 */
#include "link/Emulator.h"
#include "support/WaitUntil.h"

#include "engine/EngineBuffers.h"
#include "link/Library.h"
#include "platform/Clock.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Ends the test program with a message when a scope takes far longer than it can: a wait that never
// ends (a deadlock) becomes a failure instead of a hung run.
class TWatchdog {
public:
    // The thread waits on done_ with the finished_ predicate, so a wake-up with nothing set is
    // ignored, and a destructor that ran before the wait began is still seen.
    explicit TWatchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "emulator test: no progress within the limit (deadlock)\n");
                  std::abort();
              }
          }) {}
    // finished_ is set under the mutex before the notify, so the waiting thread cannot miss it
    // between its check and its wait; the join keeps the members alive until the thread has left.
    ~TWatchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // Declared after the mutex, condition and flag, so those already exist when the thread that
    // uses them starts.
    std::thread thread_;
};

// One entry per delivered block; Peak, the largest sample magnitude, is what tells the sine apart
// from the blocked generator.
struct TReceived {
    uint32_t Time;
    uint32_t Count;
    bool FromEmulatorBuffer;
    int16_t Peak;
};

class EmulatorTest : public testing::Test {
protected:
    void SetUp() override {
        // Put back in TearDown, so neither these values nor a test's own changes carry into the
        // next test.
        saved = *DeviceSettings;
        savedMode = EmuGenMode;
        WritableDeviceSettings().AdcSize = 2048;
        WritableDeviceSettings().SampleRate = 1024;
        WritableDeviceSettings().Sin.F1 = 100;
        WritableDeviceSettings().Sin.Level = 0;
        WritableDeviceSettings().GenImpedance = 600;
        EmuGenMode = EmuGenSin;
        // With true the blocks point into EngineBuffers.EmulatorAdcBuffer; NoBufferNoSamples
        // allocates with false and gets null samples instead.
        ASSERT_GT(AllocAnalysisBuffers(true), 0);
        emulator.OnAdcArray = [this](TEmulator *sender, const int16_t *samples, uint32_t n, uint32_t t) {
            EXPECT_EQ(sender, &emulator);
            int16_t peak = 0;
            for (uint32_t i = 0; i < n; ++i)
                peak = std::max<int16_t>(peak, int16_t(std::abs(samples[i])));
            // onBlock runs after the push, so inside it blocks.size() already counts the block
            // just received.
            blocks.push_back({t, n, samples == EngineBuffers.EmulatorAdcBuffer, peak});
            if (onBlock)
                onBlock();
        };
    }
    void TearDown() override {
        emulator.Stop();
        FreeAnalysisBuffers();
        WritableDeviceSettings() = saved;
        EmuGenMode = savedMode;
    }

    // Serves the main thread's events until `count` blocks have arrived; false after a generous time.
    bool WaitForBlocks(size_t count) {
        return WaitUntil([&] { return blocks.size() >= count; }, 30);
    }
    // Serves events for a while of real time.
    void ServeEvents(std::chrono::milliseconds span) {
        // Measured on the steady clock, not the VirtualClock, so the span is real time; each
        // processEvents call serves for at most 5 ms before the time is checked again.
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    TDeviceSettings saved;
    int32_t savedMode = 0;
    TEmulator emulator;
    std::vector<TReceived> blocks;
    std::function<void()> onBlock;
};

TEST_F(EmulatorTest, BlocksEvery50MsStampedIn1024thsOfASecond) {
    VirtualClock clock(123456); // only the worker's 50 ms pauses move it
    TWatchdog watchdog(60s);
    ASSERT_EQ(emulator.Start(), 0);
    ASSERT_TRUE(WaitForBlocks(21));
    emulator.Stop();
    for (size_t k = 0; k < blocks.size(); ++k) {
        // Block k is expected at k times 50 ms in 1/1024 s, rounded to nearest: for k = 3, (153600
        // + 500) / 1000 = 154. Block 0 gets time 0, so stamps count from Start, not from the
        // clock's 123456.
        EXPECT_EQ(blocks[k].Time, (k * 50 * 1024 + 500) / 1000) << "block " << k;
        EXPECT_EQ(blocks[k].Count, 2048u);
        EXPECT_TRUE(blocks[k].FromEmulatorBuffer);
        EXPECT_GT(blocks[k].Peak, 1000) << "a SIN block";
    }
    // Twenty pauses after block 0: (20 x 50 x 1024 + 500) / 1000 = 1024.
    EXPECT_EQ(blocks[20].Time, 1024u) << "one second after the start";
}

TEST_F(EmulatorTest, RealClockBlocksAreAtLeast50MsApart) {
    TWatchdog watchdog(60s);
    emulator.Start();
    ASSERT_TRUE(WaitForBlocks(4));
    emulator.Stop();
    // 50 ms is 51.2 units of 1/1024 s and the synthesis adds real time on top, so consecutive
    // stamps differ by at least 51.
    for (size_t k = 1; k < blocks.size(); ++k)
        EXPECT_GE(blocks[k].Time - blocks[k - 1].Time, 51u) << "50 ms plus the synthesis, in 1/1024 s";
}

TEST_F(EmulatorTest, NoBlockWhilePausedAndCurrentSettingsAfterResume) {
    VirtualClock clock;
    TWatchdog watchdog(60s);
    emulator.Start();
    ASSERT_TRUE(WaitForBlocks(3));
    emulator.Pause();
    const size_t atPause = blocks.size();
    ServeEvents(200ms); // a block already on its way is not delivered either
    EXPECT_EQ(blocks.size(), atPause);
    // A settings change applied while paused shows in the first block after Resume.
    EmuGenMode = EmuGenBlocked;
    emulator.Resume();
    ASSERT_TRUE(WaitForBlocks(atPause + 1));
    EXPECT_LE(blocks[atPause].Peak, 153) << "the blocked generator's small offset, not the sine";
}

TEST_F(EmulatorTest, WaveformFollowsFromTheNextBlock) {
    VirtualClock clock;
    TWatchdog watchdog(60s);
    onBlock = [this] {
        // A size of 3 here means index 2 has just arrived, so the change falls before the next
        // hand-over: index 2 must still be the sine, indices 3 and 4 the blocked generator.
        if (blocks.size() == 3)
            EmuGenMode = EmuGenBlocked;
    };
    emulator.Start();
    ASSERT_TRUE(WaitForBlocks(5));
    emulator.Stop();
    EXPECT_GT(blocks[2].Peak, 1000);
    EXPECT_LE(blocks[3].Peak, 153) << "the settings are taken at the hand-over";
    EXPECT_LE(blocks[4].Peak, 153);
}

TEST_F(EmulatorTest, StopReturnsWhileAHandOverIsPending) {
    VirtualClock clock;
    TWatchdog watchdog(120s);
    // Each round pauses 0 to 1800 µs in 300 µs steps (round % 7), so Stop lands at varying points
    // before and during the worker's hand-over.
    for (int round = 0; round < 200; ++round) {
        blocks.clear();
        emulator.Start();
        // Without events served the worker soon waits in its hand-over; sometimes Stop comes earlier.
        std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 300));
        emulator.Stop();
        EXPECT_FALSE(emulator.Running());
        QCoreApplication::processEvents(); // the hand-over still queued finds nothing to do
        ASSERT_TRUE(blocks.empty()) << "round " << round << ": Stop delivers no block";
    }
}

TEST_F(EmulatorTest, StopFromTheBlockHandlerEndsTheThread) {
    VirtualClock clock;
    TWatchdog watchdog(60s);
    // Stop is called from inside OnAdcArray; Running must already be false afterwards, and 100 ms
    // of served events must bring no second block.
    onBlock = [this] { emulator.Stop(); };
    emulator.Start();
    ASSERT_TRUE(WaitForBlocks(1));
    EXPECT_FALSE(emulator.Running());
    ServeEvents(100ms);
    EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(EmulatorTest, DeletedWithAHandOverQueued) {
    VirtualClock clock;
    TWatchdog watchdog(60s);
    for (int round = 0; round < 50; ++round) {
        // A fresh emulator each round, destroyed about 1 ms after Start, when a hand-over may
        // already be queued; serving events afterwards must not reach its handler.
        auto owned = std::make_unique<TEmulator>();
        int delivered = 0;
        owned->OnAdcArray = [&delivered](TEmulator *, const int16_t *, uint32_t, uint32_t) { ++delivered; };
        owned->Start();
        std::this_thread::sleep_for(1ms);
        owned.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 0);
    }
}

TEST_F(EmulatorTest, NewStartKeepsTheWaveformAndRestartsTheClock) {
    VirtualClock clock;
    TWatchdog watchdog(60s);
    EmuGenMode = EmuGenBlocked;
    emulator.Start();
    ASSERT_TRUE(WaitForBlocks(3));
    // A second Start while running. No block can arrive before the size is read, because blocks
    // are only delivered while events are served. The next block must have time 0, with the clock
    // restarted, and the blocked generator's peak, with the waveform kept.
    emulator.Start();
    const size_t before = blocks.size();
    ASSERT_TRUE(WaitForBlocks(before + 1));
    EXPECT_EQ(blocks[before].Time, 0u);
    EXPECT_LE(blocks[before].Peak, 153);
}

TEST_F(EmulatorTest, NoBufferNoSamples) {
    VirtualClock clock;
    TWatchdog watchdog(60s);
    FreeAnalysisBuffers();
    ASSERT_GT(AllocAnalysisBuffers(false), 0);
    // Replaces the fixture's handler, whose peak loop reads the samples: here the pointer is null
    // and the count 0, and two such blocks show the emulator keeps running.
    emulator.OnAdcArray = [this](TEmulator *, const int16_t *samples, uint32_t n, uint32_t t) {
        EXPECT_EQ(samples, nullptr);
        blocks.push_back({t, n, false, 0});
    };
    emulator.Start();
    ASSERT_TRUE(WaitForBlocks(2));
    EXPECT_EQ(blocks[0].Count, 0u) << "the handler ignores a block of no samples";
}

} // namespace

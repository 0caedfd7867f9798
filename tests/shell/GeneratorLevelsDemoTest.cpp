// Demonstration mode at every generator's levels: the emulator's signal stands at the level set, behind the output
// stage its code chose, so that the readings follow the levels at one offset across the stage's thresholds.
#include "DemoFixture.h"
#include "GeneratorLevelTable.h"

#include "link/Emulator.h"
#include "platform/Clock.h"

namespace {

class GeneratorLevelsDemoTest : public DemoWindowTest {};

TEST_F(GeneratorLevelsDemoTest, EveryGeneratorReadsItsLevelsAtOneOffsetAcrossItsOutputStages) {
    VirtualClock fast(200000, 0);
    FreeAnalysisBuffers();
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    WritableDeviceSettings().Block.State = 0;
    WritableDeviceSettings().Sin.State = 1;
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    // The block after a start may have been built before it: two are passed over, and so is a block the engine
    // took for settling (a change of the signal), which measures nothing. Each block read is a second apart: the
    // emulator's noise is drawn anew each second.
    const std::vector<LevelRow> rows = ReadLevelTable(
        [&](int n, ResultSlot slot, std::vector<int32_t> &kinds, std::vector<float> &readings) {
            RunBlocks(2);
            while (int(kinds.size()) < n) {
                fast.Advance(1000);
                RunBlocks(1);
                if (SignalKind == 0)
                    continue;
                kinds.push_back(SignalKind);
                readings.push_back(ResultValue(slot));
            }
        },
        8);
    CheckLevelTable(rows, LevelStand::Demo);
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(messages.empty());
}

} // namespace

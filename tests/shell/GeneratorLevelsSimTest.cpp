// The simulated instrument at every generator's levels, below the program's real link code: it takes the output
// stage each command selects, so that the readings follow the levels at one offset across the stage's thresholds.
#include "GeneratorLevelTable.h"
#include "MainFixture.h"
#include "SimulatedInstrument.h"

#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "shell/StatusBar2.h"
#include "sim/SimDspApplication.h"
#include "support/WaitUntil.h"

#include <QToolButton>

#include <algorithm>

namespace {

class GeneratorLevelsSimTest : public MainWindowTest {};

// On input range 1, where the multitone and the two tones of connection type 3, which the instrument sends onto
// the lead ends (a 600 Ohm load) through the generator's source resistance, stand some 20 dB above the converter's
// codes down to -40 dBm0; the codes looped back one to one do not depend on the range.
TEST_F(GeneratorLevelsSimTest, EveryGeneratorReadsItsLevelsAtOneOffsetAcrossItsOutputStages) {
    SimInstrument &sim = Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start();
    messages.clear();
    TDeviceSettings &s = WritableDeviceSettings();
    s.Block.State = 0;
    s.Sin.State = 1;
    s.MaxLevelIndex = 1;
    s.AutoMaxLevel = 0;
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));
    struct Taken {
        int32_t kind;
        float reading;
        uint32_t began;
    };
    std::vector<Taken> taken;
    ResultSlot slot = SlotSinLevel;
    const auto deliver = DspIo->OnAdcArray;
    DspIo->OnAdcArray = [&](TDspIo9 *sender, const int16_t *samples, uint32_t n, uint32_t t) {
        deliver(sender, samples, n, t);
        taken.push_back({SignalKind, ResultValue(slot), t});
    };
    // The start command has gone out: the blocks that began after the instrument's time now carry the level. A
    // block the engine took for settling (a change of the signal) measures nothing and is passed over.
    const std::vector<LevelRow> rows = ReadLevelTable(
        [&](int n, ResultSlot rowSlot, std::vector<int32_t> &kinds, std::vector<float> &readings) {
            uint32_t since = 0;
            sim.WithApplication([&](SimDspApplication &app) { since = app.Now(); });
            slot = rowSlot;
            taken.clear();
            const auto fresh = [&](const Taken &b) { return b.began > since && b.kind != 0; };
            ASSERT_TRUE(WaitUntil([&] { return std::count_if(taken.begin(), taken.end(), fresh) >= n; }, 60));
            for (const Taken &b : taken)
                if (fresh(b)) {
                    kinds.push_back(b.kind);
                    readings.push_back(b.reading);
                }
        },
        8);
    DspIo->OnAdcArray = deliver;
    CheckLevelTable(rows, LevelStand::Sim);
    sim.WithApplication([](SimDspApplication &app) { EXPECT_TRUE(app.Violations().empty()); });
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(messages.empty());
}

} // namespace

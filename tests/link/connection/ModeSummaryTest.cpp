/*
 * Checks the generator and meter summaries that RefreshModeState and SendCommand give to a
 * FakeView, and the move of generator states from switched on to running. The tests run in
 * demonstration mode (ConnectionKind 0). SetUp fills the settings and the input range table with
 * known values, so every caption can be written out in full. The generator caption comes from the
 * pending mask and the generator states. Its image comes from the local and linked peer states.
 * The meter caption comes from the settings in force and SignalKind.
 */
#include "ConnectionFixture.h"

#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/MeterRange.h"
#include "engine/SignalKindChange.h"
#include "state/DeviceSettingsInForce.h"
#include "state/RecordChangeMask.h"
#include "support/PackedValue.h"

namespace {

// The summaries in demonstration mode without a running emulator: nothing but the settings matter.
class ModeSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = QuietSettings();
        settings.GenImpedance = 600;
        settings.Sin = {-10, 16.5f, 0, 0, 0, 0, 0};
        settings.Sin2 = {-3, 40, 80, 0, 0, 2, 0};
        settings.Mtts = {-20, 8, 400, 0, 4, 100, 0};
        settings.Rnd.Level = 0;
        settings.Noise.Level = -45;
        settings.MeterImpedance = 5; // below 10 Ohm the range levels stay as the test sets them
        settings.MeterHighImpedance = 1;
        // Index 2 selects RangeMaxLevels[2] = 35 - 40 = -5, which is the "-5.00 дБм0" in the meter
        // captions below.
        settings.MaxLevelIndex = 2;
        // With BandF1 below, this gives the "0.3-1024 кГц" band field of the meter caption.
        settings.BandF0 = 0.3f;
        settings.BandF1 = 1024;
        // Shows as 01:05 in the meter caption, that is 65 split into minutes and seconds.
        settings.AveragingInterval = 65;
        DeviceSettingsInForce() = &settings;
        ConnectionKind = 0;
        RecordingOn = false;
        SetPrecisionZeros(2);
        // Entry i holds 35 - 20*i: 35, 15, -5, -25 for the first four entries.
        for (int i = 0; i < MeterRangeCount; ++i)
            RangeMaxLevels[i] = std::int16_t(35 - 20 * i);
        // Kind 1 shows as SIN in the meter caption.
        SignalKind = 1;
        LastSignalKind = 1;
        SetConnectionView(&view);
    }
    void TearDown() override {
        SetConnectionView(nullptr);
        DeviceSettingsInForce() = saved;
        LastSignalKind = std::int32_t(NoValue);
        SignalKind = 0;
        RecordingOn = false;
    }
    TDeviceSettings *saved = DeviceSettingsInForce();
    TDeviceSettings settings;
    FakeView view;
    RegisteredServices services;
};

struct CaptionCase {
    const char *name;
    std::int32_t mask;
    QString caption;
};

TEST_F(ModeSummaryTest, GeneratorCaptionOfTheLastRaisedGenerator) {
    // The impedance part alone, from GenImpedance 600; the generator block (0x0004) shows only
    // this.
    const QString base = QStringLiteral("600.00 Ом");
    const CaptionCase cases[] = {
        {"block", 0x0004, base},
        {"sine", 0x0008, base + QStringLiteral("\\SIN\\-10.00 дБм0\\16.5 кГц")},
        {"block and sine: the sine wins", 0x000C, base + QStringLiteral("\\SIN\\-10.00 дБм0\\16.5 кГц")},
        {"two tones", 0x0010, base + QStringLiteral("\\SIN2\\-3.00 дБм0\\40+80 кГц")},
        {"multitone", 0x0020, base + QStringLiteral("\\МЧС\\-20.00 дБм0\\8-400 кГц")},
        {"pseudo-random", 0x0040, base + QStringLiteral("\\ПСС\\0.00 дБм0")},
        {"noise over the sine", 0x0088, base + QStringLiteral("\\ШУМ\\-45.00 дБм0")},
    };
    // The view is reset for each case, so the caption checked is the one built by this call.
    for (const CaptionCase &c : cases) {
        view = FakeView();
        // When several generator bits are set, the highest decides here: 0x000C shows the sine
        // (0x0008), and 0x0088 shows the noise (0x0080).
        RefreshModeState(true, c.mask);
        EXPECT_EQ(view.generatorCaption, c.caption) << c.name;
    }
    // A low generator impedance adds the "(низ.)" mark after the impedance.
    settings.GenLowImpedance = 1;
    RefreshModeState(true, 0x0004);
    EXPECT_EQ(view.generatorCaption, QStringLiteral("600.00 Ом (низ.)"));
}

// The mode command stands for every generator that is on.
TEST_F(ModeSummaryTest, ModeBitShowsTheGeneratorThatIsOn) {
    // With only the mode bit 0x0001 pending, the caption follows the generator whose state is on:
    // the multitone at state 2, and image 1 for a local generator.
    settings.Mtts.State = 2;
    RefreshModeState(true, 0x0001);
    EXPECT_EQ(view.generatorCaption, QStringLiteral("600.00 Ом\\МЧС\\-20.00 дБм0\\8-400 кГц"));
    EXPECT_EQ(view.generatorImage, 1);
}

TEST_F(ModeSummaryTest, NothingPendingLeavesTheGeneratorCaption) {
    // A zero mask, a meter bit alone, and a false first argument each leave generatorUpdates at 0,
    // so only a true first argument with a generator bit builds the caption.
    RefreshModeState(true, 0);
    EXPECT_EQ(view.generatorUpdates, 0);
    // A meter bit alone builds no generator caption.
    RefreshModeState(true, 0x0400);
    EXPECT_EQ(view.generatorUpdates, 0);
    RefreshModeState(false, 0x0008);
    EXPECT_EQ(view.generatorUpdates, 0);
}

TEST_F(ModeSummaryTest, GeneratorImageFromLocalAndLinkedPeerStates) {
    struct ImageCase {
        const char *name;
        std::int32_t local, remote, remoteNoise, link;
        int image;
    };
    // Image 1 means a local generator is on, 2 a peer generator or peer noise while ConnectState
    // is 1, and 3 both; a peer without a link counts as nothing, and a local state of 1 counts
    // like 2.
    const ImageCase cases[] = {
        {"nothing on", 0, 0, 0, 0, 0},
        {"local on", 2, 0, 0, 0, 1},
        {"peer on without a link", 0, 2, 0, 0, 0},
        {"peer on with a link", 0, 2, 0, 1, 2},
        {"peer noise with a link", 0, 0, 1, 1, 2},
        {"both", 1, 2, 0, 1, 3},
    };
    for (const ImageCase &c : cases) {
        settings.Rnd.State = c.local;
        settings.RemoteGenState[1] = c.remote;
        settings.RemoteNoiseState = c.remoteNoise;
        settings.ConnectState = c.link;
        RefreshModeState(true, 0x0004);
        EXPECT_EQ(view.generatorImage, c.image) << c.name;
    }
    // The peer's generator block does not count as a generator.
    settings.Rnd.State = 0;
    settings.RemoteGenState[1] = 0;
    settings.RemoteNoiseState = 0;
    settings.RemoteGenState[4] = 2;
    RefreshModeState(true, 0x0004);
    EXPECT_EQ(view.generatorImage, 0);
}

// The meter's caption tells the settings in force and the kind last recognised, whatever commands are pending.
TEST_F(ModeSummaryTest, MeterCaptionFromTheSettingsInForce) {
    // The caption fields are split by backslashes: impedance with "(выс.)" from
    // MeterHighImpedance, kind name, range level, band, averaging time.
    RefreshModeState(false, 0);
    EXPECT_EQ(view.meterCaption, QStringLiteral("5.00 Ом (выс.)\\SIN\\-5.00 дБм0\\0.3-1024 кГц\\01:05"));
    settings.AveragingInterval = 0;
    // An interval of 0 shows as 00:00, and the meter bit 0x0400 does not change the caption.
    RefreshModeState(false, 0x0400);
    EXPECT_EQ(view.meterCaption, QStringLiteral("5.00 Ом (выс.)\\SIN\\-5.00 дБм0\\0.3-1024 кГц\\00:00"));
    settings.AveragingInterval = 65;

    RefreshModeState(false, 0x0001);
    EXPECT_EQ(view.meterCaption, QStringLiteral("5.00 Ом (выс.)\\SIN\\-5.00 дБм0\\0.3-1024 кГц\\01:05"));

    // Kind 5 shows as ШУМ, and MeterHighImpedance 0 drops the "(выс.)" mark.
    SignalKind = 5;
    settings.MeterHighImpedance = 0;
    RefreshModeState(false, 0);
    EXPECT_EQ(view.meterCaption, QStringLiteral("5.00 Ом\\ШУМ\\-5.00 дБм0\\0.3-1024 кГц\\01:05"));

    // Kinds 0 and 8 both show the no-data text; kinds 1 and 5 are checked above.
    const std::pair<std::int32_t, QString> kinds[] = {{0, QStringLiteral("Нет данных!")}, {2, QStringLiteral("SIN2")},
                                                      {3, QStringLiteral("МЧС")},         {4, QStringLiteral("ПСС")},
                                                      {6, QStringLiteral("Мирвак")},      {7, QStringLiteral("SYNC")},
                                                      {8, QStringLiteral("Нет данных!")}};
    for (const auto &[kind, name] : kinds) {
        SignalKind = kind;
        RefreshModeState(false, 0x0001);
        // Field 1 of the caption is the kind name.
        EXPECT_EQ(view.meterCaption.section('\\', 1, 1), name) << kind;
    }
}

// A change of the meter's settings shows in its summary by every road of SendCommand, also where no command can go
// out now: no link open to the instrument, Pause down, nothing pending.
TEST_F(ModeSummaryTest, EveryCommandShowsTheMeterSettingsInForce) {
    struct Road {
        const char *name;
        std::int16_t connectionKind;
        bool pause;
        std::int32_t pending;
    };
    const Road roads[] = {
        {"the instrument chosen and no link open", 1, false, 0x0101},
        {"the demonstration with Pause down", 0, true, 0x0101},
        {"the demonstration, nothing pending", 0, false, 0},
    };
    // The impedance grows by 50 on each road (100, 150, 200), so a caption left over from the road
    // before cannot pass the check.
    float impedance = 100;
    for (const Road &road : roads) {
        ConnectionKind = road.connectionKind;
        view.pause = road.pause;
        settings.Mode = road.pending;
        settings.MeterImpedance = impedance;
        // Each road gives a case where no command goes out: ConnectionKind 1 without an opened
        // link, Pause down, or an empty Mode.
        SendCommand();
        EXPECT_EQ(view.meterCaption.section('\\', 0, 0), FormatValue(impedance) + QStringLiteral(" Ом (выс.)"))
            << road.name;
        EXPECT_EQ(ValueOf(settings.Mode), road.pending) << road.name << ": the commands wait for the link";
        impedance += 50;
    }
    view.pause = false;
    ConnectionKind = 0;
}

// A damaged settings image may hold any input range index: the caption reads a range that exists.
TEST_F(ModeSummaryTest, MeterRangeIndexOutsideTheTable) {
    // Both out-of-table indexes read an entry that exists: 100 gives -25, the entry at index 3,
    // and -7 gives 35, the entry at index 0.
    settings.MaxLevelIndex = 100;
    RefreshModeState(false, 0x0001);
    EXPECT_EQ(view.meterCaption.section('\\', 2, 2), QStringLiteral("-25.00 дБм0"));
    settings.MaxLevelIndex = -7;
    RefreshModeState(false, 0x0001);
    EXPECT_EQ(view.meterCaption.section('\\', 2, 2), QStringLiteral("35.00 дБм0"));
}

TEST_F(ModeSummaryTest, SummariesLeaveThePendingBits) {
    // The pending bits include generator bits 0x0004 and 0x0008, so the one-argument call builds a
    // generator caption while Mode keeps every bit.
    settings.Mode = 0x0D0D;
    RefreshModeState(true);
    EXPECT_EQ(ValueOf(settings.Mode), 0x0D0D);
    EXPECT_FALSE(view.generatorCaption.isEmpty());
}

// Each state of 1 becomes 2, while the random generator at 2 drops to 0.
TEST_F(ModeSummaryTest, AdvanceGenStatesMovesSwitchedOnToRunning) {
    settings.Sin.State = 1;
    settings.Rnd.State = 2; // the sine took over from it
    settings.MasterF.State = 1;
    settings.MasterL.State = 2;
    settings.Mirvak.RunState = 1;
    settings.SyncGenState = 1;
    RecordingOn = true;
    RecordChangeMask = 0;
    AdvanceGenStates();
    EXPECT_EQ(ValueOf(settings.Sin.State), 2);
    EXPECT_EQ(ValueOf(settings.Rnd.State), 0);
    EXPECT_EQ(ValueOf(settings.MasterF.State), 2);
    EXPECT_EQ(ValueOf(settings.MasterL.State), 2);
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 2);
    EXPECT_EQ(ValueOf(settings.SyncGenState), 2);
    // With RecordingOn, the state changes set bit 0x01 of RecordChangeMask.
    EXPECT_EQ(RecordChangeMask, 0x01);

    RecordChangeMask = 0;
    // After the first call nothing is at state 1, so the second call changes no state and the mask
    // stays 0.
    AdvanceGenStates();
    EXPECT_EQ(RecordChangeMask, 0);
}

// Without a meter the summaries also advance the generators; with one, the next block does.
TEST_F(ModeSummaryTest, RefreshAdvancesOnlyWithoutMeter) {
    // Types 0, 1 and 6 move the noise state from 1 to 2 here, while types 2 and 7 leave it at 1.
    for (auto [type, advanced] :
         {std::pair{0, true}, std::pair{1, true}, std::pair{2, false}, std::pair{6, true}, std::pair{7, false}}) {
        settings.ConnectionType = std::int16_t(type);
        settings.Noise.State = 1;
        RefreshModeState(false, 0);
        EXPECT_EQ(ValueOf(settings.Noise.State), advanced ? 2 : 1) << type;
    }
}

} // namespace

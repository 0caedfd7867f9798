/*
 * Tests how a settings snapshot is applied to the live state and how generators restart
 * afterwards. The SnapshotApply fixture replaces the snapshot and generator-restart services with
 * lambdas. Each lambda appends a name to calls_, stores the outgoing remote message in message_,
 * or keeps the scenario record's MaxFrequency, so a test can check the order of effects as one
 * string. Snapshot() writes the live record through WriteSettingsSnapshot, and Apply() reads those
 * bytes back through ApplySettingsSnapshot in a given mode. Most tests therefore write one state,
 * change the live state, apply, and compare.
 */
#include "storage/SettingsSnapshotApply.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "support/PackedValue.h"

#include "OutOfRangeSettings.h"
#include "SnapshotTestState.h"
#include "engine/WeightingCurveWrite.h"
#include "platform/IniFile.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "state/RecordChangeMask.h"
#include "state/RemoteMessage.h"
#include "storage/DeviceSettingsKeys.h"
#include "storage/GeneratorRestart.h"
#include "storage/SettingsSnapshot.h"
#include "support/QuietSettings.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <limits>
#include <string>

namespace {

class SnapshotApply : public SnapshotTestState {
protected:
    void SetUp() override {
        SnapshotTestState::SetUp();
        // Saves the global service tables and the UseRecordedSettings flag, so TearDown can
        // restore them for the suites that run afterwards.
        savedServices_ = SnapshotServices();
        savedRestart_ = GeneratorRestartServices();
        savedUseRecorded_ = ProgramSettings.UseRecordedSettings;
        // Cleared first, so any hook the fixture does not set stays empty instead of keeping one
        // from an earlier test.
        SnapshotServices() = {};
        SnapshotServices().MaskDir = [] { return SnapshotMaskFolder; };
        SnapshotServices().ResetGraphsAndMasks = [this] { calls_ += "masks;"; };
        // Each row value is truncated to int, so row norms of 4, 10 and 17 give "scenario 4 10
        // 17;".
        SnapshotServices().SetScenarioRowFromConfig = [this](const TDeviceSettings &s, float noise4, float mtts10,
                                                             float sin17) {
            scenarioMaxFrequency_ = s.MaxFrequency;
            calls_ += "scenario " + std::to_string(int(noise4)) + " " + std::to_string(int(mtts10)) + " " +
                      std::to_string(int(sin17)) + ";";
        };
        GeneratorRestartServices() = {};
        auto &r = GeneratorRestartServices();
        // note(name) builds a hook that appends the name and a semicolon, so a restart reads as
        // "masks;sin2;".
        const auto note = [this](const char *what) { return [this, what] { calls_ += std::string(what) + ";"; }; };
        r.StartMasterFreq = note("masterF");
        r.StartMasterLev = note("masterL");
        r.StartMirvak = note("mirvak");
        r.StartSync = note("sync");
        r.StartSin = note("sin");
        r.StartSin2 = note("sin2");
        r.StartRnd = note("rnd");
        r.StartMtts = note("mtts");
        r.StartNoise = note("noise");
        r.BlockGenerator = note("block");
        r.MarkLocalGenButton = [this](int kind) { calls_ += "local " + std::to_string(kind) + ";"; };
        r.MarkRemoteGenButton = [this](int kind) { calls_ += "remote " + std::to_string(kind) + ";"; };
        r.SendRemoteMessage = [this](const std::vector<uint8_t> &codes) { message_ = codes; };
        // No link object: SendCommand issues nothing, and the pending mask stays readable.
        ConnectionKind = 1;
        WritableDeviceSettings() = QuietSettings();
    }
    void TearDown() override {
        WritableProgramSettings().UseRecordedSettings = savedUseRecorded_;
        GeneratorRestartServices() = savedRestart_;
        SnapshotServices() = savedServices_;
        SnapshotTestState::TearDown();
    }

    // A snapshot of the current live state.
    QByteArray Snapshot() {
        QByteArray out;
        QBuffer stream(&out);
        stream.open(QIODevice::WriteOnly);
        // The writer returns 0 when it refuses, so this catches a refused write; the buffer is
        // still returned.
        EXPECT_GT(WriteSettingsSnapshot(stream, *DeviceSettings), 0);
        return out;
    }

    // The bytes are taken by value so the QBuffer wraps a local copy. The version text is the
    // current one, so the image is read without migration.
    bool Apply(QByteArray bytes, SnapshotMode mode) {
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        return ApplySettingsSnapshot(stream, mode, "V6.11");
    }

    std::string calls_;
    std::vector<uint8_t> message_;
    float scenarioMaxFrequency_ = 0;

private:
    TSnapshotServices savedServices_;
    TGeneratorRestartServices savedRestart_;
    int16_t savedUseRecorded_ = 0;
};

TEST_F(SnapshotApply, AConfigurationComesBackWithTheRunningProgramsIndexes) {
    TDeviceSettings &s = WritableDeviceSettings();
    s.Sin2.State = 2;
    s.BandF0 = 0.3f;
    s.BandF1 = 3.4f;
    s.PeerConnectState = 1;
    // The index is -1 while the curve is set and only then pointed at the one-entry list.
    s.WeightingIndex = -1;
    const float x[] = {0.3f, 3.4f}, y[] = {1, 2};
    SetWeightingCurve(2, x, y);
    WritableFileNameList() = {QStringLiteral("/old/w.9wf")};
    s.WeightingIndex = 0;
    WritableMaskNameList() = {QStringLiteral("a.9pf;")};
    ParamDescriptor &textRow = ParamTableNoise[8];
    // TextNorms marks the row as judged by mask files, so its name index and norm travel in the
    // snapshot.
    textRow.TextNorms = 1;
    WritableRowSettings(textRow).LowerMaskName = 0;
    WritableRowSettings(textRow).UpperMaskName = -1;
    WritableRowSettings(textRow).LowerNorm = -42;
    WritableRowSettings(ParamTableSin[5]).TimeDiagram = 1;
    WritableRowSettings(ParamTableSync[3]).TimeDiagram = 1;
    auto mask = std::make_unique<TMASK>();
    mask->Points = {{1, 2}};
    mask->Names = {QStringLiteral("m.9nf")};
    // The mask in force at slot 7, side 1, is written out. It returns as a pending mask, not as
    // one in force.
    MaskArray[7][1] = std::move(mask);
    // Copy of the written record, kept for comparing values after the live record is replaced.
    const TDeviceSettings written = s;
    const QByteArray snapshot = Snapshot();

    // A different live state: other settings, other indexes, other view switches.
    s = QuietSettings();
    s.WeightingIndex = 2;
    WritableFileNameList() = {QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")};
    WritableMaskNameList() = {QStringLiteral("z"), QStringLiteral("y")};
    WritableRowSettings(textRow).LowerMaskName = 1;
    WritableRowSettings(textRow).UpperMaskName = -1;
    WritableRowSettings(textRow).LowerNorm = 0;
    WritableRowSettings(ParamTableSin[5]).TimeDiagram = 0;
    WritableRowSettings(ParamTableSync[3]).TimeDiagram = 0;
    SetWeightingCurve(0, nullptr, nullptr);
    // The live mask is removed, so any pending mask after the apply can only come from the
    // snapshot.
    MaskArray[7][1].reset();

    ASSERT_TRUE(Apply(snapshot, SnapshotMode::Configuration));
    EXPECT_EQ(ValueOf(s.Sin2.F1), ValueOf(written.Sin2.F1));
    EXPECT_EQ(ValueOf(s.BandF1), 3.4f);
    // Written as 1, the peer state comes back as 0.
    EXPECT_EQ(ValueOf(s.PeerConnectState), 0);
    EXPECT_EQ(ValueOf(s.WeightingIndex), 2);
    // The index stays the live 2. Entry 2 of {"p","q","r"} becomes the mask folder plus the file
    // name "w.9wf", and the written "/old/" directory is dropped.
    EXPECT_EQ(FileNameList.at(2), SnapshotMaskFolder + QStringLiteral("w.9wf"));
    EXPECT_EQ(WeightingCurve.Count, 2);
    // Index 1 from the live list is kept, while the norm -42 comes from the file.
    EXPECT_EQ(textRow.Settings->LowerMaskName, 1);
    EXPECT_EQ(textRow.Settings->LowerNorm, -42);
    EXPECT_EQ(MaskNameList.at(1), SnapshotMaskFolder + QStringLiteral("a.9pf;"));
    // Only the entry under the row's index is rewritten; entry 0 keeps its live text.
    EXPECT_EQ(MaskNameList.at(0), QStringLiteral("z"));
    EXPECT_EQ(ParamTableSin[5].Settings->TimeDiagram, 1);  // taken from the file
    EXPECT_EQ(ParamTableSync[3].Settings->TimeDiagram, 0); // the selective and SYNC tables keep theirs
    ASSERT_TRUE(PendingMaskArray[7][1]);
    EXPECT_EQ(PendingMaskArray[7][1]->Paths.at(0), SnapshotMaskFolder + QStringLiteral("m.9nf"));
    // The stored generator restarted and everything issued at once.
    EXPECT_EQ(calls_, "masks;sin2;");
    EXPECT_EQ(s.Mode & 0x901, 0x901);
}

// The indexes are int16: a list that holds all they reach takes no more, and the weighting stays unnamed
// rather than getting an index outside the list.
TEST_F(SnapshotApply, AWeightingNameFindsNoRoomInAFullListAndStaysUnnamed) {
    WritableFileNameList().clear();
    for (int i = 0; i < FileNameListCapacity; ++i)
        WritableFileNameList().append(QString());
    WritableDeviceSettings().WeightingIndex = -1;
    const float x[] = {0.3f, 3.4f}, y[] = {1, 2};
    // A full list takes no new name, but the two-point curve is still installed.
    ApplyWeightingTable(2, x, y, QStringLiteral("/m/w.9wf"));
    EXPECT_EQ(FileNameList.size(), FileNameListCapacity);
    EXPECT_EQ(ValueOf(DeviceSettings->WeightingIndex), -1);
    EXPECT_EQ(WeightingCurve.Count, 2);
}

// With no points and an empty name, the entry under the current index is emptied in place. The
// index 0 stays and the curve is cleared.
TEST_F(SnapshotApply, AWeightingSnapshotWithoutPointsEmptiesTheName) {
    WritableFileNameList() = {QStringLiteral("/m/w.9wf")};
    WritableDeviceSettings().WeightingIndex = 0;
    ApplyWeightingTable(0, nullptr, nullptr, QString());
    EXPECT_EQ(FileNameList.at(0), QString());
    EXPECT_EQ(ValueOf(DeviceSettings->WeightingIndex), 0);
    EXPECT_EQ(WeightingCurve.Count, 0);
}

TEST_F(SnapshotApply, PlaybackKeepsTheLiveMeterViewUnlessRecordedSettingsAreUsed) {
    // Each pass rebuilds the live state from scratch. The tail empties the pending mask and
    // calls_, so the second pass starts clean.
    for (const int16_t useRecorded : {0, 1}) {
        WritableDeviceSettings() = QuietSettings();
        WritableDeviceSettings().CableVelocity = 150;
        WritableDeviceSettings().BandF0 = 1;
        WritableRowSettings(ParamTableSin[3]).LowerNorm = -7;
        MaskArray[9][0] = std::make_unique<TMASK>();
        MaskArray[9][0]->Points = {{1, 2}};
        const QByteArray snapshot = Snapshot();
        MaskArray[9][0].reset();
        WritableDeviceSettings().CableVelocity = 200;
        WritableDeviceSettings().BandF0 = 2;
        WritableRowSettings(ParamTableSin[3]).LowerNorm = 0;
        WritableProgramSettings().UseRecordedSettings = useRecorded;
        ASSERT_TRUE(Apply(snapshot, SnapshotMode::Playback));
        EXPECT_EQ(ValueOf(DeviceSettings->CableVelocity), useRecorded ? 150 : 200);
        EXPECT_EQ(ValueOf(DeviceSettings->BandF0), 1); // the recorded band edges always
        EXPECT_EQ(ParamTableSin[3].Settings->LowerNorm, useRecorded ? -7 : 0);
        // The recorded mask is swapped in with the recorded settings; without them it does not wait for the
        // next swap either.
        EXPECT_EQ(calls_, useRecorded ? "masks;" : "");
        EXPECT_EQ(bool(PendingMaskArray[9][0]), bool(useRecorded));
        PendingMaskArray[9][0].reset();
        calls_.clear();
    }
}

// In ScenarioRow mode the record only reaches the hook. The hook sees MaxFrequency 512, while the
// live record keeps the quiet 1024. The row norm stays 0, and no mask is placed in force or made
// pending.
TEST_F(SnapshotApply, AScenarioRowOnlyHandsTheRecordOn) {
    WritableRowSettings(ParamTableNoise[4]).LowerNorm = 4;
    WritableRowSettings(ParamTableMtts[10]).LowerNorm = 10;
    WritableRowSettings(ParamTableSin[17]).LowerNorm = 17;
    WritableDeviceSettings().MaxFrequency = 512;
    auto mask = std::make_unique<TMASK>();
    mask->Points = {{1, 2}};
    MaskArray[9][0] = std::move(mask);
    const QByteArray snapshot = Snapshot();
    MaskArray[9][0].reset();
    WritableDeviceSettings() = QuietSettings();
    WritableRowSettings(ParamTableSin[17]).LowerNorm = 0;
    ASSERT_TRUE(Apply(snapshot, SnapshotMode::ScenarioRow));
    EXPECT_EQ(calls_, "scenario 4 10 17;");
    EXPECT_EQ(scenarioMaxFrequency_, 512);
    EXPECT_EQ(ValueOf(DeviceSettings->MaxFrequency), 1024);
    EXPECT_EQ(ParamTableSin[17].Settings->LowerNorm, 0);
    EXPECT_FALSE(MaskArray[9][0]);
    EXPECT_FALSE(PendingMaskArray[9][0]) << "the file's mask waits for the next swap";
}

TEST_F(SnapshotApply, ADamagedRecordIsBroughtIntoRange) {
    TDeviceSettings s = QuietSettings();
    s.ConnectionType = 40;
    s.AdcSizeIndex = 9;
    s.MaxFrequency = -1;
    s.MaxLevelIndex = 9;
    s.AveragingInterval = -943670855;
    // A negative averaging interval is raised to 0.
    BringSettingsIntoRange(s);
    EXPECT_EQ(ValueOf(s.AveragingInterval), 0);
    s.AveragingInterval = 47545;
    s.CableVelocity = std::numeric_limits<float>::quiet_NaN();
    s.EventMergeInterval = -std::numeric_limits<float>::infinity();
    s.SyncDelay[2] = std::numeric_limits<float>::infinity();
    BringSettingsIntoRange(s);
    // An interval of 47545 is lowered to 3599. Non-finite floats fall back to the default record's
    // values.
    EXPECT_EQ(ValueOf(s.AveragingInterval), 3599);
    EXPECT_FLOAT_EQ(ValueOf(s.CableVelocity), ValueOf(DefaultDeviceSettings().CableVelocity));
    EXPECT_FLOAT_EQ(ValueOf(s.EventMergeInterval), ValueOf(DefaultDeviceSettings().EventMergeInterval));
    EXPECT_FLOAT_EQ(ValueOf(s.SyncDelay[2]), ValueOf(DefaultDeviceSettings().SyncDelay[2]));
    EXPECT_EQ(ValueOf(s.ConnectionType), 12);
    // The corrected AdcSizeIndex picks AdcSize from SpectrumSizes, so the two fields agree after
    // the call.
    EXPECT_EQ(ValueOf(s.AdcSize), SpectrumSizes[std::size_t(s.AdcSizeIndex)]);
    EXPECT_GT(ValueOf(s.MaxFrequency), 0);
    EXPECT_EQ(ValueOf(s.MaxLevelIndex), 3);
    const TDeviceSettings valid = DefaultDeviceSettings();
    TDeviceSettings same = valid;
    BringSettingsIntoRange(same);
    // A valid default record passes through unchanged, byte for byte.
    EXPECT_EQ(std::memcmp(&same, &valid, sizeof valid), 0);
}

// A damaged image's value comes into force as its settings page would put it, and the configuration a save
// writes holds that value, not the damage.
TEST_F(SnapshotApply, AValueOutOfItsPagesRangeComesIntoForceWithinIt) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const OutOfRangeCase &c : OutOfRangeCases) {
        SCOPED_TRACE(CaseName(c));
        const DeviceSettingsKey &key = KeyOf(c);
        WritableDeviceSettings() = QuietSettings();
        // The cases' expected values assume this MaxFrequency in the quiet record, so the test
        // stops if it differs.
        ASSERT_EQ(ValueOf(DeviceSettings->MaxFrequency), OutOfRangeMaxFrequency);
        SetKeyedValue(WritableDeviceSettings(), key, c.Stored);
        const QByteArray image = Snapshot();
        WritableDeviceSettings() = QuietSettings();
        ASSERT_TRUE(Apply(image, SnapshotMode::Configuration));
        ExpectInForce(KeyedValue(*DeviceSettings, key), c.InForce);
        TMemIniFile saved(dir.path() + QStringLiteral("/saved.cfg"));
        WriteDeviceSettingsKeys(saved, *DeviceSettings, {});
        // With a NaN default, a key missing from the save cannot read back as a plausible value.
        ExpectInForce(saved.ReadFloat(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), std::nan("")), c.InForce);
    }
}

// The first stored run or generator is started locally; the order is the restart's.
struct LocalRestart {
    // Space-separated names of the generators marked as running in the record.
    const char *Stored;
    // The one restart hook expected to be called.
    const char *Started;
};

class LocalRestarts : public SnapshotApply, public ::testing::WithParamInterface<LocalRestart> {};

TEST_P(LocalRestarts, StartTheFirstStoredRun) {
    TDeviceSettings &s = WritableDeviceSettings();
    const std::string stored = GetParam().Stored;
    // Each state is true when its name appears in Stored, so "mtts noise" marks two generators.
    s.MasterL.State = stored.find("masterL") != std::string::npos;
    s.Mirvak.RunState = stored.find("mirvak") != std::string::npos;
    s.Mtts.State = stored.find("mtts") != std::string::npos;
    s.Rnd.State = stored.find("rnd") != std::string::npos;
    s.Noise.State = stored.find("noise") != std::string::npos;
    // Without a link (ConnectState 0), this remote generator state is reset to 0.
    s.RemoteGenState[0] = 2;
    s.ConnectState = 0;
    RestartGeneratorsAfterLoad();
    EXPECT_EQ(calls_, std::string(GetParam().Started) + ";");
    EXPECT_EQ(ValueOf(s.RemoteGenState[0]), 0);
    EXPECT_EQ(s.Mode & 0x901, 0x901);
}

// The cases fix the priority: masterL over mirvak over rnd over mtts over noise. When nothing is
// stored, the generator is blocked.
INSTANTIATE_TEST_SUITE_P(Order, LocalRestarts,
                         ::testing::Values(LocalRestart{"", "block"}, LocalRestart{"noise", "noise"},
                                           LocalRestart{"mtts noise", "mtts"}, LocalRestart{"mtts rnd", "rnd"},
                                           LocalRestart{"rnd mirvak", "mirvak"},
                                           LocalRestart{"mirvak masterL", "masterL"}));

TEST_F(SnapshotApply, UnderALinkBothEndsRestartByOneMessage) {
    TDeviceSettings &s = WritableDeviceSettings();
    s.ConnectState = 2;
    // Both local generators run, and the peer runs MTTS and noise, so the restart has to cover
    // both ends.
    s.Rnd.State = 2;
    s.Mtts.State = 2;
    s.RemoteGenState[2] = 3; // the peer's MTTS
    s.RemoteNoiseState = 2;
    RecordingOn = true;
    RecordChangeMask = 0;
    RestartGeneratorsAfterLoad();
    // Switched off again right after the call, so later tests do not inherit a running recording.
    RecordingOn = false;
    EXPECT_EQ(RecordChangeMask, 0x01); // a running recording writes the new settings
    EXPECT_EQ(message_, (std::vector<uint8_t>{255, 15, 23, 26, 27, 21, 12, 20, 3}));
    // The peer's MTTS state goes from 3 to 1, and the link state from 2 to 1. Only one local and
    // one remote button are marked.
    EXPECT_EQ(ValueOf(s.RemoteGenState[2]), 1);
    EXPECT_EQ(ValueOf(s.ConnectState), 1);
    EXPECT_EQ(calls_, "local 4;remote 3;");
    EXPECT_EQ(s.Mode & 0x100, 0); // the local commands follow the peer's receipt
}

// A message the instrument was not handed yet (the pairing list of a load before the Старт) asks for what the next
// load replaces: the load drops it, and puts its own list, if any, in its place; a message on its way stays.
TEST_F(SnapshotApply, ALoadDropsTheMessageItsInstrumentWasNotHandedYet) {
    // One snapshot of the quiet state serves both passes.
    const QByteArray file = Snapshot(); // the peer's block, no link
    for (const bool handed : {false, true}) {
        SCOPED_TRACE(handed ? "on its way" : "not handed yet");
        RemoteMessage.Size = 2;
        RemoteMessage.Message = new uint8_t[2]{255, 0};
        // The two Mode values give the two cases named in the trace.
        WritableDeviceSettings().Mode = handed ? 0x100 : 0x301;
        ASSERT_TRUE(Apply(file, SnapshotMode::Configuration));
        EXPECT_EQ(RemoteMessage.Size, handed ? 2 : 0);
        // Emptied after each pass, so the next pass starts from its own message.
        ClearRemoteMessage(RemoteMessage);
    }
}

} // namespace

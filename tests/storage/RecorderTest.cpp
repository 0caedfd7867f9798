#include "RecordingFixture.h"
#include "support/PackedValue.h"
#include "support/TextClasses.h"

#include "engine/AnalysisCarry.h"
#include "engine/ResultSlots.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/DispatchTargets.h"
#include "engine/evaluation/ResultDispatcher.h"
#include "engine/masks/MaskArrayWrite.h"
#include "link/connection/ConnectionServices.h"
#include "platform/NoValue.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/SettingsSnapshot.h"
#include "storage/recording/AnalysisCarryRecord.h"
#include "storage/recording/AstRecord.h"
#include "storage/recording/CutRecording.h"
#include "storage/recording/ImpedanceStateRecord.h"
#include "storage/recording/RecordingWindows.h"

#include <QBuffer>
#include <QFile>
#include <QScopeGuard>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

template <typename T> void Put(QByteArray &out, T value) {
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T> T At(const QByteArray &bytes, qsizetype offset) {
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

// The result rows a test gives values to: the slots point at these floats while it runs.
class RecorderTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            saved[i] = ParamResultSlots[slotsUsed[i]];
            ParamResultSlots[slotsUsed[i]] = &rows[i];
            rows[i] = 100.0f + float(i);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < rows.size(); ++i)
            ParamResultSlots[slotsUsed[i]] = saved[i];
        RecordingTest::TearDown();
    }

    int32_t SnapshotSize() const {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        return WriteSettingsSnapshot(buffer, *DeviceSettings);
    }

    // What a first step's settings record ends in: the analysis's state at its block's start, and where it differs,
    // the one in force at the step (nothing changed since it in these cases).
    static QByteArray CarriedByAFirstStep() {
        const QByteArray atBlockStart = EncodeAnalysisCarry(AnalysisCarryAtBlockStart());
        const QByteArray inForce = EncodeAnalysisCarry(AnalysisCarryInForce());
        return inForce == atBlockStart ? atBlockStart : atBlockStart + inForce;
    }

    static constexpr std::array<int32_t, 9> slotsUsed = {12, 13, 14, 15, 16, 17, 18, SlotSyncDuration, SlotSyncEvents};
    std::array<float, 9> rows{};
    std::array<float *, 9> saved{};
};

// The first step of a recording writes the ".set" header and every stream but ".snc", whatever changed,
// and one index record pointing at them; every record has the layout that playback reads.
TEST_F(RecorderTest, TheFirstStepWritesEveryStreamButSyncInItsLayout) {
    for (int i = 0; i < EepromImageLength; ++i)
        EepromImage[i] = uint8_t(i * 13);
    InstrumentIdent.SerialNumber = 4321;
    MeterFrameStore = {1, 11, -22, 33, 44};
    SstResultItem = {1.5, -2.5, 0x12345678u, 1};
    RecordingServices().LevelMasterStepLevel = [] { return -12.5f; };
    RecordingServices().LastRemoteResultsBlock = [] { return QByteArray(41, '\x07'); };
    RecordingOn = true;
    RecordChangeMask = 0x01 | 0x10;
    BlockStep(45000.25, 3);

    const QByteArray set = File(".set");
    const QByteArray version = RecordingVersionField();
    EXPECT_EQ(set.left(20), QByteArray("V6.11").append(15, '\0'));
    EXPECT_EQ(version, set.left(20));
    EXPECT_EQ(set.mid(20, 2048), QByteArray(reinterpret_cast<const char *>(EepromImage), 2048));
    const int32_t snapshot = SnapshotSize();
    // The first step's record ends in what the analysis of its block began with.
    const QByteArray carry = CarriedByAFirstStep();
    ASSERT_EQ(set.size(), 2068 + snapshot + 76 + 1 + 4 + carry.size()) << "no MTTS adjustment outside types 3 and 8";
    EXPECT_EQ(set.right(carry.size()), carry);
    const qsizetype tail = 2068 + snapshot;
    EXPECT_EQ(At<int16_t>(set, tail + 40), 4321) << "the identification follows the snapshot";
    EXPECT_EQ(uint8_t(set[tail + 76]), 0x10) << "the settings-changed byte";
    EXPECT_EQ(At<float>(set, tail + 77), -12.5f);

    QByteArray adc(reinterpret_cast<const char *>(EngineBuffers.AdcSampleBuffer), 2048 * 2);
    EXPECT_EQ(File(".adc"), adc);
    QByteArray rnd;
    Put<int16_t>(rnd, 1);
    Put<int32_t>(rnd, 11);
    Put<int32_t>(rnd, -22);
    Put<int32_t>(rnd, 33);
    Put<int16_t>(rnd, 44);
    for (int i = 0; i < 7; ++i)
        Put<float>(rnd, 100.0f + float(i));
    EXPECT_EQ(File(".rnd"), rnd) << "a SIN frame with its seven event values: 44 bytes";
    QByteArray sst;
    Put<double>(sst, 1.5);
    Put<double>(sst, -2.5);
    Put<uint32_t>(sst, 0x12345678u);
    Put<int32_t>(sst, 1);
    EXPECT_EQ(File(".sst"), sst);
    QByteArray rem;
    Put<int32_t>(rem, 41);
    rem.append(41, '\x07');
    EXPECT_EQ(File(".rem"), rem);
    EXPECT_EQ(File(".ast"), QByteArray(40, '\0')) << "an empty selective state: six values, N = 0, four flags";
    EXPECT_TRUE(File(".snc").isEmpty());

    const std::vector<IndexRecord> index = IndexRecords();
    ASSERT_EQ(File(".idx").size(), 36);
    EXPECT_EQ(ValueOf(index[0].Time), 45000.25);
    const int32_t expected[] = {0, 0, 2068, 0, 0, 0, 0};
    for (int i = 0; i < RecordStreamCount; ++i)
        EXPECT_EQ(ValueOf(index[0].Offsets[i]), expected[i]) << "stream " << i;
    EXPECT_EQ(RecordChangeMask, 0);
}

// Streams not written in a step keep pointing at their last record; a step with nothing raised writes
// nothing; a SYNC result is written when raised.
TEST_F(RecorderTest, AnIndexRecordRepeatsTheOffsetsOfUnchangedStreams) {
    RecordingOn = true;
    BlockStep(1.0, 1);
    const int32_t setSize = int32_t(File(".set").size()) - 2068;
    BlockStep(2.0, 2);
    RecordTick();
    NowStamp = 3.0;
    RecordChangeMask |= 0x80 | 0x01;
    RecordTick();
    const std::vector<IndexRecord> index = IndexRecords();
    ASSERT_EQ(index.size(), 3u) << "the step with nothing raised wrote no index record";
    EXPECT_EQ(ValueOf(index[1].Time), 2.0);
    EXPECT_EQ(ValueOf(index[1].Offsets[StreamAdc]), 4096);
    EXPECT_EQ(ValueOf(index[1].Offsets[StreamSet]), 2068);
    EXPECT_EQ(ValueOf(index[2].Offsets[StreamAdc]), 4096);
    EXPECT_EQ(ValueOf(index[2].Offsets[StreamSet]), 2068 + setSize);
    EXPECT_EQ(ValueOf(index[2].Offsets[StreamSnc]), 0);
    for (int stream : {StreamRnd, StreamRem, StreamSst, StreamAst})
        EXPECT_EQ(ValueOf(index[2].Offsets[stream]), 0);
    QByteArray snc;
    Put<float>(snc, rows[7]);
    Put<float>(snc, rows[8]);
    EXPECT_EQ(File(".snc"), snc);
}

// After a change of block size a step that writes no samples still points at the last block written,
// not at a position computed from the new size.
TEST_F(RecorderTest, TheSampleOffsetFollowsTheFileAcrossABlockSizeChange) {
    RecordingOn = true;
    BlockStep(1.0, 1);
    WritableDeviceSettings().AdcSize = 4096;
    BlockStep(2.0, 2);
    RecordChangeMask |= 0x01;
    RecordTick();
    const std::vector<IndexRecord> index = IndexRecords();
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(ValueOf(index[1].Offsets[StreamAdc]), 4096);
    EXPECT_EQ(ValueOf(index[2].Offsets[StreamAdc]), 4096);
    EXPECT_EQ(File(".adc").size(), 4096 + 8192);
}

// The impedance meter's state at the newest block's start rides on settings records of connection types 3 and 8
// while the MTTS runs.
TEST_F(RecorderTest, SettingsRecordsOfImpedanceTypesCarryTheImpedanceMetersState) {
    WritableDeviceSettings().ConnectionType = 3;
    WritableDeviceSettings().Mtts.State = 2;
    RecordingOn = true;
    BlockStep(1.0, 1);
    const QByteArray set = File(".set");
    const qsizetype tailEnd = 2068 + SnapshotSize() + 81;
    EXPECT_EQ(set.mid(tailEnd, MttsAdjustStateSize), EncodeImpedanceState(ImpedanceStateAtBlockStart()));
    EXPECT_EQ(set.size(), tailEnd + MttsAdjustStateSize + CarriedByAFirstStep().size());
}

// Change bits raised while recording is off are not kept for a later recording, and nothing is created.
TEST_F(RecorderTest, NothingIsWrittenWhileRecordingIsOff) {
    BlockStep(1.0, 1);
    EXPECT_FALSE(RecordFilesOpen());
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("Data/R9_WriteData1.idx"))));
    EXPECT_EQ(RecordChangeMask, 0);
    {
        const TStoppingScope stopping;
        RecordingOn = true;
        BlockStep(2.0, 1);
        EXPECT_FALSE(RecordFilesOpen()) << "a measurement being ended records nothing";
    }
    BlockStep(3.0, 1);
    EXPECT_TRUE(RecordFilesOpen()) << "the stop's end takes recording back";
}

// A file that cannot be created ends the recording with the message instead of writing into nothing.
TEST_F(RecorderTest, AFileThatCannotBeCreatedStopsTheRecording) {
    ASSERT_TRUE(QDir(dir.path(QStringLiteral("Data"))).mkpath(QStringLiteral("R9_WriteData1.rem")));
    RecordingOn = true;
    BlockStep(1.0, 1);
    EXPECT_FALSE(RecordFilesOpen());
    EXPECT_FALSE(RecordingOn);
    EXPECT_EQ(toggles, 1) << "the switch was turned off, so its button follows";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не могу открыть файл"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("R9_WriteData1.rem")));
}

// A step that would take a file past what 32-bit offsets address stops the recording; the index keeps
// the complete steps before it.
TEST_F(RecorderTest, TheRecordingStopsBeforeAFilePassesTwoGigabytes) {
    RecordingOn = true;
    BlockStep(1.0, 1);
    {
        QFile adc(dir.path(QStringLiteral("Data/R9_WriteData1.adc")));
        ASSERT_TRUE(adc.open(QIODevice::ReadWrite));
        ASSERT_TRUE(adc.resize(MaxStreamFileSize - 100)); // sparse: takes no disk
    }
    BlockStep(2.0, 2);
    EXPECT_FALSE(RecordingOn);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("2 ГБ")));
    EXPECT_EQ(IndexRecords().size(), 1u);
    EXPECT_EQ(QFileInfo(dir.path(QStringLiteral("Data/R9_WriteData1.adc"))).size(), MaxStreamFileSize - 100);
    RecordingOn = true;
    BlockStep(3.0, 3);
    EXPECT_FALSE(RecordingOn) << "a failed recording takes nothing more";
    EXPECT_EQ(IndexRecords().size(), 1u);
}

// Switching recording off and on continues the same files; the first step after it writes a settings
// record and the raised streams only.
TEST_F(RecorderTest, SwitchingOnAgainContinuesTheSameRecording) {
    RecordingOn = true;
    BlockStep(1.0, 1);
    RecordingServices().ToggleRecording();
    BlockStep(2.0, 2);
    RecordingServices().ToggleRecording();
    BlockStep(3.0, 3);
    const std::vector<IndexRecord> index = IndexRecords();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(ValueOf(index[1].Time), 3.0);
    EXPECT_EQ(ValueOf(index[1].Offsets[StreamAdc]), 4096);
    EXPECT_GT(ValueOf(index[1].Offsets[StreamSet]), 2068);
    EXPECT_EQ(ValueOf(index[1].Offsets[StreamRnd]), 0);
}

struct WindowCase {
    const char *name;
    double time;
    std::optional<bool> want;
};

// One enabled window from 10.0 to 10.5 and a disabled one over everything: on between start and end,
// both included.
TEST(RecordingWindows, RecordingIsOnBetweenStartAndEndInclusive) {
    TProgramSettings settings{};
    settings.RecordingWindows[3].Enabled = 1;
    settings.RecordingWindows[3].Start = 10.0;
    settings.RecordingWindows[3].End = 10.5;
    settings.RecordingWindows[5].Enabled = 0;
    settings.RecordingWindows[5].Start = 0;
    settings.RecordingWindows[5].End = 100;
    const WindowCase cases[] = {
        {"before", 9.999, false},   {"at the start", 10.0, true}, {"inside", 10.2, true},
        {"at the end", 10.5, true}, {"after", 10.5001, false},
    };
    for (const WindowCase &c : cases)
        EXPECT_EQ(RecordingWindowsWant(settings, c.time), c.want) << c.name;
    settings.RecordingWindows[3].Enabled = 0;
    EXPECT_EQ(RecordingWindowsWant(settings, 10.2), std::nullopt) << "no enabled window: the switch decides";
}

// Inside a window every step switches recording on through the switch and so writes a settings record;
// outside it recording goes off and the user's switch is overruled.
TEST_F(RecorderTest, EveryStepInsideAWindowWritesASettingsRecord) {
    WritableProgramSettings().RecordingWindows[0].Enabled = 1;
    WritableProgramSettings().RecordingWindows[0].Start = 2.0;
    WritableProgramSettings().RecordingWindows[0].End = 3.0;
    RecordingOn = true;
    BlockStep(1.0, 1);
    EXPECT_FALSE(RecordingOn);
    EXPECT_FALSE(RecordFilesOpen());
    BlockStep(2.0, 2);
    BlockStep(2.5, 3);
    BlockStep(3.0, 4);
    BlockStep(3.5, 5);
    EXPECT_FALSE(RecordingOn);
    const std::vector<IndexRecord> index = IndexRecords();
    ASSERT_EQ(index.size(), 3u);
    EXPECT_LT(ValueOf(index[0].Offsets[StreamSet]), ValueOf(index[1].Offsets[StreamSet]));
    EXPECT_LT(ValueOf(index[1].Offsets[StreamSet]), ValueOf(index[2].Offsets[StreamSet]));
    EXPECT_EQ(ValueOf(index[2].Time), 3.0);
}

// The selective work state in the layout of each program version: fewer arrays and flags before V6.05
// and V6.03, bin arrays at the bin count from V6.10 on and at the point count before.
TEST(AstRecord, TheLayoutFollowsTheRecordingsVersion) {
    TAstRecord record;
    for (int i = 0; i < 6; ++i)
        record.CalibrationValid[i] = i + 1;
    record.WorkValues[1] = 77;
    record.PointArrayA = {1, 2};
    record.PointArrayB = {3, 4};
    record.BinArray1 = {5, 6, 7};
    record.BinArray2 = {8, 9, 10};
    record.BinArray3 = {11, 12, 13};
    record.PointArrays.assign(12, {0.5f, 0.25f});
    const QByteArray bytes = EncodeAstRecord(record);
    ASSERT_EQ(bytes.size(), 24 + 16 + 12 + 12 + 24 + 12 * 8 + 16);
    TAstRecord read;
    ASSERT_TRUE(DecodeAstRecord(bytes.constData(), bytes.size(), "V6.11", 3, read));
    EXPECT_EQ(read.BinArray3, record.BinArray3);
    EXPECT_EQ(read.PointArrays, record.PointArrays);
    EXPECT_EQ(read.CalibrationValid[5], 6);
    EXPECT_EQ(read.WorkValues[1], 77);

    // An older recording: V6.03 has three point arrays and flags 3 and 4; its bin arrays have N entries.
    QByteArray old;
    for (int32_t v : {1, 2, 0, 0, 0, 2})
        Put(old, v);
    for (int i = 0; i < 4 * 2; ++i) // A, B and two bin arrays of N floats
        Put(old, float(i));
    for (int i = 0; i < 2; ++i)
        Put(old, double(i));
    for (int i = 0; i < 3 * 2; ++i)
        Put(old, float(i));
    Put<int32_t>(old, 3);
    Put<int32_t>(old, 4);
    ASSERT_TRUE(DecodeAstRecord(old.constData(), old.size(), "V6.03", 99, read));
    EXPECT_EQ(read.PointArrays.size(), 3u);
    EXPECT_EQ(read.BinArray3.size(), 2u);
    EXPECT_EQ(read.CalibrationValid[3], 4);
    EXPECT_FALSE(DecodeAstRecord(old.constData(), old.size(), "V6.05", 99, read)) << "V6.05 needs more bytes";
    EXPECT_TRUE(DecodeAstRecord(old.constData(), old.size() - 8, "V6.02", 99, read)) << "V6.02: no flags 3..6";
    EXPECT_EQ(read.PointArrays.size(), 0u);
    // A count larger than the bytes left is refused, not read.
    QByteArray huge = old.left(20);
    Put<int32_t>(huge, 0x7fffffff);
    EXPECT_FALSE(DecodeAstRecord(huge.constData(), huge.size(), "V6.11", 3, read));
}

} // namespace

namespace {

// Once the recorder is registered, a settling block that the evaluation dispatches during a recording
// raises the sample stream's bit beside those already raised, and the next step of the registered tick
// writes that block to ".adc" with an index record pointing at it; without a recording nothing is raised.
TEST_F(RecorderTest, TheDispatchsChangeBitsReachTheMask) {
    RegisterRecorder();
    const int32_t kind = SignalKind;
    SignalKind = 0;
    RecordChangeMask = 0;
    RecordingOn = false;
    ResultDispatcher(1);
    EXPECT_EQ(RecordChangeMask, 0);

    RecordingOn = true;
    BlockStep(1.0, 1);
    NowStamp = 2.0;
    FillBlock(2);
    RecordChangeMask = 0x01;
    ResultDispatcher(1);
    EXPECT_EQ(RecordChangeMask, 0x01 | 0x02);
    ConnectionServices().RecordTick();
    const std::vector<IndexRecord> index = IndexRecords();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(ValueOf(index[1].Time), 2.0);
    EXPECT_EQ(ValueOf(index[1].Offsets[StreamAdc]), 4096);
    EXPECT_EQ(File(".adc").size(), 2 * 4096);
    SignalKind = kind;
    DispatchTargets().RecordChange = {};
    ConnectionServices().RecordTick = {};
}

} // namespace

namespace {

// Every analysis state a settings file carries, in its order.
std::vector<TAnalysisCarry> CarriedStates(const QByteArray &set) {
    static const QByteArray mark("\xFF\xFF\xFF\xFFR9AC", 8);
    std::vector<TAnalysisCarry> states;
    QByteArray bytes = set;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    for (qsizetype at = set.indexOf(mark, SetHeaderSize); at >= 0; at = set.indexOf(mark, at + 1)) {
        buffer.seek(at);
        bool damaged = true;
        if (const std::optional<TAnalysisCarry> state = ReadAnalysisCarry(buffer, damaged))
            states.push_back(*state);
        EXPECT_FALSE(damaged) << "at " << at;
    }
    return states;
}

} // namespace

// The recording's first step, and the first after steps it left out (blocks analysed with the switch off), carry
// what the analysis of their newest block began with, and that block; a step that goes straight on carries nothing
// more. The noise spectrum's first level stands for what the blocks before each one left.
TEST_F(RecorderTest, TheStepsThatBeginARecordingOrGoOnAfterAGapCarryTheAnalysisState) {
    const auto block = [&](double time, int16_t seed, float left) {
        EngineBuffers.NoiseReference.Count = 1;
        EngineBuffers.NoiseReference.Levels[0] = left;
        NoteAnalysisCarryAtBlockStart();
        BlockStep(time, seed);
    };
    RecordingOn = true;
    block(1.0, 1, -10);
    RecordChangeMask |= 0x01;
    block(2.0, 2, -20);
    RecordingOn = false;
    block(3.0, 3, -30);
    const QByteArray leftOut(reinterpret_cast<const char *>(EngineBuffers.AdcSampleBuffer), 2048 * 2);
    // Switched on again before a meter frame's step: the step writes the block it goes on from.
    RecordingOn = true;
    RecordChangeMask |= 0x01 | 0x04;
    NowStamp = 3.5;
    RecordTick();
    RecordChangeMask |= 0x01;
    block(4.0, 4, -40);

    const std::vector<TAnalysisCarry> carried = CarriedStates(File(".set"));
    ASSERT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried[0].NoiseReference.Levels[0], -10);
    EXPECT_EQ(carried[1].NoiseReference.Levels[0], -30);
    const std::vector<IndexRecord> index = IndexRecords();
    ASSERT_EQ(index.size(), 4u);
    EXPECT_EQ(File(".adc").mid(ValueOf(index[2].Offsets[StreamAdc]), 2048 * 2), leftOut);
    ResetAnalysisCarry();
}

// What a record carries comes back whole: every field and array at its length.
TEST_F(RecorderTest, TheAnalysisStateComesBackWhole) {
    TAnalysisCarry state;
    state.SignalKind = 3;
    state.LastRecognition = {3, 0, 0, 12, 8, 40};
    state.SinLevelStats = {4, -12.5, 160.25};
    state.AveragingContinues = 1;
    state.Clock = {true, 12345.5};
    state.AveragedPower = {1.5f, 2.5f, 3.5f};
    state.LinePhase[255] = -1.25f;
    state.Reflectogram.assign(ReflectogramLength, 0.125f);
    state.PrbsTail.Tau = 7;
    state.PrbsTail.PassCounter = 9;
    state.Phasogram = {1, 512, 2.5f, 4096};
    state.BandNoiseCurve = {-40, -41};
    state.WeightedNoiseCurve = {-50};
    state.NoiseRun = {3, 4, 640, 2048, 0.5f};
    state.NoiseReference.Stamp = 45000.5;
    state.NoiseReference.Impedance = 135;
    state.NoiseReference.Count = 2;
    state.NoiseReference.Frequencies[1] = 20;
    state.NoiseReference.Levels[1] = -90;
    state.LineAfc.Count = 3;
    state.LineAfc.Attenuation[2] = 17;
    state.CableLengthKm = 2.5f;
    state.CableModelIndex = 4;
    state.LoopResistance = {310, 45000.25};
    state.Capacitance102 = {112, 45000.125};
    state.Freshness = {true, false, true};
    QByteArray bytes = EncodeAnalysisCarry(state);
    const qsizetype whole = bytes.size();
    bytes.append("next"); // the next record follows
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    bool damaged = true;
    const std::optional<TAnalysisCarry> read = ReadAnalysisCarry(buffer, damaged);
    ASSERT_TRUE(read);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(buffer.pos(), whole);
    EXPECT_EQ(EncodeAnalysisCarry(*read), bytes.left(whole));
    EXPECT_EQ(read->LineAfc.Attenuation[2], 17);
    EXPECT_EQ(read->Reflectogram.size(), std::size_t(ReflectogramLength));
    EXPECT_TRUE(read->Clock.Started);
    EXPECT_FALSE(read->Freshness.Resistance);
    EXPECT_EQ(read->NoiseReference.Count, 2);
}

// A record cut short, a length beyond the largest state or beyond what follows, an array longer than the engine
// holds: damaged, and nothing is read from it. No mark: nothing, and the file stands where it stood.
TEST_F(RecorderTest, ADamagedAnalysisStateIsRefusedWhole) {
    TAnalysisCarry state;
    state.AveragedPower.assign(16, 1.0f);
    const QByteArray good = EncodeAnalysisCarry(state);
    const auto put32 = [](QByteArray bytes, qsizetype at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    // Where the spectrum's count stands: the mark, the length, then the scalars before it.
    const qsizetype powerCount = 8 + 4 + 4 + 6 * 4 + 3 * 8 + 4 + 1 + 8;
    const struct {
        const char *name;
        QByteArray bytes;
        bool damaged;
    } rows[] = {
        {"whole", good, false},
        {"cut short", good.left(good.size() - 1), true},
        {"longer than any state", put32(good, 8, 1u << 30), true},
        {"longer than what it holds", put32(good, 8, uint32_t(good.size())), true},
        {"an array beyond the engine's", put32(good, powerCount, uint32_t(MaxSpectrumBins + 1)), true},
        {"a negative count", put32(good, powerCount, 0xFFFFFFFFu), true},
        {"a flag neither 0 nor 1", put32(good, powerCount - 9, 2), true}, // whether the averaging's clock runs
        {"no mark", QByteArray(64, '\x01'), false},
    };
    for (const auto &row : rows) {
        QByteArray bytes = row.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        bool damaged = !row.damaged;
        const std::optional<TAnalysisCarry> read = ReadAnalysisCarry(buffer, damaged);
        EXPECT_EQ(damaged, row.damaged) << row.name;
        EXPECT_EQ(read.has_value(), std::string(row.name) == "whole") << row.name;
        if (std::string(row.name) == "no mark")
            EXPECT_EQ(buffer.pos(), 0) << row.name;
    }
}

// The settings records keep windows-1251: a file name in force that it cannot hold (a mask's, a row's norm, the
// weighting characteristic's) leads the recording's playback to no file. The recording tells it once, naming the
// characters and the names, and again when such names change or a new recording begins; nothing is asked.
TEST_F(RecorderTest, ANameInForceTheSettingsRecordsCannotHoldIsToldOncePerChange) {
    BuildParamCatalogue();
    const auto rebuild = qScopeGuard([] {
        FreeAllMasks();
        SetWeightingCurve(0, nullptr, nullptr);
        WritableFileNameList().clear();
        BuildParamCatalogue();
    });
    std::vector<QString> told;
    RecordingServices().Tell = [&told](const QString &text) { told.push_back(text); };
    ParamDescriptor *row = nullptr;
    for (int kind = FirstTableKind; kind <= LastTableKind && !row; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int i = 0; i < table.RowCount && !row; ++i)
            if (table.Rows[i].TextNorms == 1)
                row = &table.Rows[i];
    }
    ASSERT_NE(row, nullptr);
    enum class Place { Mask, Norm, Weighting };
    const auto putInForce = [&](Place place, const QString &name) {
        FreeAllMasks();
        StoreMaskName(WritableRowSettings(*row).LowerMaskName, place == Place::Norm ? name : QString());
        SetWeightingCurve(0, nullptr, nullptr);
        if (place == Place::Mask) {
            auto mask = std::make_unique<TMASK>();
            mask->Points = {{1, 1}, {2, 2}};
            mask->Names = {name};
            MaskArray[0][0] = std::move(mask);
        } else if (place == Place::Weighting) {
            const float x[] = {0.3f, 3.4f};
            const float a[] = {1, 2};
            SetWeightingCurve(2, x, a);
            WritableFileNameList() = {name};
            WritableDeviceSettings().WeightingIndex = 0;
        }
    };
    double time = 1;
    const auto step = [&](Place place, const QString &name, bool newRecording) {
        if (newRecording) {
            CloseRecordFiles();
            EndRecordingMark();
        }
        putInForce(place, name);
        RecordingOn = true;
        RecordChangeMask |= 0x01;
        BlockStep(time++, 1);
    };
    struct Step {
        const char16_t *name;
        bool newRecording;
        bool toldNow;
    };
    const Step steps[] = {
        {u"Prüfung.9sf", true, true}, {u"Prüfung.9sf", false, false}, {u"Łódź 2.9sf", false, true},
        {u"Отчёт.9sf", false, false}, {u"Łódź 2.9sf", false, true},   {u"Łódź 2.9sf", true, true},
    };
    for (const Place place : {Place::Mask, Place::Norm, Place::Weighting}) {
        for (const Step &s : steps) {
            const QString name = QString::fromUtf16(s.name);
            SCOPED_TRACE(name.toStdString() + " at place " + std::to_string(int(place)));
            told.clear();
            step(place, name, s.newRecording);
            ASSERT_EQ(told.size(), s.toldNow ? 1u : 0u);
            if (s.toldNow) {
                EXPECT_TRUE(told[0].contains(name));
                for (const char32_t code : name.toUcs4())
                    if (!InCp1251(code))
                        EXPECT_TRUE(told[0].contains(QString::fromUcs4(&code, 1)));
            }
        }
        // Every name of the generated texts: told exactly when it holds a character windows-1251 lacks.
        ForEachGeneratedText(64, 10, 10, QStringLiteral("/;"), [&](TextClass, const QString &text) {
            told.clear();
            step(place, text + QStringLiteral(".9sf"), true);
            const QList<uint> codes = text.toUcs4();
            const bool lacks = !std::all_of(codes.begin(), codes.end(), [](uint code) { return InCp1251(code); });
            return told.size() == (lacks ? 1u : 0u) && (!lacks || told[0].contains(text));
        });
    }
    EXPECT_EQ(messages, std::vector<QString>()) << "no box";
    EXPECT_TRUE(RecordingOn) << "the recording goes on";
}

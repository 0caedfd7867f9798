// Recordings begun while a mode was already measuring, and readings that take results of earlier measurements,
// played back against what they showed live.
#include "MttsImpedanceRun.h"
#include "PlaybackLiveFixture.h"

#include "engine/AnalysisCarry.h"
#include "engine/catalogue/ParamDslRows.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "link/connection/Tr9sendgetcommand.h"

#include <algorithm>

namespace {

using ModeStart =
    std::function<void(TMainForm &, SimInstrument &, std::vector<int32_t> &, const std::vector<MessageRequest> &)>;

// The generator the settings name started alone, averaging over 5 s so that every block reads the ones before it.
ModeStart Generator(std::function<void(TDeviceSettings &)> set) {
    return [set](TMainForm &form, SimInstrument &, std::vector<int32_t> &kinds,
                 const std::vector<MessageRequest> &messages) {
        TDeviceSettings &d = WritableDeviceSettings();
        d.Block.State = d.Sin.State = d.Sin2.State = d.Mtts.State = d.Rnd.State = d.Noise.State = 0;
        d.AveragingInterval = 5;
        set(d);
        form.Button_Start->click();
        ASSERT_TRUE(messages.empty()) << messages.front().text.toStdString();
        ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));
        WatchKinds(kinds);
    };
}

// The DSL rows of a table analysed: their rates are computed over the line response and the noise spectrum, which
// earlier blocks and other measurements may have left.
void AnalyseDslRows(int32_t kind, ResultSlot firstRate) {
    const ParameterTable table = ParameterTableOf(kind);
    for (int32_t i = 0; i < table.RowCount; ++i)
        for (int32_t k = 0; k < 2 * DslPairCount; ++k)
            if (&table.Rows[i].Result.Value == ParamResultSlots[firstRate + k])
                WritableRowSettings(table.Rows[i]).Analyse = 1;
}

// The pair of this analyser's socket (connection type 3) up to 1024 kHz, the band all of it.
void OnThePair(TMainForm &form) {
    form.SetFrequencyPanel(1024);
    ASSERT_TRUE(form.ApplySampleRate(false));
    TDeviceSettings &d = WritableDeviceSettings();
    d.ConnectionType = 3;
    d.BandF1 = d.MaxFrequency;
}

// NOISE measured on the pair: its noise spectrum stays for the rates of later measurements, while it is fresh.
void StartNoiseOnThePair(TMainForm &form, SimInstrument &sim, std::vector<int32_t> &kinds,
                         const std::vector<MessageRequest> &messages) {
    ASSERT_NO_FATAL_FAILURE(OnThePair(form));
    ASSERT_NO_FATAL_FAILURE(Generator([](TDeviceSettings &d) { d.Noise.State = 1; })(form, sim, kinds, messages));
}

// The pair measured from this end by the reflectogram, open at its far end (an echo of the sequence 200 samples
// behind it): its line response, length and per-km values, and the rates over that response and the noise
// spectrum kept from an earlier measurement.
void StartPrbsLine(TMainForm &form, SimInstrument &sim, std::vector<int32_t> &kinds,
                   const std::vector<MessageRequest> &messages) {
    AnalyseDslRows(4, SlotPrbsFirstRate);
    ASSERT_NO_FATAL_FAILURE(OnThePair(form));
    ASSERT_NO_FATAL_FAILURE(Generator([](TDeviceSettings &d) { d.Rnd.State = 1; })(form, sim, kinds, messages));
    // The line reflects from here on; the generator is sent again so that the instrument takes it.
    sim.WithApplication([](SimDspApplication &app) { app.SetLineEchoes({{200, 0.5}}); });
    WritableDeviceSettings().Mode |= 0x40;
    SendCommand();
}

// One mode measured for a few blocks of its kind and stopped before the other is started: what the first leaves
// is there for the second.
ModeStart After(int32_t kind, ModeStart first, ModeStart then) {
    return [=](TMainForm &form, SimInstrument &sim, std::vector<int32_t> &kinds,
               const std::vector<MessageRequest> &messages) {
        ASSERT_NO_FATAL_FAILURE(first(form, sim, kinds, messages));
        ASSERT_TRUE(WaitUntil([&] { return std::count(kinds.begin(), kinds.end(), kind) >= 5; }, 120));
        ASSERT_TRUE(form.StopMeasurement(QString(), false));
        kinds.clear();
        ASSERT_NO_FATAL_FAILURE(then(form, sim, kinds, messages));
    };
}

constexpr MttsImpedanceSetup ImpedanceAt0Dbm0 = {{"t3-135-0-640-r2", 3, 135, 0, 256, 2}, 255, MttsCalibration::None};

// The MTTS impedance meter on a load of 1 kOhm with 10 nF across.
void StartImpedanceOfALoad(TMainForm &form, SimInstrument &sim, std::vector<int32_t> &kinds,
                           const std::vector<MessageRequest> &messages) {
    WritableDeviceSettings().AveragingInterval = 5;
    ASSERT_NO_FATAL_FAILURE(StartMttsImpedance(form, sim, ImpedanceAt0Dbm0, kinds, messages));
    sim.WithApplication([](SimDspApplication &app) { app.SetSelectiveLine({1000, 10e-9}); });
}

// A mode, and the rows whose readings live took from what earlier blocks or other measurements left.
struct MidRunRow {
    PlaybackRow mode;
    std::vector<ResultSlot> kept;
};

const MidRunRow Rows[] = {
    {{"SIN", 1, Generator([](TDeviceSettings &d) { d.Sin.State = 1; })}, {}},
    {{"SIN2", 2, Generator([](TDeviceSettings &d) { d.Sin2.State = 1; })}, {}},
    {{"MTTS", 3, Generator([](TDeviceSettings &d) {
          d.ConnectionType = 4;
          d.Mtts.State = 1;
      })},
     {}},
    // The line measured across (connection type 2), after the reflectogram measured it: the DSL rates read the line
    // response that measurement left where the comb finds no length.
    {{"MTTS line after PRBS line", 3, After(4, StartPrbsLine, Generator([](TDeviceSettings &d) {
                                                AnalyseDslRows(3, SlotMttsFirstDslRate);
                                                d.ConnectionType = 2;
                                                d.Mtts.State = 1;
                                            }))},
     {ResultSlot(SlotMttsFirstDslRate + 6)}}, // ADSL upstream
    {{"PRBS", 4, Generator([](TDeviceSettings &d) { d.Rnd.State = 1; })}, {}},
    {{"PRBS line after NOISE", 4, After(5, StartNoiseOnThePair, StartPrbsLine)},
     {SlotPrbsAttenuationPerKm, SlotPrbsFirstRate}},
    {{"NOISE", 5, Generator([](TDeviceSettings &d) { d.Noise.State = 1; })}, {}},
    {{"MTTS impedance", 3, StartImpedanceOfALoad}, {}},
    // The line measured by the reflectogram after the impedance meter read the loop's resistance: its resistance
    // per km takes that reading while it is fresh.
    {{"PRBS line after MTTS impedance", 4, After(3, StartImpedanceOfALoad, StartPrbsLine)}, {SlotPrbsResistancePerKm}},
};

// The results kept from earlier measurements, as the user would see them: the playback gives back the session's.
std::vector<QString> KeptResults() {
    const TNoiseReference &noise = EngineBuffers.NoiseReference;
    std::vector<QString> shown = {FormatValue(CableLengthKm), FormatValue(LastLoopResistance.Value),
                                  FormatValue(LastCapacitance102.Value), QString::number(noise.Count)};
    for (int32_t i = 0; i < noise.Count; ++i)
        shown.push_back(FormatValue(noise.Levels[i]));
    for (int32_t i = 0; i < LineAfc.Count; ++i)
        shown.push_back(FormatValue(LineAfc.Attenuation[i]));
    return shown;
}

class PlaybackMidRunTest : public PlaybackEqualsLiveTest, public ::testing::WithParamInterface<MidRunRow> {
protected:
    // The row's mode measures a few blocks of its kind before Запись is pressed, and a few more are recorded.
    // The readings that take what earlier blocks or measurements left are measured in the recorded blocks.
    // With `paused`, the switch goes off for a few blocks in the middle of the recording and on again.
    void RecordMidRun(TMainForm &form, SimInstrument &sim, const MidRunRow &midRun, const QString &saved,
                      bool paused = false) {
        const PlaybackRow &row = midRun.mode;
        static std::vector<int32_t> kinds; // the link's watch outlives a case that fails during its run
        kinds.clear();
        ASSERT_NO_FATAL_FAILURE(row.start(form, sim, kinds, messages)) << row.name;
        WatchReadings();
        const auto ofKind = [&] { return std::count(kinds.begin(), kinds.end(), row.kind); };
        const auto moreBlocks = [&](std::ptrdiff_t more) {
            const auto before = ofKind();
            return WaitUntil([&] { return ofKind() >= before + more; }, 120);
        };
        ASSERT_TRUE(moreBlocks(5)) << row.name << ": " << kinds.size() << " blocks";
        form.Button_SaveData->click();
        ASSERT_TRUE(RecordingOn) << row.name;
        if (paused) {
            ASSERT_TRUE(moreBlocks(3)) << row.name;
            form.Button_SaveData->click();
            ASSERT_FALSE(RecordingOn) << row.name;
            ASSERT_TRUE(moreBlocks(3)) << row.name;
            form.Button_SaveData->click();
            ASSERT_TRUE(RecordingOn) << row.name;
        }
        ASSERT_TRUE(moreBlocks(6)) << row.name;
        for (const ResultSlot slot : midRun.kept)
            EXPECT_NE(ResultValue(slot), NoValue) << row.name << ": slot " << slot << " is measured";
        recordedMaxFrequency = DeviceSettings->MaxFrequency;
        saveAnswers = {saved};
        ASSERT_TRUE(form.StopMeasurement(QString(), false)) << row.name;
        ASSERT_EQ(DspIo, nullptr) << row.name;
    }
};

// Запись pressed while the mode has been measuring for a while (its averages filled, its signal recognised, the
// impedance meter's state and the results of earlier blocks in force): the playback shows every recorded block,
// the first too, as it was shown live, after the measurement's Стоп and after each change of what the analysis
// reads besides the block, results kept from other measurements and a restart among them.
TEST_P(PlaybackMidRunTest, EveryBlockOfARecordingBegunMidRunPlaysBackWhatItShowedLive) {
    const PlaybackRow &row = GetParam().mode;
    SimInstrument &sim = Instrument();
    TMainForm &form = StartOnInstrument();
    const QString saved = dir.path(QStringLiteral("Data/%1.idx").arg(QString::fromUtf8(row.name).replace(' ', '_')));
    ASSERT_NO_FATAL_FAILURE(RecordMidRun(form, sim, GetParam(), saved));
    ASSERT_NO_FATAL_FAILURE(PlayBack(row, "after the Стоп", saved));
    for (const OutsideValue &value : OutsideValues) {
        value.change(*this);
        ASSERT_TRUE(value.changed(*this)) << row.name << ": " << value.value;
        const std::vector<QString> kept = KeptResults();
        ASSERT_NO_FATAL_FAILURE(PlayBack(row, value.value, saved));
        EXPECT_EQ(KeptResults(), kept) << row.name << ": " << value.value << ", the session's, after the playback";
    }
}

// The recording switched off for a few blocks while the mode measures on, and on again: the blocks after the pause
// play back as they were shown live, not as if they followed the blocks before it.
TEST_P(PlaybackMidRunTest, ARecordingPausedMidRunPlaysBackWhatItShowedLive) {
    const PlaybackRow &row = GetParam().mode;
    SimInstrument &sim = Instrument();
    TMainForm &form = StartOnInstrument();
    const QString saved = dir.path(QStringLiteral("Data/%1.idx").arg(QString::fromUtf8(row.name).replace(' ', '_')));
    ASSERT_NO_FATAL_FAILURE(RecordMidRun(form, sim, GetParam(), saved, true));
    ASSERT_NO_FATAL_FAILURE(PlayBack(row, "after the Стоп", saved));
}

INSTANTIATE_TEST_SUITE_P(Modes, PlaybackMidRunTest, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<MidRunRow> &info) {
                             std::string name = info.param.mode.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The line measured across with nothing measured before it on a program just started: the comb finds no length on
// the simulated flat line, and no other measurement left a line response, so the rates over it are not measured
// (not those of a line without loss).
class LineResponseTest : public PlaybackEqualsLiveTest {};

TEST_F(LineResponseTest, RatesOverALineResponseNeverMeasuredAreNotMeasured) {
    SimInstrument &sim = Instrument();
    TMainForm &form = StartOnInstrument();
    ResetAnalysisCarry();
    static std::vector<int32_t> kinds; // the link's watch outlives a case that fails during its run
    kinds.clear();
    ASSERT_NO_FATAL_FAILURE(Generator([](TDeviceSettings &d) {
        AnalyseDslRows(3, SlotMttsFirstDslRate);
        d.ConnectionType = 2;
        d.Mtts.State = 1;
    })(form, sim, kinds, messages));
    ASSERT_TRUE(WaitUntil([&] { return std::count(kinds.begin(), kinds.end(), 3) >= 3; }, 120));
    EXPECT_EQ(ResultValue(SlotMttsCableLength), NoValue);
    for (int32_t k = 0; k < 2 * DslPairCount; ++k)
        EXPECT_EQ(ResultValue(ResultSlot(SlotMttsFirstDslRate + k)), NoValue) << "row " << k;
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

} // namespace

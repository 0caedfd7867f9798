#include "AfcRunSetup.h"
#include "PlaybackLiveFixture.h"
#include "SelectiveSimWindow.h"

#include "engine/ResultSlots.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"

#include <algorithm>
#include <limits>

namespace {

// What the selective graphs and their parameter rows show of a run: every row's value, every point's curves
// and the calibrations the page shows valid.
std::vector<QString> ShownSelectiveReadings() {
    std::vector<QString> shown = ShownReadings();
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    for (const std::vector<float> *curve :
         {&w.BinLevel, &w.BinWeighted, &w.PointFreq, &w.Afc, &w.R, &w.X, &w.ZMod, &w.ZPhase, &w.MismatchA, &w.MismatchK,
          &w.C, &w.L, &w.LineAtt, &w.LinePhase, &w.LineVelocity, &w.LineZMod, &w.LineZPhase})
        for (float v : *curve)
            shown.push_back(FormatValue(v));
    for (int32_t valid : {MirvakCalOpenValid, MirvakCalShortValid, MirvakCalLoadValid, MirvakCalAfcValid,
                          MirvakZOpenValid, MirvakZShortValid})
        shown.push_back(QString::number(valid));
    return shown;
}

// One pass of a selective sub-mode: the sub-mode and what the lead ends are connected to.
struct SelectivePass {
    int8_t subMode;
    SimSstLine line;
};

// The lead ends as each calibration needs them: open, shorted, and on the known load of 600 Ohm.
const SimSstLine OpenLeads{std::numeric_limits<double>::infinity(), 0};
const SimSstLine ShortedLeads{0, 0};
const SimSstLine KnownLoad{600, 0};
// A line of 1000 Ohm with 10 nF across it, and the open and shorted pair of a short cable as its far end
// open (its capacitance) and shorted (its loop resistance and inductance, taken as a resistance) show it.
const SimSstLine Line{1000, 10e-9};
const SimSstLine LineOpen{1e6, 50e-9};
const SimSstLine LineShorted{40, 0};

// A selective sub-mode's plan (kHz; a scan's generator tone) on its connection type: the AFC's generator and
// meter at one end of a line (4), or at the two ends of a line without a peer (5), where the AFC calibration
// applies; the impedance's on one pair (3), all of 135 Ohm. The passes before the recording set up what the
// recorded ones read (the calibrations in force); the recorded passes are measured with the recording on.
struct SelectiveRow {
    const char *name;
    int16_t connectionType;
    std::vector<float> plan;
    std::vector<SelectivePass> before;
    std::vector<SelectivePass> recorded;
};

void PrintTo(const SelectiveRow &row, std::ostream *out) {
    *out << row.name;
}

const std::vector<float> AfcPlan = {20, 100, 300, 600};
const std::vector<float> ImpedancePlan = {0.3f, 1.02f, 10, 100, 300, 600, 1000};
// The impedance meter's three calibrations in the order the user makes them.
const std::vector<SelectivePass> LeadCalibrations = {{4, OpenLeads}, {5, ShortedLeads}, {6, KnownLoad}};

std::vector<SelectivePass> Passes(std::initializer_list<std::vector<SelectivePass>> parts) {
    std::vector<SelectivePass> passes;
    for (const std::vector<SelectivePass> &part : parts)
        passes.insert(passes.end(), part.begin(), part.end());
    return passes;
}

// Every sub-mode recorded alone, a measurement recorded after the calibrations it reads were made before the
// recording, and both in one recording.
const SelectiveRow SelectiveRows[] = {
    {"AFC", 4, AfcPlan, {}, {{0, Line}}},
    {"AFC_calibration", 5, AfcPlan, {}, {{-1, Line}}},
    {"AFC_calibrated_before", 5, AfcPlan, {{-1, Line}}, {{0, Line}}},
    {"AFC_calibrated_in_the_recording", 5, AfcPlan, {}, {{-1, Line}, {0, Line}}},
    {"scan", 5, {100}, {}, {{1, Line}}},
    {"monitoring", 5, {100}, {}, {{2, Line}}},
    {"impedance", 3, ImpedancePlan, {}, {{3, Line}}},
    {"open_leads_calibration", 3, ImpedancePlan, {}, {{4, OpenLeads}}},
    {"shorted_leads_calibration", 3, ImpedancePlan, {{4, OpenLeads}}, {{5, ShortedLeads}}},
    {"known_load_calibration", 3, ImpedancePlan, {{4, OpenLeads}, {5, ShortedLeads}}, {{6, KnownLoad}}},
    {"impedance_calibrated_before", 3, ImpedancePlan, LeadCalibrations, {{3, Line}}},
    {"impedance_calibrated_in_the_recording", 3, ImpedancePlan, {}, Passes({LeadCalibrations, {{3, Line}}})},
    {"line_open_end", 3, ImpedancePlan, LeadCalibrations, {{7, LineOpen}}},
    {"line_shorted_end_after_open", 3, ImpedancePlan, Passes({LeadCalibrations, {{7, LineOpen}}}),
     {{8, LineShorted}}},
    {"line_both_ends_in_the_recording", 3, ImpedancePlan, {}, Passes({LeadCalibrations, {{7, LineOpen}, {8, LineShorted}}})},
};

// The curves a pass of the sub-mode measures: at least one of them holds a value.
std::vector<const std::vector<float> *> MeasuredCurves(int8_t subMode) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    switch (subMode) {
    case -1:
    case 0:
        return {&w.Afc};
    case 1:
    case 2:
        return {&w.BinLevel};
    default:
        return {&w.R, &w.X};
    }
}

// The calibration (or line end) a pass of the sub-mode makes valid, none for a measurement.
const int32_t *CalibrationMadeBy(int8_t subMode) {
    switch (subMode) {
    case -1:
        return &MirvakCalAfcValid;
    case 4:
        return &MirvakCalOpenValid;
    case 5:
        return &MirvakCalShortValid;
    case 6:
        return &MirvakCalLoadValid;
    case 7:
        return &MirvakZOpenValid;
    case 8:
        return &MirvakZShortValid;
    default:
        return nullptr;
    }
}

class SelectivePlaybackTest : public PlaybackEqualsLiveTest, public ::testing::WithParamInterface<SelectiveRow> {
protected:
    // One pass of the run's plan, from the page's Старт to its end.
    void RunPass(const SelectiveRow &row, const SelectivePass &pass) {
        Instrument().WithApplication([&](SimDspApplication &app) { app.SetSelectiveLine(pass.line); });
        WritableDeviceSettings().Mirvak.SubMode = pass.subMode;
        ASSERT_TRUE(MirvakStartRefusal(QStringLiteral("+10")).isEmpty()) << row.name;
        const QString refusal = BeginMirvakRun({});
        ASSERT_TRUE(refusal.isEmpty()) << row.name << ": " << refusal.toStdString();
        ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }, 120))
            << row.name << ", sub-mode " << int(pass.subMode) << ": run state " << int(DeviceSettings->Mirvak.RunState);
        ASSERT_TRUE(messages.empty()) << row.name << ", sub-mode " << int(pass.subMode) << ": "
                                      << messages.front().text.toStdString();
        const std::vector<const std::vector<float> *> curves = MeasuredCurves(pass.subMode);
        ASSERT_TRUE(std::any_of(curves.begin(), curves.end(), [](const std::vector<float> *curve) {
            return std::any_of(curve->begin(), curve->end(), [](float v) { return v != NoValue && v > -300; });
        })) << row.name << ", sub-mode " << int(pass.subMode) << ": the pass measured nothing";
        // A scan's band is wide enough for its noise, which its fill below the floor enters.
        if (pass.subMode == 1)
            ASSERT_NE(ResultValue(SlotMirvakNoise), NoValue) << row.name << ": the scan measured no noise";
    }
};

// The passes of each selective sub-mode recorded live on the simulated instrument's selective program and
// played back after the measurement's Стоп and after each value above was changed: the curves and rows show in
// playback what they showed live, to the last digit shown.
TEST_P(SelectivePlaybackTest, APassPlaysBackWhatItShowedLive) {
    const SelectiveRow &row = GetParam();
    SimInstrument &sim = Instrument();
    WindowFactories.Graph = installed.Graph;
    WriteSimPrograms(dir);
    FreeAnalysisBuffers();
    TMainForm &form = StartOnInstrument();
    ShowOnSelectiveRange(form);
    TDeviceSettings &s = WritableDeviceSettings();
    SetAfcRun(s, row.plan);
    s.ConnectionType = row.connectionType;
    s.GenImpedance = s.MeterImpedance = 135;
    // The impedances the connection type fixes (the bridge's on type 4), as the user's choice of the type
    // puts them in force and a playback of its settings does.
    form.RefreshSettingsInterlocks();
    s.Mirvak.LoadOhm = 600;
    s.Mirvak.SinLevel = -5;
    s.Mirvak.AfcCalDb = 3;
    s.Mirvak.CableLength = 500;
    s.Mirvak.Fc1 = 95;
    s.Mirvak.FcN = 103;
    sim.WithApplication([](SimDspApplication &app) { app.SetSelectiveLine(Line); });
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages.front().text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30));
    for (const SelectivePass &pass : row.before)
        ASSERT_NO_FATAL_FAILURE(RunPass(row, pass));
    form.Button_SaveData->click();
    ASSERT_TRUE(RecordingOn);
    for (const SelectivePass &pass : row.recorded)
        ASSERT_NO_FATAL_FAILURE(RunPass(row, pass));
    // Each calibration and line end the row's passes made is in force when the recording ends.
    for (const SelectivePass &pass : Passes({row.before, row.recorded}))
        if (const int32_t *valid = CalibrationMadeBy(pass.subMode))
            ASSERT_EQ(*valid, 1) << row.name << ": sub-mode " << int(pass.subMode) << " calibrated nothing";
    const std::vector<QString> shownLive = ShownSelectiveReadings();
    const QString saved = dir.path(QStringLiteral("Data/selective_%1.idx").arg(QString::fromUtf8(row.name)));
    saveAnswers = {saved};
    ASSERT_TRUE(form.StopMeasurement(QString(), false)) << row.name;
    for (const OutsideValue &value : OutsideValues) {
        value.change(*this);
        ASSERT_TRUE(value.changed(*this)) << row.name << ": " << value.value;
        TMainForm &shown = *window;
        openAnswer = saved;
        shown.Button_PlayData->click();
        auto *bar = qobject_cast<TPlayForm *>(PlayForm.data());
        ASSERT_NE(bar, nullptr) << row.name << ' ' << value.value;
        bar->Button_Start->click();
        bar->Button_Stop->click();
        TR9_PlayData *play = bar->PlayData();
        ASSERT_NE(play, nullptr);
        while (play->Position() < play->IndexSize())
            ASSERT_TRUE(play->Step()) << row.name << ' ' << value.value;
        const std::vector<QString> played = ShownSelectiveReadings();
        ASSERT_EQ(played.size(), shownLive.size()) << row.name << ' ' << value.value;
        for (std::size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], shownLive[i]) << row.name << ' ' << value.value << ": reading " << i;
        EXPECT_TRUE(messages.empty()) << row.name << ' ' << value.value << ": " << messages.front().text.toStdString();
        shown.Button_PlayData->click();
        ASSERT_TRUE(WaitUntil([] { return PlayForm.isNull(); }, 30)) << row.name << ' ' << value.value;
        messages.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(SubModes, SelectivePlaybackTest, ::testing::ValuesIn(SelectiveRows),
                         [](const ::testing::TestParamInfo<SelectiveRow> &info) { return std::string(info.param.name); });

} // namespace

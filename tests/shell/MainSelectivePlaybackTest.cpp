#include "AfcRunSetup.h"
#include "PlaybackLiveFixture.h"
#include "SelectiveSimWindow.h"

#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"

#include <algorithm>

namespace {

// What the selective graphs and their parameter rows show of a run: every row's value and every point's curves.
std::vector<QString> ShownSelectiveReadings() {
    std::vector<QString> shown = ShownReadings();
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    for (const std::vector<float> *curve : {&w.BinLevel, &w.BinWeighted, &w.PointFreq, &w.Afc, &w.R, &w.X, &w.ZMod,
                                            &w.ZPhase, &w.MismatchA, &w.MismatchK, &w.C, &w.L})
        for (float v : *curve)
            shown.push_back(FormatValue(v));
    return shown;
}

// A selective sub-mode's plan (kHz) on its connection type: the AFC's generator and meter at one end of a line (4),
// the impedance's on one pair (3), both of 135 Ohm.
struct SelectiveRow {
    const char *name;
    int8_t subMode;
    int16_t connectionType;
    std::vector<float> plan;
};

void PrintTo(const SelectiveRow &row, std::ostream *out) {
    *out << row.name;
}

const SelectiveRow SelectiveRows[] = {
    {"AFC", 0, 4, {20, 100, 300, 600}},
    {"monitoring", 2, 4, {100}},
    {"impedance", 3, 3, {0.3f, 1.02f, 10, 100, 300, 600, 1000}},
};

class SelectivePlaybackTest : public PlaybackEqualsLiveTest, public ::testing::WithParamInterface<SelectiveRow> {};

// One pass of each selective sub-mode recorded live on the simulated instrument's selective program and played
// back after the measurement's Стоп and after each value above was changed: the curves and rows show in playback
// what they showed live, to the last digit shown.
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
    s.Mirvak.LoadOhm = 600;
    s.Mirvak.SinLevel = -5;
    s.Mirvak.SubMode = row.subMode;
    sim.WithApplication([](SimDspApplication &app) { app.SetSelectiveLine({1000, 10e-9}); });
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages.front().text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30));
    form.Button_SaveData->click();
    ASSERT_TRUE(RecordingOn);
    ASSERT_TRUE(MirvakStartRefusal(QStringLiteral("+10")).isEmpty());
    const QString refusal = BeginMirvakRun({});
    ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }, 120))
        << row.name << ": run state " << int(DeviceSettings->Mirvak.RunState);
    const std::vector<QString> shownLive = ShownSelectiveReadings();
    ASSERT_EQ(MirvakWorkArrays.PointCount, int(row.plan.size())) << row.name;
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    const std::vector<float> &measured = row.subMode == 0 ? w.Afc : row.subMode == 3 ? w.X : w.BinLevel;
    ASSERT_TRUE(std::any_of(measured.begin(), measured.end(), [](float v) { return v != NoValue && v > -300; }))
        << row.name << ": the pass measured nothing";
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

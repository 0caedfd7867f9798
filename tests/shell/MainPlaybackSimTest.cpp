#include "MttsImpedanceRun.h"
#include "PlaybackLiveFixture.h"
#include "PlayedToItsEnd.h"

#include "settings/SettingsInterlocks.h"
#include "storage/Configuration.h"

#include <cstring>
#include <limits>

namespace {

void PrintTo(const PlaybackRow &row, std::ostream *out) {
    *out << row.name;
}

// Starts the instrument with the generator the settings name.
void StartWith(TMainForm &form, const std::vector<MessageRequest> &messages,
               const std::function<void(TDeviceSettings &)> &set) {
    TDeviceSettings &d = WritableDeviceSettings();
    d.Block.State = 0;
    set(d);
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages.front().text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));
}

void StartGenerator(TMainForm &form, std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages,
                    const std::function<void(TDeviceSettings &)> &set) {
    ASSERT_NO_FATAL_FAILURE(StartWith(form, messages, set));
    WatchKinds(kinds);
}

// The multitone's impedance meter of connection type 3 at 0 dBm0 on 135 Ohm, its comb from 2.5 to 255 kHz, a
// load of 1 kOhm with 10 nF across at the lead ends.
constexpr MttsImpedanceSetup ImpedanceAt0Dbm0 = {{"t3-135-0-640-r2", 3, 135, 0, 256, 2}, 255, MttsCalibration::None};

const PlaybackRow Rows[] = {
    {"SIN", 1,
     [](TMainForm &form, SimInstrument &, std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages) {
         StartGenerator(form, kinds, messages, [](TDeviceSettings &d) { d.Sin.State = 1; });
     }},
    {"SIN2", 2,
     [](TMainForm &form, SimInstrument &, std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages) {
         StartGenerator(form, kinds, messages, [](TDeviceSettings &d) { d.Sin2.State = 1; });
     }},
    {"MTTS", 3,
     [](TMainForm &form, SimInstrument &, std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages) {
         StartGenerator(form, kinds, messages, [](TDeviceSettings &d) {
             d.ConnectionType = 4;
             d.Mtts.State = 1;
         });
     }},
    {"PRBS", 4,
     [](TMainForm &form, SimInstrument &, std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages) {
         StartGenerator(form, kinds, messages, [](TDeviceSettings &d) { d.Rnd.State = 1; });
     }},
    {"NOISE", 5,
     [](TMainForm &form, SimInstrument &, std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages) {
         StartGenerator(form, kinds, messages, [](TDeviceSettings &d) { d.Noise.State = 1; });
     }},
    {"MTTS impedance", 3,
     [](TMainForm &form, SimInstrument &sim, std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages) {
         StartMttsImpedance(form, sim, ImpedanceAt0Dbm0, kinds, messages);
         sim.WithApplication([](SimDspApplication &app) { app.SetSelectiveLine({1000, 10e-9}); });
     }},
};

// Each mode recorded live on the simulated instrument and played back after the measurement's Стоп (which mutes
// the instrument's generator), after each value above was changed, and after a restart: every block shows in
// playback what it showed live, to the last digit shown.
class PlaybackEqualsLiveRowTest : public PlaybackEqualsLiveTest, public ::testing::WithParamInterface<PlaybackRow> {};

TEST_P(PlaybackEqualsLiveRowTest, EveryBlockPlaysBackWhatItShowedLive) {
    const PlaybackRow &row = GetParam();
    SimInstrument &sim = Instrument();
    TMainForm &form = StartOnInstrument();
    const QString saved = dir.path(QStringLiteral("Data/%1.idx").arg(QString::fromUtf8(row.name).replace(' ', '_')));
    ASSERT_NO_FATAL_FAILURE(RecordLive(form, sim, row, saved));
    for (const OutsideValue &value : OutsideValues) {
        value.change(*this);
        ASSERT_TRUE(value.changed(*this)) << row.name << ": " << value.value;
        ASSERT_NO_FATAL_FAILURE(PlayBack(row, value.value, saved));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PlaybackEqualsLiveRowTest, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<PlaybackRow> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The meter's state and model, calibration and all, as one value to compare.
bool SameImpedanceState(const TImpedanceMeterState &a, const TImpedanceMeterState &b) {
    const TImpedanceModel &x = a.Model;
    const TImpedanceModel &y = b.Model;
    return a.State == b.State && x.Calibrated == y.Calibrated && x.Rp == y.Rp && x.Cp == y.Cp && x.Rs == y.Rs &&
           x.Ls == y.Ls && x.OpenSteps == y.OpenSteps && x.LoadSteps == y.LoadSteps && x.ShortSteps == y.ShortSteps &&
           std::memcmp(x.MagnitudeCorrection, y.MagnitudeCorrection, sizeof x.MagnitudeCorrection) == 0 &&
           std::memcmp(x.PhaseCorrection, y.PhaseCorrection, sizeof x.PhaseCorrection) == 0;
}

TImpedanceMeterState ImpedanceStateInForce() {
    return {ImpedanceCalState, ImpedanceModel};
}

// A way a playback ends, and whether it first ran past the recording's end and began again.
struct PlaybackEnd {
    const char *name;
    bool loops;
    std::function<void(TMainForm &)> end;
};

const PlaybackEnd PlaybackEnds[] = {
    {"the main window's playback button", false, [](TMainForm &form) { form.Button_PlayData->click(); }},
    {"the bar's own close", false, [](TMainForm &) { PlayForm->close(); }},
    {"the bar destroyed with its owner", false, [](TMainForm &) { delete PlayForm.data(); }},
    {"the playback button after a loop", true, [](TMainForm &form) { form.Button_PlayData->click(); }},
    {"the bar's close after a loop", true, [](TMainForm &) { PlayForm->close(); }},
    // A configuration the user loads during the playback goes into the user's settings; the meter's state is not one.
    {"a configuration loaded during it, then the playback button", false,
     [](TMainForm &form) {
         EXPECT_TRUE(LoadConfiguration(form.ConfigDir + QStringLiteral("users.cfg")));
         form.Button_PlayData->click();
     }},
};

// The user calibrates the MTTS impedance meter live, then plays back a recording the meter made uncalibrated.
// The playback reads its blocks with the recording's meter, but however it ends, the user's calibration is in
// force again, the same to the last bit.
TEST_F(PlaybackEqualsLiveTest, ThePlaybacksEndPutsTheUsersImpedanceCalibrationBack) {
    const PlaybackRow &row = Rows[std::size(Rows) - 1];
    ASSERT_STREQ(row.name, "MTTS impedance");
    SimInstrument &sim = Instrument();
    TMainForm &form = StartOnInstrument();
    const QString saved = dir.path(QStringLiteral("Data/uncalibrated.idx"));
    ASSERT_NO_FATAL_FAILURE(RecordLive(form, sim, row, saved));
    ASSERT_FALSE(ImpedanceModel.Calibrated);

    // The link's watch outlives a case that fails during its run, until the fixture stops the measurement.
    static std::vector<int32_t> kinds;
    // The user's own set-up, which the meter calibrates itself on, at another level than the recording's.
    const MttsImpedanceSetup users = {{"t3-135-m10-640-r2", 3, 135, -10, 256, 2}, 240, MttsCalibration::Full};
    ASSERT_NO_FATAL_FAILURE(StartMttsImpedance(form, sim, users, kinds, messages));
    // The calibration as the settings window's apply starts it.
    ASSERT_NO_FATAL_FAILURE(CalibrateOnOpenThenShortedEnds(sim, kinds));
    ASSERT_TRUE(Settle(sim, kinds, {1000, 10e-9}));
    ASSERT_TRUE(form.StopMeasurement(QString(), false));
    ASSERT_TRUE(SaveConfiguration(form.ConfigDir + QStringLiteral("users.cfg"), false));
    const TImpedanceMeterState calibrated = ImpedanceStateInForce();
    ASSERT_TRUE(calibrated.Model.Calibrated);

    for (const PlaybackEnd &way : PlaybackEnds) {
        openAnswer = saved;
        TR9_PlayData *play = PlayedToItsEnd(form);
        ASSERT_NE(play, nullptr) << way.name;
        if (way.loops) {
            ASSERT_TRUE(play->Step()) << way.name;
            ASSERT_LT(play->Position(), play->IndexSize()) << way.name << ": the playback began again";
        }
        // The playback reads its blocks with the meter the recording was made with.
        EXPECT_FALSE(ImpedanceModel.Calibrated) << way.name;
        way.end(form);
        ASSERT_TRUE(WaitUntil([] { return PlayForm.isNull(); }, 30)) << way.name;
        EXPECT_FALSE(PlaybackOn) << way.name;
        EXPECT_TRUE(SameImpedanceState(ImpedanceStateInForce(), calibrated))
            << way.name << ": state " << ImpedanceCalState << ", calibrated " << ImpedanceModel.Calibrated;
        messages.clear();
    }
}

} // namespace


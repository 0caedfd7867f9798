#include "MttsImpedanceRun.h"
#include "PlaybackLiveFixture.h"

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

} // namespace


#pragma once

#include "DemoFixture.h"
#include "MttsImpedanceRun.h"
#include "SimulatedInstrument.h"
#include "support/PackedValue.h"
#include "support/SaveDialogAnswers.h"

#include "chartlib/Chartlib.h"
#include "engine/AnalysisCarry.h"
#include "engine/Calibration.h"
#include "engine/EngineBuffers.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/ResultArrays.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "shell/DataCommandServices.h"
#include "shell/FileChoice.h"
#include "shell/StatusBar2.h"
#include "sim/SimDspApplication.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/playback/Play_form.h"
#include "storage/playback/Tr9_playdata.h"
#include "storage/recording/RecordStreams.h"
#include "storage/recording/RecordingFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <map>
#include <vector>

// A recording made live on the simulated instrument and played back through the playback bar, with what the
// windows show of each block compared, and the values a block's analysis reads besides its samples changed
// between the two.

// Every parameter row's value, as the program formats it for the user.
inline std::vector<QString> ShownParameterRows() {
    std::vector<QString> shown;
    for (float *slot : ParamResultSlots)
        shown.push_back(slot ? FormatValue(*slot) : QString());
    return shown;
}

// What the windows show of one block: every parameter row's value and every point of the comb's curves, each
// as the program formats it for the user.
inline std::vector<QString> ShownReadings() {
    std::vector<QString> shown = ShownParameterRows();
    const TResultArrays &r = ResultArrays;
    const int32_t n = LineResultCount();
    for (const float *array : {r.Phase, r.Frequency, r.Attenuation, r.GroupDelay, r.SignalToNoise, r.BitLoading,
                               r.ImpedanceModulus, r.Resistance, r.Reactance, r.ImpedancePhase, r.Capacitance,
                               r.MismatchCoefficient, r.MismatchAttenuation})
        for (int32_t i = 0; i < n; ++i)
            shown.push_back(FormatValue(array[i]));
    return shown;
}

// One mode measured on the simulated instrument: its settings before Старт (and Старт itself where the mode's
// set-up starts the instrument) and the signal kind its blocks are analysed as.
struct PlaybackRow {
    const char *name;
    int32_t kind;
    std::function<void(TMainForm &, SimInstrument &, std::vector<int32_t> &, const std::vector<MessageRequest> &)>
        start;
};

class PlaybackEqualsLiveTest : public DemoWindowTest {
public:
    void SetUp() override {
        DemoWindowTest::SetUp();
        SetChartDialogs({AnswerSaveDialogs(saveRequests, saveAnswers), {}, {}});
        SetFileChoiceHandler([this](const TFileChoice &) { return openAnswer; });
    }
    void TearDown() override {
        if (PlayForm)
            delete PlayForm.data();
        // A case that failed during its run leaves no measurement running for the next one.
        if (window && !window->Button_Start->isEnabled())
            window->StopMeasurement(QString(), false);
        SetFileChoiceHandler({});
        SetChartDialogs({});
        PlaybackOn = false;
        DemoWindowTest::TearDown();
    }

    void ChangeSampleRate(float maxFrequency) {
        window->SetFrequencyPanel(maxFrequency);
        EXPECT_TRUE(window->ApplySampleRate(false));
    }

    // The program closed and started again: the main window anew, and the engine's values as the process starts.
    void Restart() {
        window.reset();
        GenRangeStep = 1;
        ImpedanceModel = TImpedanceModel{};
        ImpedanceCalState = -2;
        ResetAnalysisCarry();
        WritableDeviceSettings() = DefaultDeviceSettings();
        StartOnInstrument();
    }

    TMainForm &StartOnInstrument() {
        dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
        TMainForm &form = Start();
        form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
        messages.clear();
        return form;
    }

    // Every block and SYNC result the link hands over from now on, as the windows show it once it is analysed, by
    // its step.
    void WatchReadings() {
        notedSteps = RecordedSteps();
        const auto deliver = DspIo->OnAdcArray;
        DspIo->OnAdcArray = [this, deliver](TDspIo9 *sender, const int16_t *samples, uint32_t n, uint32_t t) {
            deliver(sender, samples, n, t);
            NoteLiveReadings();
        };
        const auto deliverSync = DspIo->OnSyncMet;
        DspIo->OnSyncMet = [this, deliverSync](TDspIo9 *sender, uint32_t value) {
            deliverSync(sender, value);
            NoteLiveReadings();
        };
    }

    static qint64 RecordedSteps() {
        return QFileInfo(RecordingFileNames()[0]).size() / qint64(sizeof(IndexRecord));
    }

    // What the windows show once an event of the instrument was handled and recorded, by the number of the
    // recording's steps written so far: two steps of one time (a block and a result that followed it) are told
    // apart, and an event the recording took no step for (one handled while the Stop goes on) is left out.
    void NoteLiveReadings() {
        const qint64 steps = RecordedSteps();
        if (steps > notedSteps) {
            live[steps] = shown();
            liveKinds[steps] = SignalKind;
        }
        notedSteps = steps;
    }

    static std::vector<double> IndexTimes(const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<double> times;
        for (qsizetype at = 0; at + qsizetype(sizeof(IndexRecord)) <= bytes.size(); at += sizeof(IndexRecord)) {
            IndexRecord record;
            std::memcpy(&record, bytes.constData() + at, sizeof record);
            times.push_back(ValueOf(record.Time));
        }
        return times;
    }

    // Records the row's mode from its Старт for a few blocks of its kind, and saves the recording at Стоп.
    void RecordLive(TMainForm &form, SimInstrument &sim, const PlaybackRow &row, const QString &saved) {
        form.Button_SaveData->click();
        ASSERT_TRUE(RecordingOn) << row.name;
        std::vector<int32_t> kinds;
        ASSERT_NO_FATAL_FAILURE(row.start(form, sim, kinds, messages)) << row.name;
        WatchReadings();
        ASSERT_TRUE(WaitUntil(
            [&] { return std::count(kinds.begin(), kinds.end(), row.kind) >= 6; }, 120))
            << row.name << ": " << kinds.size() << " blocks";
        recordedMaxFrequency = DeviceSettings->MaxFrequency;
        saveAnswers = {saved};
        ASSERT_TRUE(form.StopMeasurement(QString(), false)) << row.name;
        ASSERT_EQ(DspIo, nullptr) << row.name;
    }

    // Просмотр of the saved recording, stepped record by record to its end (and on, as the playback loops, for
    // each further pass): every block that was recorded live shows what it showed live.
    void PlayBack(const PlaybackRow &row, const char *between, const QString &saved, int passes = 1) {
        TMainForm &form = *window;
        openAnswer = saved;
        form.Button_PlayData->click();
        auto *bar = qobject_cast<TPlayForm *>(PlayForm.data());
        ASSERT_NE(bar, nullptr) << row.name << ' ' << between;
        bar->Button_Start->click();
        bar->Button_Stop->click();
        TR9_PlayData *play = bar->PlayData();
        ASSERT_NE(play, nullptr);
        int compared = 0;
        for (int pass = 0; pass < passes; ++pass)
            do {
                ASSERT_TRUE(play->Step()) << row.name << ' ' << between;
                const qint64 step = play->Position() / qint64(sizeof(IndexRecord));
                const auto at = live.find(step);
                if (at == live.end() || SignalKind != row.kind) {
                    // A block the live run read as the row's kind is read so in playback too (not settling afresh).
                    ASSERT_TRUE(at == live.end() || liveKinds[step] != row.kind)
                        << row.name << ' ' << between << ", pass " << pass << ": the block at step " << step
                        << " read as kind " << SignalKind;
                    continue;
                }
                ++compared;
                const std::vector<QString> played = shown();
                ASSERT_EQ(played.size(), at->second.size()) << row.name << ' ' << between << ", pass " << pass;
                for (std::size_t i = 0; i < played.size(); ++i)
                    ASSERT_EQ(played[i], at->second[i]) << row.name << ' ' << between << ", pass " << pass
                                                        << ": reading " << i << " of the block at step " << step;
            } while (play->Position() < play->IndexSize());
        EXPECT_GE(compared, 3 * passes) << row.name << ' ' << between;
        EXPECT_TRUE(messages.empty()) << row.name << ' ' << between << ": " << messages.front().text.toStdString();
        form.Button_PlayData->click();
        EXPECT_FALSE(PlaybackOn) << row.name << ' ' << between;
        ASSERT_TRUE(WaitUntil([] { return PlayForm.isNull(); }, 30)) << row.name << ' ' << between;
        messages.clear();
    }

    // What a row's windows show; a mode with windows of its own adds theirs.
    std::function<std::vector<QString>()> shown = ShownReadings;
    std::map<qint64, std::vector<QString>> live;
    std::map<qint64, int32_t> liveKinds;
    qint64 notedSteps = 0;
    float recordedMaxFrequency = 0;
    std::vector<TSaveDialogRequest> saveRequests;
    std::vector<QString> saveAnswers;
    QString openAnswer;
};

// A value that a block's analysis reads besides the block's samples, where it comes from live and in a playback,
// and a change of it between the live run and the playback, with a check that the change took place. The
// changes add up from the measurement's Стоп on, and the recording is played back after each.
struct OutsideValue {
    const char *value;
    const char *live;
    const char *playback;
    std::function<void(PlaybackEqualsLiveTest &)> change;
    std::function<bool(const PlaybackEqualsLiveTest &)> changed;
};

inline const OutsideValue OutsideValues[] = {
    {"the generator's output stage", "chosen by the generator's level, load, reference and connection type in force",
     "the same choice from the recorded settings", [](PlaybackEqualsLiveTest &) {},
     [](const PlaybackEqualsLiveTest &) {
         // The measurement's Стоп told the instrument to mute its generator, which raises the output stage.
         int kind = -1;
         Instrument().WithApplication([&](SimDspApplication &app) { kind = app.Checker().Commands().Generator().kind; });
         return kind == 0 && GenRangeStep == 1;
     }},
    {"the output stage a louder generator's command chose", "as above", "as above",
     [](PlaybackEqualsLiveTest &) {
         TDeviceSettings &d = WritableDeviceSettings();
         d.Sin.Level = 20;
         GenAmplitude(d.Sin.Level, d.GenImpedance, d.GenRef, d.ConnectionType, d.GenLowImpedance,
                      SingleToneLimits.Amplitude, SingleToneLimits.Limit);
     },
     [](const PlaybackEqualsLiveTest &) { return GenRangeStep == -1; }},
    {"the connection type, the generator's load and levels", "the settings in force", "the recorded settings",
     [](PlaybackEqualsLiveTest &) {
         TDeviceSettings &d = WritableDeviceSettings();
         d.ConnectionType = 4;
         d.GenImpedance = d.MeterImpedance = 600;
         d.Mtts.State = d.Sin2.State = d.Rnd.State = d.Noise.State = 0;
         d.Sin.State = 1;
         d.Mtts.Level = d.Sin2.Level = d.Rnd.Level = d.Noise.Level = d.Mirvak.SinLevel = 10;
     },
     [](const PlaybackEqualsLiveTest &) { return DeviceSettings->ConnectionType == 4 && DeviceSettings->Mtts.Level == 10; }},
    {"the meter's input range", "the settings in force", "the recorded settings",
     [](PlaybackEqualsLiveTest &) { WritableDeviceSettings().MaxLevelIndex = 0; },
     [](const PlaybackEqualsLiveTest &) { return DeviceSettings->MaxLevelIndex == 0; }},
    {"the averaging interval", "the settings in force", "the recorded settings",
     [](PlaybackEqualsLiveTest &) { WritableDeviceSettings().AveragingInterval = 600; },
     [](const PlaybackEqualsLiveTest &) { return DeviceSettings->AveragingInterval == 600; }},
    {"the sample rate and block size", "the settings in force", "the recorded settings",
     [](PlaybackEqualsLiveTest &test) { test.ChangeSampleRate(test.recordedMaxFrequency == 1024 ? 256 : 1024); },
     [](const PlaybackEqualsLiveTest &test) { return DeviceSettings->MaxFrequency != test.recordedMaxFrequency; }},
    {"the instrument's calibration image", "the instrument's identification", "the recording's header",
     [](PlaybackEqualsLiveTest &) { std::fill(std::begin(EepromImage), std::end(EepromImage), uint8_t(0x5A)); },
     [](const PlaybackEqualsLiveTest &) { return EepromImage[140] == 0x5A; }},
    {"the results kept from the session's other measurements", "what the earlier blocks left",
     "the recording's own, from the state its first block began with",
     [](PlaybackEqualsLiveTest &) {
         // A noise spectrum, a line response, a cable and a loop as another measurement of this session left them,
         // fresh at the recording's time.
         TNoiseReference &noise = EngineBuffers.NoiseReference;
         noise.Stamp = NowStamp;
         noise.Impedance = 600;
         noise.Count = 128;
         for (int32_t i = 0; i < noise.Count; ++i) {
             noise.Frequencies[i] = 20.0f * float(i + 1);
             noise.Levels[i] = -70;
         }
         std::fill(std::begin(LineAfc.Attenuation), std::end(LineAfc.Attenuation), 12.0f);
         CableLengthKm = 7.5f;
         CableModelIndex = 4;
         LastLoopResistance = {300, NowStamp};
         LastCapacitance102 = {120, NowStamp};
         ReferenceFreshness = {true, true, true};
     },
     [](const PlaybackEqualsLiveTest &) { return CableLengthKm == 7.5f && LineAfc.Attenuation[0] == 12.0f; }},
    {"all the engine's values, after a restart", "as above", "as above",
     [](PlaybackEqualsLiveTest &test) { test.Restart(); }, [](const PlaybackEqualsLiveTest &) { return GenRangeStep == 1 && PlaybackOn == false; }},
};


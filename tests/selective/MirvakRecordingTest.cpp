#include "SelectiveFixture.h"
#include "support/PackedValue.h"

#include "link/SelectiveRig.h"

#include "support/TempProgramDir.h"

#include "engine/RandomEventAnalysis.h"
#include "engine/ResultSlots.h"
#include "engine/SstResultItem.h"
#include "engine/evaluation/DispatchTargets.h"
#include "link/Library.h"
#include "link/connection/ConnectionServices.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakRecording.h"
#include "selective/MirvakRun.h"
#include "selective/SstResultProcessing.h"
#include "selective/SstSettingsSnapshot.h"
#include "state/DeviceSettingsInForce.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "storage/RecordTick.h"
#include "storage/SettingsLayer.h"
#include "storage/playback/PlaybackServices.h"
#include "storage/playback/Tr9_playdata.h"
#include "storage/recording/CutRecording.h"
#include "storage/recording/RecordStreams.h"
#include "storage/recording/RecordingServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

template <typename T> void Put(QByteArray &out, T value) {
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}
template <typename T> void PutAll(QByteArray &out, std::initializer_list<T> values) {
    for (T v : values)
        Put(out, v);
}

constexpr double Second = 1.0 / 86400;

// What playback must give back: the result holder and the work record as the live run left them.
struct TSelectiveState {
    std::vector<int32_t> Bins;
    std::vector<double> Re, Im;
    std::vector<uint32_t> Freq;
    int32_t LastSlot, WriteSlot, CurrentBin;
    std::vector<float> BinPower, BinLevel, BinWeighted, PointFreq, Afc, AfcCal;
    std::vector<double> BinTime;
    int32_t PointCount, HighestBin, AfcValid;
    float Frequency, Level, Noise;
    std::vector<float> R, ZMod, BinPhase;

    static TSelectiveState Now() {
        const TSST_Param2 &h = *SstParam;
        const TMirvakWorkArrays &w = MirvakWorkArrays;
        return {h.Bins,
                h.ReSlots,
                h.ImSlots,
                h.FreqSlots,
                h.LastSlot,
                h.WriteSlot,
                h.CurrentBin,
                w.BinPower,
                w.BinLevel,
                w.BinWeighted,
                w.PointFreq,
                w.Afc,
                w.AfcCal,
                w.BinTime,
                w.PointCount,
                w.HighestBin,
                MirvakCalAfcValid,
                ResultValue(SlotMirvakFrequency),
                ResultValue(SlotMirvakLevel),
                ResultValue(SlotMirvakNoise),
                w.R,
                w.ZMod,
                w.BinPhase};
    }
    bool operator==(const TSelectiveState &) const = default;
};

// A selective run recorded through the live chain (the item as the main window builds it, the engine's
// SST frame step, the recorder's tick) and played back from its files.
class MirvakRecordingTest : public SelectiveTest {
protected:
    void SetUp() override {
        SelectiveTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data")));
        InstanceNumber = 1;
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request.text);
            return int(IdYes);
        });
        RecordingServices() = {};
        PlaybackServices() = {};
        RegisterRecorder();
        RegisterMirvakRecording();
        MirvakResultProcessing = ProcessMirvakResult;
        CloseRecordFiles();
        RecordingOn = true;
        RecordChangeMask = 0;
        settings.Lmin = -150;
    }
    void TearDown() override {
        CloseRecordFiles();
        RecordingServices() = {};
        PlaybackServices() = {};
        ConnectionServices().RecordTick = {};
        DispatchTargets().RecordChange = {};
        MirvakResultProcessing = {};
        SetMessageBoxHandler({});
        RecordingOn = false;
        PlaybackOn = false;
        SelectiveTest::TearDown();
    }

    // An AFC sub-mode (0, or -1 its calibration) over a preset plan, its curve relative to its least
    // attenuated point.
    void AfcSettings(int subMode, std::initializer_list<float> plan) {
        settings.ConnectionType = 2;
        settings.AfcRef = 0;
        settings.Mirvak.SubMode = int8_t(subMode);
        settings.Mirvak.DeviceSubMode = 3;
        PresetList(plan);
    }

    // A run starts: the results reset (which raises the work state for the recorder).
    void StartRun() {
        SeedEngineRandom(3);
        ResetMirvakResults();
    }

    // One item as the main window hands it on: type 0 an item, 1 the end of a scan, 2 the end of a pass.
    void Item(double re, double im, double kHz, bool stamped, int type = 0) {
        ItemOfCode(re, im, kHz > 0 ? FreqCode(kHz) : 0u, stamped, type);
    }
    void ItemOfCode(double re, double im, uint32_t code, bool stamped, int type) {
        now += 0.01 * Second;
        NowStamp = now;
        SstResultItem = {re, im, code, stamped && settings.Mirvak.SubMode != 1 ? 1 : 0};
        if (type != 0) {
            SstResultItem.SstNotScan = 1;
            RecordChangeMask |= 0x40;
        }
        ProcessSstResult();
    }

    // Every bin of the scan once, a tone at 12 kHz over a low floor, then the end of the sweep.
    void Sweep(double toneAmplitude, int type) {
        const std::vector<int32_t> bins = SstParam->Bins;
        for (int32_t bin : bins) {
            const double f = bin * double(settings.Mirvak.B);
            Item(std::fabs(f - 12) < 0.01 ? toneAmplitude : 10, 3, f, true);
        }
        Item(0, 0, 0, true, type);
    }

    // An AFC pass over the three plan points: three items each, the last one stamped; amplitudes per point.
    void AfcPass(std::initializer_list<double> amplitudes) {
        double f = 10;
        for (double a : amplitudes) {
            for (int i = 0; i < 3; ++i)
                Item(a, -a / 2, f, i == 2);
            f += 10;
        }
        Item(0, 0, 0, true, 2);
    }

    // The recording ends, the live state is forgotten and the recording is played back to its last record.
    void PlayBack() {
        CloseRecordFiles();
        // The user answered the recording's save: it ended, and the next start keeps nothing of it.
        EndRecordingMark();
        RecordingOn = false;
        ResetMirvakCalibration();
        DeleteSstParam();
        for (int32_t slot = 0; slot < MirvakResultSlotCount; ++slot)
            SetResult(ResultSlot(SlotMirvakFrequency + slot), NoValue);
        SeedEngineRandom(3);
        PlaybackOn = true;
        play = TR9_PlayData::Open(Base());
        ASSERT_NE(play, nullptr);
        const int64_t records = play->IndexSize() / int64_t(sizeof(IndexRecord));
        for (int64_t i = 0; i < records; ++i)
            ASSERT_TRUE(play->Step()) << "record " << i;
        ASSERT_NE(SstParam, nullptr);
    }

    QString Base() const { return dir.path(QStringLiteral("Data/R9_WriteData1")); }
    QString FileName(const char *extension) const { return Base() + QLatin1String(extension); }

    TempProgramDir dir;
    std::vector<QString> messages;
    std::unique_ptr<TR9_PlayData> play;
    double now = 46000.25;
};

// Recording is switched on after the first sweep of a scan: its first work state carries what that sweep
// left in the bins, on which the recorded second sweep averages.
TEST_F(MirvakRecordingTest, AScanRecordedFromItsSecondSweepComesBackAsTheLiveRunLeftIt) {
    settings.Mirvak.SubMode = 1;
    settings.Mirvak.B = 0.1f;
    settings.Mirvak.Fc1 = 10;
    settings.Mirvak.FcN = 14;
    settings.AveragingInterval = 2; // the bins' averaging depends on the recorded times
    RecordingOn = false;
    StartRun();
    Sweep(1e4, 1);
    RecordingOn = true;
    Sweep(3e4, 2);
    const TSelectiveState live = TSelectiveState::Now();
    ASSERT_GT(ValueOf(live.HighestBin), 40);
    ASSERT_NE(ValueOf(live.Frequency), NoValue);
    PlayBack();
    const TSelectiveState replayed = TSelectiveState::Now();
    EXPECT_EQ(replayed.Bins, ValueOf(live.Bins));
    EXPECT_EQ(replayed.Re, ValueOf(live.Re));
    EXPECT_EQ(replayed.CurrentBin, ValueOf(live.CurrentBin));
    EXPECT_EQ(replayed.BinPower, ValueOf(live.BinPower));
    EXPECT_EQ(replayed.BinTime, ValueOf(live.BinTime));
    EXPECT_EQ(replayed.BinLevel, ValueOf(live.BinLevel));
    EXPECT_EQ(replayed.HighestBin, ValueOf(live.HighestBin));
    EXPECT_EQ(replayed.Frequency, ValueOf(live.Frequency));
    EXPECT_EQ(replayed.Level, ValueOf(live.Level));
    EXPECT_EQ(replayed.Noise, ValueOf(live.Noise));
    EXPECT_EQ(replayed.BinWeighted, ValueOf(live.BinWeighted));
    EXPECT_EQ(replayed.PointFreq, ValueOf(live.PointFreq));
    EXPECT_EQ(replayed.LastSlot, ValueOf(live.LastSlot));
    EXPECT_EQ(replayed.WriteSlot, ValueOf(live.WriteSlot));
    EXPECT_EQ(replayed.Freq, ValueOf(live.Freq));
    EXPECT_EQ(replayed.Im, ValueOf(live.Im));
    EXPECT_TRUE(replayed == live);
    // At its end the recording plays again from the start and ends in the same state.
    const int64_t records = play->IndexSize() / int64_t(sizeof(IndexRecord));
    for (int64_t i = 0; i < records; ++i)
        ASSERT_TRUE(play->Step());
    EXPECT_TRUE(TSelectiveState::Now() == live);
    EXPECT_TRUE(messages.empty());
}

// The items of one pass of the simulated instrument's selective program over the plan, with the
// generator on (in a scan, the sine at 10 kHz).
std::vector<SstEvent> SimulatedPass(int subMode, const std::vector<double> &plan) {
    SelectiveRig rig;
    EXPECT_EQ(rig.status, 0);
    if (rig.status != 0)
        return {};
    if (subMode == 1) {
        rig.settings.Sin.F1 = 10;
        rig.settings.Sin.Level = -10;
        EXPECT_TRUE(G9_setSinSst());
    }
    MirvakBlock &m = rig.settings.Mirvak;
    m.RunActive = 1;
    m.B = 0.1f;
    m.SubMode = int8_t(subMode);
    m.SinOn = 1;
    m.SinLevel = -10;
    m.Options = 0;
    rig.SetPlan(plan);
    EXPECT_TRUE(R9_setSST());
    EXPECT_TRUE(rig.WaitForEnd(2));
    return rig.events;
}

// Passes of the simulated instrument in a scan, an AFC, a level monitoring and an impedance sub-mode,
// recorded and played back.
TEST_F(MirvakRecordingTest, SimulatedPassesComeBackAsTheLiveRunLeftThem) {
    struct Case {
        int subMode, deviceSubMode;
        std::vector<double> plan;
        int16_t connectionType;
    };
    const Case cases[] = {{1, 1, {9, 11}, 2}, {0, 3, {10, 20, 30}, 2}, {2, 5, {10, 20}, 2}, {3, 1, {10, 20, 30}, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subMode);
        const std::vector<SstEvent> items = SimulatedPass(c.subMode, c.plan);
        ASSERT_GT(items.size(), c.plan.size());
        DeviceSettingsInForce() = &settings;
        settings.ConnectionType = c.connectionType;
        settings.Mirvak.SubMode = int8_t(c.subMode);
        settings.Mirvak.DeviceSubMode = int8_t(c.deviceSubMode);
        settings.Mirvak.B = 0.1f;
        settings.Mirvak.Fc1 = float(c.plan.front());
        settings.Mirvak.FcN = float(c.plan.back());
        std::vector<float> plan(c.plan.begin(), c.plan.end());
        for (std::size_t i = 0; i < plan.size(); ++i)
            settings.Mirvak.Set[i] = {plan[i], 1};
        settings.Mirvak.SetCount = int8_t(plan.size());
        settings.Mirvak.Flags = 0;
        RecordingOn = true;
        StartRun();
        for (const SstEvent &e : items)
            ItemOfCode(e.Re, e.Im, e.dP, e.T != 0, e.SstEnd);
        const TSelectiveState live = TSelectiveState::Now();
        ASSERT_NE(ValueOf(live.Frequency), NoValue);
        PlayBack();
        EXPECT_TRUE(TSelectiveState::Now() == live);
        EXPECT_EQ(MirvakWorkArrays.BinLevel, ValueOf(live.BinLevel));
        if (c.subMode == 3)
            EXPECT_NE(ValueOf(live.ZMod[0]), NoValue) << "the impedance curve was measured";
        EXPECT_TRUE(messages.empty());
        play.reset();
        PlaybackOn = false;
        ResetMirvakCalibration();
    }
}

// Level monitoring averaged over time: the end of a pass averages its last point once more, and playback,
// which hands the pass's closing item on only with a whole group, shows that point's level as the live
// run left it all the same.
TEST_F(MirvakRecordingTest, ALevelMonitoringRunShowsItsLastPointAsTheLiveRunLeftIt) {
    settings.ConnectionType = 2;
    settings.AveragingInterval = 10;
    settings.Mirvak.SubMode = 2;
    settings.Mirvak.DeviceSubMode = 5;
    settings.Mirvak.B = 0.1f;
    PresetList({10, 20});
    StartRun();
    for (double amplitude : {1000.0, 300.0}) {
        for (double f : {10.0, 20.0})
            for (double offset : {0.0, -0.2, -0.1, 0.2, 0.1})
                Item(amplitude, amplitude / 3, f + offset, offset == 0.1);
        Item(0, 0, 0, true, 2);
    }
    const TSelectiveState live = TSelectiveState::Now();
    ASSERT_NE(ValueOf(live.Level), NoValue);
    const float attenuation = ResultValue(SlotMirvakAttenuation);
    PlayBack();
    EXPECT_EQ(ResultValue(SlotMirvakLevel), ValueOf(live.Level));
    EXPECT_EQ(ResultValue(SlotMirvakAttenuation), attenuation);
    EXPECT_TRUE(TSelectiveState::Now() == live);
    EXPECT_TRUE(messages.empty());
}

// An AFC calibration pass, then an AFC run on it: playback restarts the selective work when the sub-mode
// changes, and the calibration the live run used comes back with the work state.
TEST_F(MirvakRecordingTest, AnAfcRunOnItsCalibrationComesBackAsTheLiveRunLeftIt) {
    settings.Mirvak.AfcCalDb = 6;
    AfcSettings(-1, {10, 20, 30});
    StartRun();
    AfcPass({1000, 100, 10});
    ASSERT_EQ(MirvakCalAfcValid, 1);
    settings.Mirvak.SubMode = 0;
    RecordChangeMask |= 0x01; // the start of the run writes the changed settings
    StartRun();
    AfcPass({1000, 800, 10});
    AfcPass({900, 700, 20});
    const TSelectiveState live = TSelectiveState::Now();
    ASSERT_EQ(ValueOf(live.PointCount), 3);
    // Every item is one 24-byte record as the main window built it; the first one opened the recording.
    QByteArray first;
    Put(first, 1000.0);
    Put(first, -500.0);
    Put(first, FreqCode(10));
    Put<int32_t>(first, 0);
    const QByteArray sst = dir.read(QStringLiteral("Data/R9_WriteData1.sst"));
    EXPECT_EQ(sst.size(), 3 * 10 * 24);
    EXPECT_EQ(sst.left(24), first);
    ASSERT_NE(ValueOf(live.Afc[1]), NoValue);
    PlayBack();
    const TSelectiveState replayed = TSelectiveState::Now();
    EXPECT_EQ(replayed.AfcValid, 1);
    EXPECT_EQ(replayed.AfcCal, ValueOf(live.AfcCal));
    EXPECT_EQ(replayed.Afc, ValueOf(live.Afc));
    EXPECT_EQ(replayed.Freq, ValueOf(live.Freq));
    EXPECT_TRUE(replayed == live);
    EXPECT_TRUE(messages.empty());
}

// The selective work the user's live run left in force, as the next run and the page read it: the calibration
// flags, the leads' values, the calibration arrays, the curves, the holder and what a settings change asks to
// calibrate again.
struct TUsersSelectiveWork {
    std::vector<int32_t> Flags;
    std::vector<float> Leads;
    std::vector<float> AfcCal, CalOpenRe, CalLoadRe, ZOpenRe, Afc, BinLevel, PointFreq;
    int32_t SettingsChanged;
    const TSST_Param2 *Holder;
    std::vector<int32_t> Bins;
    float SelectionFreq;
    bool PassUnderWay;

    static TUsersSelectiveWork Now() {
        const TMirvakWorkArrays &w = MirvakWorkArrays;
        return {{MirvakCalOpenValid, MirvakCalShortValid, MirvakCalLoadValid, MirvakCalAfcValid, MirvakZOpenValid,
                 MirvakZShortValid},
                {MirvakLeadsCapacitance, MirvakLeadsInductance, MirvakLeadsResistance},
                w.AfcCal,
                w.CalOpenRe,
                w.CalLoadRe,
                w.ZOpenRe,
                w.Afc,
                w.BinLevel,
                w.PointFreq,
                MirvakSettingsChanged(),
                SstParam,
                SstParam ? SstParam->Bins : std::vector<int32_t>{},
                MirvakSelectionFreq,
                MirvakPassUnderWay()};
    }
    bool operator==(const TUsersSelectiveWork &) const = default;
};

// A recording of an AFC calibration played back over the user's own AFC calibration of another plan and four-pole,
// and over leads calibrated live: the playback measures with the recording's calibration, and however it ends the
// user's work is in force again, the same to the last bit.
TEST_F(MirvakRecordingTest, APlaybacksEndPutsTheUsersSelectiveWorkBack) {
    settings.Mirvak.AfcCalDb = 6;
    AfcSettings(-1, {10, 20, 30});
    StartRun();
    AfcPass({1000, 100, 10});
    ASSERT_EQ(MirvakCalAfcValid, 1);
    CloseRecordFiles();
    EndRecordingMark();
    RecordingOn = false;
    const std::vector<float> recordedCalibration = MirvakWorkArrays.AfcCal;

    // The user's own run after the recording: another plan and four-pole, calibrated and measured.
    settings.Mirvak.AfcCalDb = 2;
    AfcSettings(-1, {10, 20, 30, 40});
    StartRun();
    AfcPass({500, 400, 50, 5});
    settings.Mirvak.SubMode = 0;
    StartRun();
    AfcPass({450, 300, 60, 6});
    MirvakLeadsCapacitance = 3e-7f;
    MirvakLeadsInductance = 0.001f;
    MirvakLeadsResistance = 2;
    const TUsersSelectiveWork users = TUsersSelectiveWork::Now();
    ASSERT_EQ(users.Flags[3], 1);
    ASSERT_EQ(users.AfcCal.size(), 4u);
    ASSERT_NE(users.Holder, nullptr);

    const struct {
        const char *name;
        std::function<void(TR9_PlayData &)> play;
    } roads[] = {
        {"played to its last record and ended", [](TR9_PlayData &) {}},
        {"played past its end, begun again and ended",
         [](TR9_PlayData &data) {
             EXPECT_TRUE(data.Step());
             EXPECT_LT(data.Position(), data.IndexSize());
         }},
        // A peer's pairing lays its settings over the playback's and ends: the user's work is in force again, and the
        // playback's next step lays it aside once more.
        {"a pairing that came and went during it, then ended",
         [&users](TR9_PlayData &data) {
             BeginSettingsLayer(SettingsLayerKind::Peer);
             EndSettingsLayer(SettingsLayerKind::Peer);
             EXPECT_TRUE(TUsersSelectiveWork::Now() == users) << "the pairing's end left the playback's work";
             // Played once more from its start, the playback measures with the recording's calibration again.
             do
                 EXPECT_TRUE(data.Step());
             while (data.Position() < data.IndexSize());
             EXPECT_EQ(MirvakCalAfcValid, 1);
             EXPECT_EQ(MirvakWorkArrays.AfcCal.size(), 3u);
         }},
        // The bar ends while a peer's layer lies over the playback's: the pairing's end brings the user's back.
        {"ended under a pairing, then the pairing's end",
         [](TR9_PlayData &) {
             BeginSettingsLayer(SettingsLayerKind::Peer);
             EndSettingsLayer(SettingsLayerKind::Recording);
             EXPECT_EQ(MirvakWorkArrays.AfcCal.size(), 3u) << "the playback's work went under the pairing";
             EndSettingsLayer(SettingsLayerKind::Peer);
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        PlaybackOn = true;
        BeginSettingsLayer(SettingsLayerKind::Recording);
        play = TR9_PlayData::Open(Base());
        ASSERT_NE(play, nullptr);
        while (play->Position() < play->IndexSize())
            ASSERT_TRUE(play->Step());
        // The playback measures with the recording's calibration.
        EXPECT_EQ(MirvakCalAfcValid, 1);
        EXPECT_EQ(MirvakWorkArrays.AfcCal, recordedCalibration);
        EXPECT_NE(SstParam, users.Holder);
        road.play(*play);
        play.reset();
        PlaybackOn = false;
        EndSettingsLayer(SettingsLayerKind::Recording);
        ASSERT_EQ(SettingsLayer(), SettingsLayerKind::None);
        EXPECT_TRUE(TUsersSelectiveWork::Now() == users);
        EXPECT_EQ(MirvakWorkArrays.AfcCal, users.AfcCal);
        EXPECT_EQ(SstParam, users.Holder);
        EXPECT_EQ(MirvakSettingsChanged(), users.SettingsChanged);
        EXPECT_EQ(MirvakLeadsResistance, 2);
    }
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// A new run whose plan has as many points as the last one's: playback builds the holder's bins for it.
TEST_F(MirvakRecordingTest, ANewPlanOfTheSameSizeGetsItsOwnBinsInPlayback) {
    AfcSettings(0, {10, 20, 30});
    StartRun();
    AfcPass({1000, 100, 10});
    PresetList({12, 22, 32});
    RecordChangeMask |= 0x01;
    StartRun();
    // The first item of the new run is recorded with its settings; the pass goes over the new plan.
    double f = 12;
    for (double a : {500.0, 50.0, 5.0}) {
        for (int i = 0; i < 3; ++i)
            Item(a, 0, f, i == 2);
        f += 10;
    }
    Item(0, 0, 0, true, 2);
    const TSelectiveState live = TSelectiveState::Now();
    PlayBack();
    const TSelectiveState replayed = TSelectiveState::Now();
    EXPECT_EQ(replayed.Bins, ValueOf(live.Bins));
    EXPECT_EQ(replayed.CurrentBin, ValueOf(live.CurrentBin));
    EXPECT_EQ(replayed.PointFreq, (std::vector<float>{12, 22, 32}));
    EXPECT_TRUE(replayed == live);
}

// A continuous run's passes as the main window hands them on: an item after a pass's end (a scan's sweep
// that another follows, or a pass's end) begins the next pass, and a pass's end goes to the run. Pass k's
// items come `PassFactor(k)` up, so that a level tells the pass it was measured in; the point at plan place
// `lost[k]` (a scan: the bin) loses its items on the link in pass k, none where it is negative. At every
// record the live state the window shows is kept.
struct TLiveShown {
    std::vector<float> BinLevel, PointFreq, Afc;
    bool operator==(const TLiveShown &) const = default;
};
struct TContinuousCase {
    const char *name;
    int subMode;
    std::vector<int> lost; // per pass
    // Recording is switched on at this pass's item of this place (a scan: bin), 0 and 0 from the start.
    int recordPass = 0, recordPlace = 0;
    // Recorded by a program that began no pass anew: its records keep the pass before's levels of points
    // a pass lost, which the live run here showed too.
    bool keptLastPass = false;
};
void PrintTo(const TContinuousCase &c, std::ostream *out) {
    *out << c.name;
}
const TContinuousCase ContinuousCases[] = {
    {"AFC, a point lost at each place in later passes", 0, {-1, 1, -1, 0, 2}},
    {"AFC, every point measured in every pass", 0, {-1, -1, -1}},
    {"scan, a bin lost in later sweeps", 1, {-1, 12, -1, 30}},
    {"scan, every bin measured in every sweep", 1, {-1, -1, -1}},
    {"scan recorded from the middle of its second sweep, before the tone", 1, {-1, -1, 12}, 1, 30},
    {"AFC recorded from the second point of its second pass", 0, {-1, -1, 2}, 1, 1},
    {"monitoring, a point lost at each place in later passes", 2, {-1, 2, 0, -1, 1}},
    {"monitoring, every point measured in every pass", 2, {-1, -1, -1}},
    {"AFC recorded by a program that kept the last pass's levels", 0, {-1, 1, -1, 0, 2}, 0, 0, true},
    {"monitoring recorded by a program that kept the last pass's levels", 2, {-1, 2, 0, -1, 1}, 0, 0, true},
    {"scan recorded by a program that kept the last sweep's levels", 1, {-1, 12, -1, 30}, 0, 0, true},
};

// The scan's floor under a tone's skirts takes random values; one fixed value makes the live run's floor and
// playback's alike, whatever each drew before.
class TFixedRandom final : public TRandomSource {
public:
    int32_t Next31() override { return 1 << 30; }
};

class ContinuousPlayback : public MirvakRecordingTest, public ::testing::WithParamInterface<TContinuousCase> {
protected:
    void SetUp() override {
        MirvakRecordingTest::SetUp();
        SetEngineRandom(&fixedRandom);
    }
    TFixedRandom fixedRandom;
    static double PassFactor(std::size_t k) { return 1 + 0.5 * double(k); }
    // A scan's item at f kHz: a tone at 12 kHz as the window spreads it over the bands next to it, so that
    // its leakage is taken out of the bands around, over a low floor.
    static double ToneBand(double f) {
        const double bands = std::fabs(f - 12) / 0.1;
        return bands < 0.5 ? 3e4 : bands < 1.5 ? 1.5e4 : bands < 2.5 ? 1.5e3 : 10;
    }
    static TLiveShown Shown() {
        const TMirvakWorkArrays &w = MirvakWorkArrays;
        return {w.BinLevel, w.PointFreq, w.Afc};
    }
    void LiveItem(double re, double im, double kHz, bool stamped, int type) {
        const bool passes = !GetParam().keptLastPass;
        if (type == 0) {
            if (passes)
                BeginDueMirvakPass();
            passBegun = true;
        }
        Item(re, im, kHz, stamped, type);
        if (passes && type == 1)
            EndMirvakPass();
        else if (passes && type == 2)
            OnMirvakPassEnd();
        Kept();
    }
    void Lost() {
        SstResultItem = SstLostItemsMark();
        ProcessSstResult();
        Kept();
    }
    void Kept() {
        if (!RecordingOn)
            return;
        live.push_back(Shown());
        pass.push_back(passBegun ? passes : -1);
    }
    // The bin a lost place stands for: a plan point's, or a scan's own.
    int32_t LostBin(int place) const {
        if (GetParam().subMode == 1)
            return place;
        return SstParam->FindBin(10.0f * float(place + 1));
    }
    void Record() {
        const TContinuousCase &c = GetParam();
        settings.Mirvak.RunActive = 1;
        settings.Mirvak.Options = MirvakContinuous;
        if (c.subMode == 1) {
            settings.Mirvak.SubMode = 1;
            settings.Mirvak.DeviceSubMode = 1;
            settings.Mirvak.B = 0.1f;
            settings.Mirvak.Fc1 = 10;
            settings.Mirvak.FcN = 14;
        } else if (c.subMode == 2) {
            settings.ConnectionType = 2;
            settings.Mirvak.SubMode = 2;
            settings.Mirvak.DeviceSubMode = 5;
            settings.Mirvak.B = 0.1f;
            PresetList({10, 20, 30});
        } else {
            AfcSettings(0, {10, 20, 30});
        }
        RecordingOn = c.recordPass == 0 && c.recordPlace == 0;
        StartRun();
        for (std::size_t k = 0; k < c.lost.size(); ++k, ++passes) {
            passBegun = false;
            const double a = PassFactor(k);
            const auto recordFrom = [&](int place) {
                if (int(k) == c.recordPass && place == c.recordPlace)
                    RecordingOn = true;
            };
            if (c.subMode == 1) {
                const std::vector<int32_t> bins = SstParam->Bins;
                for (std::size_t b = 0; b < bins.size(); ++b) {
                    recordFrom(int(b));
                    const double f = bins[b] * double(settings.Mirvak.B);
                    if (int(b) == c.lost[k])
                        Lost();
                    else
                        LiveItem(a * ToneBand(f), 3 * a, f, true, 0);
                }
                LiveItem(0, 0, 0, true, k + 1 < c.lost.size() ? 1 : 2);
                continue;
            }
            for (int place = 0; place < 3; ++place) {
                recordFrom(place);
                const double amplitude = a * 1000 / (place + 1);
                if (place == c.lost[k]) {
                    Lost();
                    continue;
                }
                // A point's items: AFC the point, one band below, one above; monitoring two bands each side.
                const std::vector<double> offsets =
                    c.subMode == 2 ? std::vector<double>{0, -0.2, -0.1, 0.2, 0.1} : std::vector<double>{0, -0.1, 0.1};
                for (std::size_t i = 0; i < offsets.size(); ++i)
                    LiveItem(amplitude, -amplitude / 2, 10.0 * (place + 1) + offsets[i], i + 1 == offsets.size(), 0);
            }
            LiveItem(0, 0, 0, true, 2);
        }
    }

    std::vector<TLiveShown> live; // per record
    std::vector<int> pass;        // per record, the pass it belongs to; -1 before its first item
    int passes = 0;
    bool passBegun = false;
};

// Played back, each record shows what the live run showed at it: from the first item of a pass on, a point
// (a scan's bin) lost in that pass reads not measured, never the pass before's level; every other one reads
// its level of this pass at the pass's end. A recording begun inside a pass carries what the pass measured
// before it, which the rest of the pass builds on as it did live (a scan's tone reshapes the bins around it).
TEST_P(ContinuousPlayback, EachPassShowsOnlyWhatItMeasured) {
    const TContinuousCase &c = GetParam();
    Record();
    const std::size_t records = live.size();
    CloseRecordFiles();
    ASSERT_EQ(QFileInfo(FileName(".idx")).size(), int64_t(records * sizeof(IndexRecord)));
    const std::vector<int> lost = c.lost;
    PlayBack();
    // PlayBack ran every record once; the second round from the start is the one looked at.
    std::vector<float> endLevels; // the last pass's levels at its end
    for (std::size_t i = 0; i < records; ++i) {
        ASSERT_TRUE(play->Step()) << "record " << i;
        const TLiveShown shown = Shown();
        if (!c.keptLastPass) {
            EXPECT_EQ(shown.BinLevel, live[i].BinLevel) << "record " << i;
            EXPECT_EQ(shown.PointFreq, live[i].PointFreq) << "record " << i;
            EXPECT_EQ(shown.Afc, live[i].Afc) << "record " << i;
        }
        if (pass[i] < 0)
            continue;
        const std::size_t k = std::size_t(pass[i]);
        if (k > 0 && lost[k] >= 0) {
            const int32_t bin = LostBin(lost[k]);
            ASSERT_GE(bin, 0);
            EXPECT_EQ(shown.BinLevel[std::size_t(bin)], SelectiveGap)
                << "record " << i << ", pass " << k << ": the lost point shows an older level";
        }
        const bool passEnd = i + 1 == records || pass[i + 1] != pass[i];
        if (!passEnd)
            continue;
        // Every plan point this pass measured reads this pass's level; in a scan, the tone's band (its skirts'
        // power goes into it, and the floor under them is made up of the floor level, the same every sweep).
        int measured = 0;
        for (std::size_t b = 0; b < shown.BinLevel.size(); ++b) {
            const float level = shown.BinLevel[b];
            if (level == SelectiveGap)
                continue;
            ++measured;
            const bool floor = c.subMode == 1 && ToneBand(MirvakWorkArrays.BinFreq[b]) < 3e4;
            if (k > 0 && !floor && b < endLevels.size() && endLevels[b] != SelectiveGap)
                EXPECT_NEAR(level - endLevels[b], 20 * std::log10(PassFactor(k) / PassFactor(k - 1)), 0.5)
                    << "pass " << k << ", bin " << b << ": a level not measured in this pass";
        }
        if (c.subMode != 1)
            EXPECT_EQ(measured, lost[k] < 0 ? 3 : 2) << "pass " << k;
        else
            EXPECT_EQ(measured, int(SstParam->Bins.size()) - (lost[k] < 0 ? 0 : 1)) << "pass " << k;
        // The AFC curve's points are the measured ones.
        if (c.subMode == 0) {
            std::set<float> curve, bins;
            for (float f : shown.PointFreq)
                if (f != NoValue)
                    curve.insert(f);
            for (std::size_t b = 0; b < shown.BinLevel.size(); ++b)
                if (shown.BinLevel[b] != SelectiveGap)
                    bins.insert(MirvakWorkArrays.BinFreq[b]);
            EXPECT_EQ(curve, bins) << "pass " << k;
        }
        endLevels = shown.BinLevel;
    }
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ContinuousPlayback, ::testing::ValuesIn(ContinuousCases));

// The ".ast" record of an AFC run over two plan points (six bins, two of them measured), byte for byte in
// the layout this program writes; and the same state in the layouts of older recordings, whose missing
// arrays and flags leave the state as it was.
class MirvakAstLayout : public SelectiveTest {
protected:
    void SetUp() override {
        SelectiveTest::SetUp();
        settings.Mirvak.SubMode = 0;
        settings.Mirvak.DeviceSubMode = 3;
        PresetList({10, 20});
        Holder();
    }
    // Every stored array gets values of its own: array k, entry j holds 100 k + j + 0.5.
    static float Value(int k, int j) { return float(100 * k + j) + 0.5f; }
    static std::vector<std::vector<float> *> Stored(TMirvakWorkArrays &w) {
        return {&w.AfcCal,    &w.TransferRe, &w.TransferIm, &w.CalOpenRe, &w.CalOpenIm, &w.CalLoadRe,
                &w.CalLoadIm, &w.ZOpenRe,    &w.ZOpenIm,    &w.ZShortRe,  &w.ZShortIm};
    }
    void FillState() {
        TMirvakWorkArrays &w = MirvakWorkArrays;
        ASSERT_EQ(w.BinCount, 6);
        ASSERT_EQ(w.PointCount, 2);
        for (int b = 0; b < 6; ++b) {
            w.BinPower[std::size_t(b)] = float(b + 1);
            w.BinLevel[std::size_t(b)] = b == 1 || b == 4 ? -10.0f - float(b) : SelectiveGap;
            w.BinTime[std::size_t(b)] = 0.25 * b;
            w.BinPhase[std::size_t(b)] = 0.125f * float(b);
        }
        w.PointFreq = {10, 20};
        w.Afc = {0, 3.5f};
        int k = 0;
        for (std::vector<float> *a : Stored(w)) {
            *a = {Value(k, 0), Value(k, 1)};
            ++k;
        }
        MirvakCalOpenValid = 1;
        MirvakCalShortValid = 1;
        MirvakCalLoadValid = 0;
        MirvakCalAfcValid = 1;
        MirvakZOpenValid = 0;
        MirvakZShortValid = 1;
        MirvakLeadsCapacitance = 1.5e-7f;
        MirvakLeadsInductance = 2e-4f;
        MirvakLeadsResistance = 0.5f;
    }
    // The record of FillState in a version's layout: bin arrays of `binEntries`, `arrays` of the twelve
    // point arrays, `flags` of the flags 3 to 6.
    static QByteArray Golden(int binEntries, int arrays, int flags) {
        QByteArray out;
        PutAll<int32_t>(out, {1, 1});
        PutAll<float>(out, {1.5e-7f, 2e-4f, 0.5f}); // the leads' values, as the bits of three int32
        Put<int32_t>(out, 2);
        PutAll<float>(out, {10, 20, 0, 3.5f});
        for (int b = 0; b < binEntries; ++b)
            Put(out, float(b + 1));
        for (int b = 0; b < binEntries; ++b)
            Put(out, b == 1 || b == 4 ? -10.0f - float(b) : SelectiveGap);
        for (int b = 0; b < binEntries; ++b)
            Put(out, 0.25 * b);
        for (int k = 0; k < std::min(arrays, 11); ++k)
            PutAll<float>(out, {Value(k, 0), Value(k, 1)});
        if (arrays == 12)
            PutAll<float>(out, {0.125f, 0.5f}); // the phases of the measured bins 1 and 4
        const int32_t later[] = {0, 1, 0, 1};
        for (int i = 0; i < flags; ++i)
            Put(out, later[i]);
        return out;
    }
};

TEST_F(MirvakAstLayout, TheRecordHoldsTheWorkStateInItsOrder) {
    FillState();
    EXPECT_EQ(EncodeAstRecord(MirvakAstRecord()), Golden(6, 12, 4));
    EXPECT_EQ(MirvakAstBinCount(), 6);
}

TEST_F(MirvakAstLayout, EachVersionsLayoutRestoresWhatItCarries) {
    struct Case {
        const char *version;
        int binEntries, arrays, flags;
        bool bins;       // the bin arrays fit the work arrays
        int pointArrays; // the stored point arrays restored
        bool phases;
    };
    // Before V6.10 the bin arrays have N entries, which are not the six bins of this plan: they stay.
    const Case cases[] = {
        {"V6.11", 6, 12, 4, true, 11, true}, {"V6.10", 6, 12, 4, true, 11, true}, {"V6.05", 2, 12, 4, false, 11, true},
        {"V6.03", 2, 3, 2, false, 3, false}, {"V6.02", 2, 0, 0, false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const QByteArray bytes = Golden(c.binEntries, c.arrays, c.flags);
        TAstRecord record;
        ASSERT_TRUE(DecodeAstRecord(bytes.constData(), bytes.size(), c.version, 6, record));
        ResetMirvakCalibration();
        Holder();
        RestoreMirvakWork(record);
        const TMirvakWorkArrays &w = MirvakWorkArrays;
        EXPECT_EQ(MirvakCalOpenValid, 1);
        EXPECT_EQ(MirvakCalAfcValid, c.flags >= 2 ? 1 : 0);
        EXPECT_EQ(MirvakZShortValid, c.flags >= 4 ? 1 : 0);
        EXPECT_FLOAT_EQ(MirvakLeadsCapacitance, 1.5e-7f);
        EXPECT_EQ(w.PointFreq, (std::vector<float>{10, 20}));
        EXPECT_EQ(w.Afc, (std::vector<float>{0, 3.5f}));
        EXPECT_EQ(w.BinPower[4], c.bins ? 5.0f : 0.0f);
        EXPECT_EQ(w.BinLevel[4], c.bins ? -14.0f : SelectiveGap);
        EXPECT_EQ(w.BinTime[5], c.bins ? 1.25 : 0.0);
        EXPECT_EQ(w.BinPhase[4], c.bins && c.phases ? 0.5f : 0.0f) << "phases go to the measured bins";
        TMirvakWorkArrays &m = MirvakWorkArrays;
        const std::vector<std::vector<float> *> stored = Stored(m);
        for (int k = 0; k < int(stored.size()); ++k)
            EXPECT_EQ((*stored[std::size_t(k)])[1] == Value(k, 1), k < c.pointArrays) << "array " << k;
    }
}

// A damaged ".ast" or ".sst" (a count beyond the file, a record cut short) ends playback with a message
// that names the file, and nothing is read from past its end.
TEST_F(MirvakRecordingTest, DamagedSelectiveRecordsEndPlaybackWithAMessage) {
    settings.Mirvak.SubMode = 1;
    settings.Mirvak.B = 0.1f;
    settings.Mirvak.Fc1 = 10;
    settings.Mirvak.FcN = 11;
    StartRun();
    Sweep(1e4, 2);
    CloseRecordFiles();
    RecordingOn = false;
    const QByteArray ast = dir.read(QStringLiteral("Data/R9_WriteData1.ast"));
    const QByteArray sst = dir.read(QStringLiteral("Data/R9_WriteData1.sst"));
    ASSERT_EQ(sst.size() % 24, 0);
    QByteArray huge = ast;
    const int32_t beyond = 0x7fffffff;
    std::memcpy(huge.data() + 20, &beyond, sizeof beyond);
    QByteArray negative = ast;
    const int32_t minus = -5;
    std::memcpy(negative.data() + 20, &minus, sizeof minus);
    struct Case {
        const char *extension;
        QByteArray bytes;
    };
    const Case cases[] = {
        {".ast", huge},
        {".ast", negative},
        {".ast", ast.left(ast.size() / 2)},
        {".sst", sst.left(sst.size() - 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " of " + std::to_string(c.bytes.size()) + " bytes");
        const QByteArray original = c.extension == std::string(".ast") ? ast : sst;
        dir.write(QStringLiteral("Data/R9_WriteData1") + QLatin1String(c.extension), c.bytes);
        messages.clear();
        PlaybackOn = true;
        std::unique_ptr<TR9_PlayData> replay = TR9_PlayData::Open(Base());
        ASSERT_NE(replay, nullptr);
        bool ended = false;
        const int64_t records = replay->IndexSize() / int64_t(sizeof(IndexRecord));
        for (int64_t i = 0; i < records && !ended; ++i)
            ended = !replay->Step();
        EXPECT_TRUE(ended);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.extension))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("повреждён")));
        dir.write(QStringLiteral("Data/R9_WriteData1") + QLatin1String(c.extension), original);
    }
}

} // namespace

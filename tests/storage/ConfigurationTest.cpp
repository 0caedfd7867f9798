#include "storage/Configuration.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "storage/ConfigOptions.h"
#include "storage/ConfigParamKeys.h"
#include "storage/ConfigWindows.h"
#include "storage/DeviceSettingsKeyTable.h"
#include "storage/FoldersLeftOut.h"
#include "storage/GeneratorStateChoice.h"
#include "support/PackedValue.h"

#include "ConfigFixture.h"
#include "FakeWindowHost.h"
#include "support/DamagedPointLines.h"
#include "support/FileSizeLimit.h"
#include "support/FullFileSystem.h"
#include "support/PermissionsEnforced.h"
#include "support/QStringPrinting.h"
#include "support/TempProgramDir.h"
#include "support/TextClasses.h"

#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "link/connection/ConnectionServices.h"
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/NumberFormat.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "state/FileNameListWrite.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace {

// Every service of the load recorded in call order, with the settings state each one saw.
class ConfigurationTest : public ConfigFixture {
protected:
    // Saves and loads again a configuration that names a weighting file of these bytes, with another
    // characteristic in force before the load; the weighting file's path. `unreadable`: the file cannot be
    // read at the load (no permission to read it, obeyed even by root).
    QString LoadNamingWeighting(const QByteArray &bytes, bool unreadable = false) {
        const QString weighting = WriteFile(maskDir + QStringLiteral("w.9wf"), bytes);
        WritableFileNameList() = {weighting};
        live.WeightingIndex = 0;
        const QString file = ConfigName();
        EXPECT_TRUE(SaveConfiguration(file, false));
        const float x[] = {1, 2}, y[] = {5, 6};
        EXPECT_TRUE(SetWeightingCurve(2, x, y));
        boxes.clear();
        if (unreadable) {
            EXPECT_TRUE(QFile::setPermissions(weighting, QFileDevice::Permissions()));
        }
        {
            const std::optional<PermissionsEnforced> enforced =
                unreadable ? std::make_optional<PermissionsEnforced>() : std::nullopt;
            EXPECT_TRUE(LoadConfiguration(file));
        }
        return weighting;
    }

    void SetUp() override {
        ConfigFixture::SetUp();
        RestartDebugLog();
        TConfigurationServices &s = ConfigurationServices();
        TSnapshotServices &common = SnapshotServices();
        const auto record = [this](const char *name) {
            return [this, name] { calls.push_back(QString::fromLatin1(name)); };
        };
        s.ClosePointValueWindows = record("ClosePointValueWindows");
        common.RefreshSettingsStatus = record("RefreshSettingsStatus");
        common.ApplyBlockSize = [this](int changed) {
            calls.push_back(QStringLiteral("ApplyBlockSize %1").arg(changed));
            RecomputeBlockSizeFields(WritableDeviceSettings());
        };
        s.StopMasterFreq = [this] {
            calls.push_back(QStringLiteral("StopMasterFreq"));
            WritableDeviceSettings().MasterF.State = 0;
        };
        s.StopMasterLev = record("StopMasterLev");
        s.ResetMirvakResults = record("ResetMirvakResults");
        common.RefreshAllPages = [this] {
            calls.push_back(QStringLiteral("RefreshAllPages"));
            statesSeen.push_back(SettingsLoadState);
        };
        common.RefreshParamTables = record("RefreshParamTables");
        common.ResetGraphsAndMasks = record("ResetGraphsAndMasks");
        s.RefreshGraphWindows = record("RefreshGraphWindows");
        s.SetMainCaption = [this](const QString &name) { captions.push_back(name); };
        ConnectionServices().RecomputeAfterSettings = [this](int) { calls.push_back(QStringLiteral("Recompute")); };
    }
    void TearDown() override {
        ConnectionServices().RecomputeAfterSettings = {};
        PlaybackOn = false;
        ConfigFixture::TearDown();
    }

    static QByteArray Bytes(const TDeviceSettings &s) { return {reinterpret_cast<const char *>(&s), sizeof s}; }
    // The offsets where two records differ, so that a failure names the fields.
    static std::vector<std::size_t> Differences(const TDeviceSettings &a, const TDeviceSettings &b) {
        const QByteArray x = Bytes(a), y = Bytes(b);
        std::vector<std::size_t> at;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (x[i] != y[i])
                at.push_back(std::size_t(i));
        return at;
    }

    QByteArray LegacyFile(const char *version) {
        QByteArray bytes(version);
        bytes.resize(20, '\0');
        bytes.append(QByteArray(12226, '\x55'));
        return bytes;
    }

    TempProgramDir program;
    std::vector<QString> calls, captions;
    std::vector<int16_t> statesSeen;
};

TEST_F(ConfigurationTest, ASavedConfigurationBringsTheLiveStateBack) {
    live.AdcSizeIndex = 3;
    live.SpectrumStepIndex = 2;
    RecomputeBlockSizeFields(live);
    live.Sin.F1 = 12.5f;
    live.Sin.State = 2;
    live.Block.State = 0;
    live.MeterRef = -3.5f;
    live.ConnectionType = 8;
    live.MeterImpedance = 75;
    live.AveragingInterval = 20;
    live.MasterF.Interval = 7;
    WritableRowSettings(ParamTableSin[2]).Analyse = 0;
    WritableRowSettings(ParamTableSin[2]).LowerNorm = -33.25f;
    WritableRowSettings(ParamTableMtts[5]).Colour = 0x123456;
    // The program options travel with the configuration too.
    const TProgramSettings options = ProgramSettings;
    WritableProgramSettings().RecordingWindows[1] = {1, {}, 46000.25, 46000.5};
    WritableProgramSettings().Precision = 4;
    const QString file = ConfigName(QStringLiteral("конфигурация.cfg"));
    ASSERT_TRUE(SaveConfiguration(file, false));
    EXPECT_EQ(captions, std::vector<QString>{file});

    TDeviceSettings saved = live;
    saved.Sin.State = 1; // a running generator is stored as switched on
    const ParamSettings sinRow = ParamTableSin[2].Settings, mttsRow = ParamTableMtts[5].Settings;

    live.AdcSizeIndex = 1;
    RecomputeBlockSizeFields(live);
    live.Sin.F1 = 1;
    live.Sin.State = 0;
    live.Block.State = 1;
    live.MeterRef = 0;
    live.ConnectionType = 2;
    live.MeterImpedance = 600;
    live.AveragingInterval = 3;
    live.MasterF.Interval = 99;
    WritableRowSettings(ParamTableSin[2]).Analyse = 1;
    WritableRowSettings(ParamTableSin[2]).LowerNorm = 0;
    WritableRowSettings(ParamTableMtts[5]).Colour = 0;
    WritableProgramSettings().RecordingWindows[1] = {};
    WritableProgramSettings().Precision = 2;
    calls.clear();

    ASSERT_TRUE(LoadConfiguration(file));
    EXPECT_EQ(ValueOf(ProgramSettings.RecordingWindows[1].Enabled), 1);
    EXPECT_DOUBLE_EQ(ValueOf(ProgramSettings.RecordingWindows[1].Start), 46000.25);
    EXPECT_DOUBLE_EQ(ValueOf(ProgramSettings.RecordingWindows[1].End), 46000.5);
    EXPECT_EQ(ValueOf(ProgramSettings.Precision), 4);
    SetProgramOptions(options);
    // The whole configuration waits for one command issue, whose recompute the engine follows.
    saved.Mode = 0x801 | 0x101;
    saved.WeightingIndex = live.WeightingIndex; // an index of this run, not of the file
    saved.RemoteGenState[4] = 1;                // the peer's generator blocked: no peer generator was on
    // Recomputed from the maximum frequency read.
    saved.Sin.MinFreq = saved.SampleRate / 1024;
    saved.Sin2.MinFreq = saved.SampleRate / 256;
    saved.Mtts.MinFreq = 2 * saved.SampleRate / 1024;
    RecomputeControlToneFields(saved);
    EXPECT_EQ(Differences(live, saved), std::vector<std::size_t>{});
    EXPECT_EQ(std::memcmp(&ParamTableSin[2].Settings, &sinRow, sizeof sinRow), 0);
    EXPECT_EQ(ParamTableMtts[5].Settings->Colour, mttsRow.Colour);
    EXPECT_EQ(SettingsLoadState, 1);
    EXPECT_EQ(captions.back(), file);
    // The new block size reaches the engine's steps, and everything that follows the settings is told.
    const std::vector<QString> expected = {"ClosePointValueWindows", "RefreshSettingsStatus", "StopMasterFreq",
                                           "StopMasterLev",          "ResetMirvakResults",    "ApplyBlockSize 0",
                                           "RefreshAllPages",        "RefreshParamTables",    "ResetGraphsAndMasks",
                                           "RefreshGraphWindows"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(statesSeen, std::vector<int16_t>{2});
}

// A configuration a text editor saved again in UTF-8, with a byte-order mark or without, loads as the one
// the program wrote.
TEST_F(ConfigurationTest, AConfigurationSavedAgainInUtf8LoadsAsTheOneWritten) {
    live.Sin.F1 = 12.5f;
    live.MeterImpedance = 75;
    WritableRowSettings(ParamTableSin[2]).LowerNorm = -33.25f;
    const QString file = ConfigName(QStringLiteral("линия.cfg"));
    ASSERT_TRUE(SaveConfiguration(file, false));
    ASSERT_TRUE(LoadConfiguration(file));
    const TDeviceSettings loaded = live;
    const ParamSettings row = ParamTableSin[2].Settings;
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray utf8 = FromCp1251(written.readAll()).toUtf8();
    written.close();
    for (const QByteArray &bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8}) {
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write(bytes);
        saved.close();
        live.Sin.F1 = 1;
        live.MeterImpedance = 600;
        WritableRowSettings(ParamTableSin[2]).LowerNorm = 0;
        ASSERT_TRUE(LoadConfiguration(file));
        EXPECT_EQ(Differences(live, loaded), std::vector<std::size_t>{});
        EXPECT_EQ(std::memcmp(&ParamTableSin[2].Settings, &row, sizeof row), 0);
    }
}

TEST_F(ConfigurationTest, LoadingDuringPlaybackTakesOnlyTheMeterSettings) {
    live.SpectrumStepIndex = 4;
    live.AveragingInterval = 30;
    live.CableVelocity = 150;
    live.Sin.F1 = 3;
    WritableRowSettings(ParamTableSin[2]).LowerNorm = -12.5f;
    const QString file = ConfigName();
    ASSERT_TRUE(SaveConfiguration(file, false));
    const TDeviceSettings saved = live;

    live.SpectrumStepIndex = 1;
    live.AveragingInterval = 5;
    live.CableVelocity = 200;
    live.Sin.F1 = 9;
    live.MeterRef = 4;
    WritableRowSettings(ParamTableSin[2]).LowerNorm = 0;
    TDeviceSettings expected = live;
    expected.SpectrumStepIndex = saved.SpectrumStepIndex;
    expected.PresentationStep = saved.PresentationStep;
    expected.AveragingInterval = saved.AveragingInterval;
    expected.CableVelocity = saved.CableVelocity;
    PlaybackOn = true;
    calls.clear();
    ASSERT_TRUE(LoadConfiguration(file));
    expected.WeightingIndex = live.WeightingIndex;
    RecomputeBlockSizeFields(expected);
    EXPECT_EQ(Differences(live, expected), std::vector<std::size_t>{});
    EXPECT_EQ(ValueOf(live.WeightingIndex), 0) << "the weighting file of the configuration is the one in force";
    EXPECT_EQ(ParamTableSin[2].Settings->LowerNorm, -12.5f) << "the tables are replaced";
    const std::vector<QString> want = {"ClosePointValueWindows", "RefreshSettingsStatus", "ApplyBlockSize 1",
                                       "RefreshParamTables",     "ResetGraphsAndMasks",   "Recompute",
                                       "RefreshGraphWindows"};
    EXPECT_EQ(calls, want);
}

TEST_F(ConfigurationTest, AMissingFileIsReportedAndLeavesTheLoadStateAlone) {
    const QString file = ConfigName(QStringLiteral("нет.cfg"));
    SettingsLoadState = 0;
    EXPECT_FALSE(LoadConfiguration(file));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Не могу открыть файл ") + file});
    // A batch run logs it and ends: it must not go on as if the configuration were loaded.
    std::vector<QString> lines;
    std::vector<int> codes;
    SetBatchMessageSink([&lines, &codes](const MessageRequest &request) {
        lines.push_back(request.text);
        codes.push_back(request.batchCode);
        return int(IdOk);
    });
    EXPECT_FALSE(LoadConfiguration(file));
    SetBatchMessageSink({});
    EXPECT_EQ(lines, std::vector<QString>{QStringLiteral("Файл '") + file + QStringLiteral("' не найден!")});
    EXPECT_EQ(codes, std::vector<int>{-5});
    EXPECT_EQ(SettingsLoadState, 0);
    EXPECT_TRUE(calls.empty());
}

// A clock whose every pump runs a handler, as the message queue of a load's wait would.
class PumpHandlerClock final : public VirtualClock {
public:
    PumpHandlerClock() : VirtualClock(0, 1, Later::InForce) { PutInForce(); }
    std::function<void()> Handler;
    void AfterPump() override {
        VirtualClock::AfterPump();
        if (Handler)
            Handler();
    }
};

TEST_F(ConfigurationTest, ALoadStartedDuringALoadIsRefusedAndTheOuterOneEndsIdle) {
    const QString file = ConfigName();
    ASSERT_TRUE(SaveConfiguration(file, false));
    std::vector<bool> nested;
    PumpHandlerClock clock;
    // A scenario step sets the state idle at every step; its load of the next row meets the running one.
    clock.Handler = [&] {
        SettingsLoadState = 1;
        nested.push_back(LoadConfiguration(file));
    };
    ConfigurationServices().ClosePointValueWindows = [&] { nested.push_back(LoadConfiguration(file)); };
    SettingsLoadState = 0;
    EXPECT_TRUE(LoadConfiguration(file));
    EXPECT_EQ(nested, (std::vector<bool>{false, false}));
    EXPECT_EQ(statesSeen, std::vector<int16_t>{2}) << "the nested loads did not set the state idle";
    EXPECT_EQ(SettingsLoadState, 1);
    const QString log = FromCp1251(program.read(QStringLiteral("debug.txt")));
    EXPECT_EQ(log.count(QStringLiteral("another one is being loaded")), 2) << log.toStdString();
    clock.Handler = {};
    EXPECT_TRUE(LoadConfiguration(file)) << "the guard is released";
}

TEST_F(ConfigurationTest, ALegacyFileOutsideTheVersionsIsRefusedUntouched) {
    std::vector<int> codes;
    for (const char *version : {"V3.04", "V3.99", "V6.12", "V7.00"}) {
        SCOPED_TRACE(version);
        boxes.clear();
        const QString file = WriteFile(ConfigName(QStringLiteral("old.cfg")), LegacyFile(version));
        const QByteArray before = Bytes(live);
        EXPECT_FALSE(LoadConfiguration(file));
        EXPECT_EQ(Bytes(live), before);
        EXPECT_EQ(SettingsLoadState, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], QStringLiteral("Версия файла конфигурации:\n") + file + QStringLiteral(":   [") +
                                QLatin1String(version) +
                                QStringLiteral("]\nне совпадает с версией программы R9:   [V6.11]\n\nДля конвертации "
                                               "файла конфигурации\nнеобходимо использовать программу R-9 версии "
                                               "[3.xx]\nДля этого загрузите конфигурацию в программе R-9 версии "
                                               "[3.хх]\nи сохраните еще раз под тем же именем."));
    }
    SetBatchMessageSink([&codes](const MessageRequest &request) {
        codes.push_back(request.batchCode);
        return int(IdOk);
    });
    EXPECT_FALSE(LoadConfiguration(WriteFile(ConfigName(QStringLiteral("old.cfg")), LegacyFile("V7.00"))));
    EXPECT_EQ(codes, std::vector<int>{-5});
    SetBatchMessageSink({});
    // The versions the program reads pass the gate: what follows is the snapshot reader's.
    for (const char *version : {"V4.00", "V6.11"}) {
        boxes.clear();
        LoadConfiguration(WriteFile(ConfigName(QStringLiteral("old.cfg")), LegacyFile(version)));
        for (const QString &box : boxes)
            EXPECT_FALSE(box.startsWith(QStringLiteral("Версия файла конфигурации"))) << version;
        EXPECT_EQ(SettingsLoadState, 1);
    }
}

// The generator state a save stores: each later run overrides what came before.
TEST_F(ConfigurationTest, ASaveStoresOneSwitchedOnStatePerSide) {
    const struct {
        int32_t sin, masterF, masterFSinOn, sync, remoteRnd, masterL;
        int32_t local, remote;
    } cases[] = {
        {2, 0, 0, 0, 0, 0, 0, 5},  {2, 1, 1, 0, 0, 0, 6, 6}, {2, 1, 0, 0, 2, 0, 7, 7},
        {2, 1, 1, 2, 0, 0, 12, 6}, {0, 0, 0, 0, 1, 0, 5, 2}, {0, 0, 0, 0, 0, 1, 9, 9},
    };
    const QString file = ConfigName();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.local << " " << c.remote);
        live = DefaultDeviceSettings();
        live.Block.State = 0;
        live.Sin.State = c.sin;
        live.MasterF.State = c.masterF;
        live.MasterF.SinOn = uint8_t(c.masterFSinOn);
        live.MasterF.RemoteSinOn = uint8_t(c.masterFSinOn);
        live.MasterL.State = c.masterL;
        live.MasterL.SinOn = 0;
        live.MasterL.RemoteSinOn = 0;
        live.SyncGenState = c.sync;
        live.RemoteGenState[3] = c.remoteRnd;
        const TDeviceSettings before = live;
        ASSERT_TRUE(SaveConfiguration(file, false));
        EXPECT_EQ(StateCfgLocal, c.local);
        EXPECT_EQ(StateCfgRemote, c.remote);
        EXPECT_EQ(Bytes(live), Bytes(before)) << "a save never changes the live settings";
        TMemIniFile ini(file);
        for (const auto &[section, key] : std::vector<std::pair<QString, QString>>{{"Генератор", "SIN GenStart"},
                                                                                   {"Генератор", "Блокировка GenStart"},
                                                                                   {"Генератор", "уд.RND GenStart"},
                                                                                   {"Мастер частоты", "GenStart"},
                                                                                   {"Мастер уровня", "GenStart"},
                                                                                   {"SYNC", "GenStart"}}) {
            const int state = ini.ReadInteger(section, key, -9);
            EXPECT_TRUE(state == 0 || state == 1) << key.toStdString() << " " << state;
        }
    }
    // The choice dialog's answer is what the file stores.
    ConfigurationServices().AskGeneratorStates = [] { StateCfgLocal = 3; };
    ASSERT_TRUE(SaveConfiguration(file, true));
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("Генератор", "МЧС GenStart", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Генератор", "Блокировка GenStart", 1), 0);
    EXPECT_EQ(ini.ReadString("Общие", "Версия", {}), "V6.11");
}

// A selective run stands in a saved configuration only while it runs: one its Stop asked to end, or one whose pass
// ended and that is stopping, is saved stopped, and no load of the file starts it again. A load leaves the run asked
// to run exactly when the file stores it, whatever the record it is read over asked.
TEST_F(ConfigurationTest, ASelectiveRunIsSavedRunningOnlyWhileItRuns) {
    const struct {
        int32_t runState;
        uint8_t runActive;
        int stored;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 1, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}};
    const QString file = ConfigName();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "run state " << c.runState << ", asked to run " << int(c.runActive));
        live = DefaultDeviceSettings();
        live.Mirvak.RunState = c.runState;
        live.Mirvak.RunActive = c.runActive;
        ASSERT_TRUE(SaveConfiguration(file, false));
        EXPECT_EQ(TMemIniFile(file).ReadInteger("Мирвак", "GenStart", -9), c.stored);
        // Read over a record whose run is under way: the file's state is the run's whole state.
        live.Mirvak.RunState = 2;
        live.Mirvak.RunActive = 1;
        ASSERT_TRUE(LoadConfiguration(file));
        EXPECT_EQ(ValueOf(live.Mirvak.RunState), c.stored);
        EXPECT_EQ(int(live.Mirvak.RunActive), c.stored);
    }
}

// A generator, a peer's generator, a master or the SYNC run stands in a saved configuration only while it is under
// way, on here or at the peer (1, 2): one that finished by itself (a SYNC run's pulses counted, 3) or failed (-1)
// is saved as not running, and the file stores what is in force without it, the generator blocked. The choice the
// save's question offers (StateCfgLocal, StateCfgRemote) is what the file stores.
TEST_F(ConfigurationTest, AGeneratorOrARunIsSavedRunningOnlyWhileItIsUnderWay) {
    struct Run {
        const char *name;
        std::function<void(TDeviceSettings &, int32_t)> set;
        const char *section, *key;
        int32_t local, remote; // the codes it stores while it runs
    };
    const auto master = [](MasterBlock TDeviceSettings::*block) {
        return [block](TDeviceSettings &s, int32_t state) {
            (s.*block).State = state;
            (s.*block).SinOn = 1;
            (s.*block).RemoteSinOn = 0;
        };
    };
    const Run runs[] = {
        {"SIN", [](TDeviceSettings &s, int32_t v) { s.Sin.State = v; }, "Генератор", "SIN GenStart", 0, 5},
        {"SIN2", [](TDeviceSettings &s, int32_t v) { s.Sin2.State = v; }, "Генератор", "SIN2 GenStart", 1, 5},
        {"PRBS", [](TDeviceSettings &s, int32_t v) { s.Rnd.State = v; }, "Генератор", "ПСС GenStart", 2, 5},
        {"MTTS", [](TDeviceSettings &s, int32_t v) { s.Mtts.State = v; }, "Генератор", "МЧС GenStart", 3, 5},
        {"NOISE", [](TDeviceSettings &s, int32_t v) { s.Noise.State = v; }, "Генератор", "ШУМ GenStart", 4, 5},
        {"the peer's SIN", [](TDeviceSettings &s, int32_t v) { s.RemoteGenState[0] = v; }, "Генератор",
         "уд.SIN GenStart", 5, 0},
        {"the peer's SIN2", [](TDeviceSettings &s, int32_t v) { s.RemoteGenState[1] = v; }, "Генератор",
         "уд.SIN2 GenStart", 5, 1},
        {"the peer's PRBS", [](TDeviceSettings &s, int32_t v) { s.RemoteGenState[3] = v; }, "Генератор",
         "уд.RND GenStart", 5, 2},
        {"the peer's MTTS", [](TDeviceSettings &s, int32_t v) { s.RemoteGenState[2] = v; }, "Генератор",
         "уд.MTTS GenStart", 5, 3},
        {"the peer's NOISE", [](TDeviceSettings &s, int32_t v) { s.RemoteNoiseState = v; }, "Генератор",
         "уд.NOISE GenStart", 5, 4},
        {"the frequency master", master(&TDeviceSettings::MasterF), "Мастер частоты", "GenStart", 6, 7},
        {"the level master", master(&TDeviceSettings::MasterL), "Мастер уровня", "GenStart", 8, 9},
        {"the SYNC run", [](TDeviceSettings &s, int32_t v) { s.SyncGenState = v; }, "SYNC", "GenStart", 12, 5},
    };
    const QString file = ConfigName();
    for (const Run &run : runs)
        for (const int32_t state : {-1, 0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << run.name << " in state " << state);
            const bool underWay = state == 1 || state == 2;
            live = DefaultDeviceSettings();
            live.Block.State = 0;
            live.RemoteGenState[4] = 0;
            run.set(live, state);
            ASSERT_TRUE(SaveConfiguration(file, false));
            EXPECT_EQ(StateCfgLocal, underWay ? run.local : 5);
            EXPECT_EQ(StateCfgRemote, underWay ? run.remote : 5);
            TMemIniFile ini(file);
            EXPECT_EQ(ini.ReadInteger(QString::fromUtf8(run.section), QString::fromUtf8(run.key), -9),
                      underWay ? 1 : 0);
            // Without it the generator is blocked here and at the peer.
            EXPECT_EQ(ini.ReadInteger("Генератор", "Блокировка GenStart", -9), run.local == 5 || !underWay ? 1 : 0);
            EXPECT_EQ(ini.ReadInteger("Генератор", "уд.Блокировка GenStart", -9), run.remote == 5 || !underWay ? 1 : 0);
        }
}

// A save writes the whole configuration anew: nothing of the old file is left, neither the section of a
// window closed since nor a key the save no longer writes, nor the bytes of a legacy file. The old file is
// not parsed only to be replaced.
TEST_F(ConfigurationTest, ASaveReplacesTheOldFileWhole) {
    const QString file = WriteFile(
        ConfigName(),
        ToCp1251(QStringLiteral("[Общие R9]\r\nТип подключения=1\r\nСтарый ключ=7\r\n[Окно]\r\nVisible=1\r\n")));
    const quint64 parses = TCustomIniFile::ParsesOnThisThread();
    ASSERT_TRUE(SaveConfiguration(file, false));
    EXPECT_EQ(TCustomIniFile::ParsesOnThisThread(), parses);
    TMemIniFile ini(file);
    EXPECT_FALSE(ini.SectionExists("Окно"));
    EXPECT_FALSE(ini.ValueExists("Общие R9", "Старый ключ"));
    EXPECT_EQ(ini.ReadInteger("Общие R9", "Тип подключения", -1), ValueOf(live.ConnectionType));

    const QString legacy = WriteFile(ConfigName(QStringLiteral("old.cfg")), LegacyFile("V6.11") + "\n[x]\ny=1\n");
    ASSERT_TRUE(SaveConfiguration(legacy, false));
    const QByteArray written = ReadFile(legacy);
    EXPECT_TRUE(written.startsWith(ToCp1251(QStringLiteral("[Общие]"))));
    EXPECT_FALSE(written.contains(QByteArrayView("V6.11\0", 6)));
    EXPECT_FALSE(written.contains("[x]"));
}

// A weighting file and a norm's mask template chosen in folders of every class of characters: the configuration
// stores their paths, which a load takes back to the very files; where the file (windows-1251, as the analyser's
// other programs read it) cannot hold a character of one, the save is refused by one box naming each such
// character, and the old file, the caption and the settings stay as they were.
TEST_F(ConfigurationTest, ThePathsItStoresLeadBackOrTheSaveIsRefusedNamingTheirCharacters) {
    ParamDescriptor *row = MaskRow(nullptr);
    ASSERT_NE(row, nullptr);
    QTemporaryDir elsewhere;
    const QString file = ConfigName();
    const auto kept = [&](TextClass, const QString &text) {
        // Inside the mask folder the path is stored relative to it, elsewhere whole.
        const QString folders[] = {maskDir + QStringLiteral("в ") + text + u'/',
                                   elsewhere.path() + QStringLiteral("/в ") + text + u'/'};
        for (const QString &folder : folders)
            QDir().mkpath(folder);
        const QString weighting = WriteFile(folders[0] + QStringLiteral("w.9wf"), "1 3\n2 3\n");
        const QString mask = WriteFile(folders[1] + QStringLiteral("t.9pf"), "10 -20\n100 -30\n");
        WritableFileNameList() = {weighting};
        live.WeightingIndex = 0;
        auto template_ = std::make_unique<TMASK>();
        template_->Paths = {mask};
        template_->Names = {QStringLiteral("t.9pf")};
        template_->Scale = 100;
        MaskArray[row->MaskSlot][MaskLowerSide] = std::move(template_);
        WriteFile(file, "[old]\r\n");
        boxes.clear();
        captions.clear();
        const bool saved = SaveConfiguration(file, false);
        FreeAllMasks();
        QString lacking;
        for (const char32_t c : text.toUcs4())
            if (!InCp1251(c))
                lacking += QString::fromUcs4(&c, 1);
        if (!lacking.isEmpty()) {
            bool named = boxes.size() == 1;
            for (const char32_t c : lacking.toUcs4())
                named = named && BoxNamesCharacter(boxes[0], c);
            return !saved && named && ReadFile(file) == "[old]\r\n" && captions.empty();
        }
        WritableFileNameList().clear();
        if (!saved || !boxes.empty() || !LoadConfiguration(file))
            return false;
        const TMASK *loaded = PendingMaskArray[row->MaskSlot][MaskLowerSide].get();
        return FileNameList.value(DeviceSettings->WeightingIndex) == weighting && loaded &&
               loaded->Paths == QStringList{mask} && boxes.empty();
    };
    for (const char *chosen : {"Prüfung", "В°"})
        EXPECT_TRUE(kept(TextClass::Cp1251, QString::fromUtf8(chosen))) << chosen;
    for (const QString &text : LineBreakTexts())
        EXPECT_TRUE(kept(TextClass::Cp1251, text)) << DescribedText(text);
    ForEachGeneratedText(1306, 6, 10, QStringLiteral("/\\"), kept);
}

// The folders the main window remembers stand in its section of R9.ini, which every configuration copies. One
// named with characters the configuration (windows-1251, as the analyser's other programs read it) lacks is left
// out of it, since no load takes a folder from there: the file is written with every other value, exactly as a
// save with a folder it can hold writes them, and loads whole; R9.ini keeps the folder. The user is told once, when
// the folder is chosen, naming its characters and the folder (under batch control a line of the log), and not at
// the saves after it. A value of another window's section is left out and told once alike.
TEST_F(ConfigurationTest, AFolderTheFileCannotHoldIsLeftOutToldOnceAndEveryOtherValueWritten) {
    const QString r9ini = root.path() + QStringLiteral("/R9.ini");
    FakeWindowHost windows(r9ini);
    windows.open = {QStringLiteral("Main0"), QStringLiteral("Graph7")};
    SetConfigWindowHost(&windows);
    std::vector<TRememberedFolder> folders = {{QStringLiteral("Папка конфигураций"), QStringLiteral("DirСfgFile"), {}},
                                              {QStringLiteral("Папка масок"), QStringLiteral("DirMaskFile"), {}},
                                              {QStringLiteral("Папка протоколов"), QStringLiteral("DirReport"), {}},
                                              {QStringLiteral("Папка записей"), QStringLiteral("DirDataFile"), {}}};
    const auto plain = [&] {
        for (std::size_t i = 0; i < folders.size(); ++i)
            folders[i].Folder = root.path() + QStringLiteral("/plain%1/").arg(i);
    };
    SetRememberedFolders([&folders] { return folders; });
    std::vector<MessageRequest> told;
    SetMessageBoxHandler([&told](const MessageRequest &request) {
        told.push_back(request);
        return int(IdOk);
    });
    // R9.ini as the main window writes it, in UTF-8 once a folder needs that.
    const auto writeR9ini = [&](const QString &graphCaption) {
        QString text = QStringLiteral("[Окно Graph7]\r\nCaption=") + graphCaption +
                       QStringLiteral("\r\n[Окно Main0]\r\nClientTop=5\r\n");
        for (const TRememberedFolder &folder : folders)
            text += folder.Key + u'=' + folder.Folder + QStringLiteral("\r\n");
        WriteFile(r9ini, (text + QStringLiteral("Технологический порт=3\r\n")).toUtf8());
    };
    // What the configuration holds with every folder one it can hold, as text.
    plain();
    writeR9ini(QStringLiteral("plain"));
    const QString reference = ConfigName(QStringLiteral("reference.cfg"));
    ASSERT_TRUE(SaveConfiguration(reference, false));
    const QString referenceText = FromCp1251(ReadFile(reference));
    ASSERT_TRUE(told.empty());

    // The folders `chosen` (by their places) named `name` after the plain ones, then two saves: whether the row
    // holds.
    const QString file = ConfigName(QStringLiteral("default1.cfg"));
    const auto choose = [&](const std::vector<std::size_t> &chosen, const QString &name) {
        plain();
        SettleRememberedFolders();
        for (const std::size_t at : chosen)
            folders[at].Folder = root.path() + u'/' + name + QStringLiteral("/%1/").arg(at);
        writeR9ini(QStringLiteral("plain"));
        told.clear();
        TellFoldersLeftOut();
        const std::size_t toldAtChoice = told.size();
        const bool saved = SaveConfiguration(file, false) && SaveConfiguration(file, false);
        const bool held = CharactersNotInCp1251(name).isEmpty();
        QString expected = referenceText;
        bool inR9ini = true;
        for (const std::size_t at : chosen) {
            const QString keyLine = folders[at].Key + u'=';
            expected.replace(keyLine + root.path() + QStringLiteral("/plain%1/\r\n").arg(at),
                             held ? keyLine + folders[at].Folder + QStringLiteral("\r\n") : QString());
            inR9ini = inR9ini && TIniFile(r9ini).ReadString(QStringLiteral("Окно Main0"), folders[at].Key, {}) ==
                                     folders[at].Folder;
        }
        boxes.clear();
        // The load puts what it read into force: the next row saves what this one did.
        const TDeviceSettings before = live;
        const QStringList fileNames = FileNameList;
        const bool whole = saved && FromCp1251(ReadFile(file)) == expected && LoadConfiguration(file) && boxes.empty();
        live = before;
        WritableFileNameList() = fileNames;
        if (held)
            return whole && inR9ini && told.empty();
        bool named = told.size() == 1 && toldAtChoice == 1;
        const QString box = named ? BoxText(told[0]) : QString();
        for (const char32_t c : name.toUcs4())
            if (!InCp1251(c))
                named = named && BoxNamesCharacter(box, c);
        for (const std::size_t at : chosen)
            named = named && box.contains(folders[at].Name + QStringLiteral(": ") + folders[at].Folder);
        return whole && inR9ini && named;
    };
    for (std::size_t at = 0; at < folders.size(); ++at) {
        SCOPED_TRACE(folders[at].Key.toStdString());
        EXPECT_TRUE(choose({at}, QString::fromUtf8("Prüfung ✓😀中文")));
        EXPECT_TRUE(choose({at}, QStringLiteral("Проверка")));
    }
    ForEachGeneratedText(1360, 3, 8, QStringLiteral("/"), [&](TextClass, const QString &name) {
        return choose({0, 1, 2, 3}, name);
    });

    // Under batch control the choice is a line of the log, and no box waits.
    std::vector<MessageRequest> logged;
    SetBatchMessageSink([&logged](const MessageRequest &request) {
        logged.push_back(request);
        return int(IdOk);
    });
    plain();
    SettleRememberedFolders();
    folders[2].Folder = root.path() + QString::fromUtf8("/Prüfung/");
    told.clear();
    TellFoldersLeftOut();
    EXPECT_TRUE(SaveConfiguration(file, false));
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(BoxText(logged[0]).contains(QString::fromUtf8("Папка протоколов: ") + folders[2].Folder));
    SetBatchMessageSink({});

    // Another window's value, told at the first save that leaves it out, and not at the next.
    plain();
    SettleRememberedFolders();
    writeR9ini(QString::fromUtf8("Graph ✓"));
    told.clear();
    EXPECT_TRUE(SaveConfiguration(file, false));
    EXPECT_TRUE(SaveConfiguration(file, false));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(BoxText(told[0]).contains(QString::fromUtf8("[Окно Graph7] Caption: Graph ✓")));
    EXPECT_EQ(FromCp1251(ReadFile(file)), QString(referenceText).remove(QStringLiteral("Caption=plain\r\n")));

    SetRememberedFolders({});
    SetConfigWindowHost(nullptr);
}

// A save that fails names the file and, on a line of its own, why: here a missing folder, a file-size limit
// (as a service manager sets one) and a full disk. The old file stays, the live settings too, and the caption
// keeps the name of what is loaded: it never names a file that was not written.
TEST_F(ConfigurationTest, ASaveThatCannotBeWrittenIsReportedWithItsCauseAndChangesNothing) {
    const QString file = ConfigName(QStringLiteral("missing/folder/c.cfg"));
    const QByteArray before = Bytes(live);
    EXPECT_FALSE(SaveConfiguration(file, false));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Не могу открыть файл ") + file + u'\n' +
                                          QStringLiteral("Файл или папка не найдены: проверьте путь и "
                                                         "подключение диска или сетевой папки")});
    EXPECT_EQ(Bytes(live), before);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(captions.empty());

    const QString limited = WriteFile(ConfigName(QStringLiteral("default1.cfg")), "[old]\r\n");
    boxes.clear();
    {
        const FileSizeLimit limit(2048);
        EXPECT_FALSE(SaveConfiguration(limited, false));
    }
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Не могу открыть файл ") + limited + u'\n' +
                                          QStringLiteral("Файл слишком большой")});
    EXPECT_EQ(ReadFile(limited), "[old]\r\n");
    EXPECT_TRUE(captions.empty());

    const FullFileSystem full;
    if (!full.Valid())
        GTEST_SKIP() << FullFileSystem::SkipReason();
    ASSERT_TRUE(full.Place(QStringLiteral("default1.cfg"), "[old]\r\n"));
    ASSERT_TRUE(full.Fill());
    const QString onFullDisk = full.Path(QStringLiteral("default1.cfg"));
    boxes.clear();
    EXPECT_FALSE(SaveConfiguration(onFullDisk, false));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Не могу открыть файл ") + onFullDisk +
                                          QStringLiteral("\nНет места на диске")});
    EXPECT_EQ(ReadFile(onFullDisk), "[old]\r\n");
    EXPECT_TRUE(captions.empty());
    // Under batch control the cause is a line of its own after the program's.
    std::vector<QStringList> logged;
    SetBatchMessageSink([&logged](const MessageRequest &request) {
        logged.push_back(QStringList{request.text} + request.lines);
        return int(IdOk);
    });
    EXPECT_FALSE(SaveConfiguration(onFullDisk, false));
    const QStringList lines = {QStringLiteral("Не могу открыть файл ") + onFullDisk,
                               QStringLiteral("Нет места на диске")};
    EXPECT_EQ(logged, std::vector<QStringList>{lines});
}

// A configuration the program wrote, whole: the cuts of it that a full disk, a crash of an older writer or a
// copy broken off leave. Each loads as before, and the user is told at every load, naming the file.
class DamagedConfigurationTest : public ConfigurationTest {
protected:
    // A whole configuration as the program saves it, and the bytes of it.
    QByteArray SaveWhole(const QString &file) {
        EXPECT_TRUE(SaveConfiguration(file, false));
        boxes.clear();
        return ReadFile(file);
    }
    // Loads the file: loaded, and the boxes it showed.
    std::vector<QString> Load(const QString &file) {
        boxes.clear();
        EXPECT_TRUE(LoadConfiguration(file));
        return boxes;
    }
    // With the key whose value the cut left empty, when it did.
    static QString EndedEarlyText(const QString &file, const QString &emptied = {}) {
        return QStringLiteral("Файл конфигурации поврежден:\n") + file +
               QStringLiteral("\nФайл обрывается: недостающие значения взяты по умолчанию.\n") +
               (emptied.isEmpty() ? QString()
                                  : QStringLiteral("Значения, которые не читаются как числа, не взяты из файла; "
                                                   "действуют принятые по умолчанию: ") +
                                        emptied + QStringLiteral(".\n")) +
               QStringLiteral("Конфигурация загружена; проверьте настройки, прежде чем сохранять ее.");
    }
};

TEST_F(DamagedConfigurationTest, AConfigurationCutShortIsToldAtEveryLoad) {
    const QByteArray whole = SaveWhole(ConfigName(QStringLiteral("whole.cfg")));
    EXPECT_EQ(Load(ConfigName(QStringLiteral("whole.cfg"))), std::vector<QString>{}) << "a whole file is no damage";
    // Cut in the middle of a line, and at line ends: in the settings, in the parameter tables, in the last
    // section (before its count), and half of it, as the user met it.
    const qsizetype middle = whole.indexOf("\r\n", whole.size() / 2) + 2;
    const qsizetype inTables = whole.indexOf(ToCp1251(QStringLiteral("[Настройка параметров МЧС]")));
    const qsizetype lastKey = whole.lastIndexOf(ToCp1251(QStringLiteral("Всего графиков")));
    ASSERT_GT(inTables, 0);
    ASSERT_GT(lastKey, 0);
    const struct {
        const char *name;
        qsizetype length;
        QString emptied;
    } cuts[] = {
        {"in a line of the settings", 300, {}},
        {"half, at a line end", middle, {}},
        {"in the tables, at a line end", whole.indexOf("\r\n", inTables + 200) + 2, {}},
        {"before the last key", lastKey, {}},
        {"in the last line", whole.size() - 3, QStringLiteral("[Временные диаграммы] Всего графиков = 0")},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.name);
        const QString file =
            WriteFile(ConfigName(QString::fromUtf8(cut.name) + QStringLiteral(".cfg")), whole.left(cut.length));
        EXPECT_EQ(Load(file), std::vector<QString>{EndedEarlyText(file, cut.emptied)});
        EXPECT_EQ(Load(file), std::vector<QString>{EndedEarlyText(file, cut.emptied)}) << "told at every load";
        EXPECT_EQ(SettingsLoadState, 1);
    }
}

// A whole file of an older version lacks keys and sections that came later: that is no damage. Nor is a
// file whose last line has no line break because someone wrote it by hand; a missing key at the end of its
// last section is, since the writer always writes it.
TEST_F(DamagedConfigurationTest, AnOlderFileThatLacksNewerKeysIsWhole) {
    const QByteArray whole = SaveWhole(ConfigName());
    QString text = FromCp1251(whole);
    const auto remove = [&text](const QString &line) {
        const qsizetype at = text.indexOf(line);
        ASSERT_GE(at, 0) << line.toStdString();
        text.remove(at, text.indexOf(QStringLiteral("\r\n"), at) + 2 - at);
    };
    text.replace(QStringLiteral("Версия=V6.11"), QStringLiteral("Версия=V6.02"));
    remove(QStringLiteral("Фазограмма - Опорная частота="));
    remove(QStringLiteral("Длина кабеля: Lкаб,кГц="));
    const qsizetype sync = text.indexOf(QStringLiteral("[SYNC]"));
    text.remove(sync, text.indexOf(QStringLiteral("[Настройка"), sync) - sync);
    const QString file = WriteFile(ConfigName(QStringLiteral("old.cfg")), ToCp1251(text));
    EXPECT_EQ(Load(file), std::vector<QString>{});
}

// Values out of range are brought into range, as before, and named; a cut file with them says both.
TEST_F(DamagedConfigurationTest, ValuesOutOfRangeAreNamed) {
    const QString file = ConfigName();
    const QByteArray whole = SaveWhole(file);
    {
        TMemIniFile ini(file);
        ini.WriteString(QStringLiteral("Измеритель"), QStringLiteral("Интервал усреднения, сек"),
                        QStringLiteral("-943670855"));
        ini.WriteString(QStringLiteral("Генератор"), QStringLiteral("SIN уровень,дБм0"), QStringLiteral("1e30"));
        ini.WriteString(QStringLiteral("Генератор"), QStringLiteral("ПСС уровень,дБм0"), QStringLiteral("1e300"));
        ini.UpdateFile();
    }
    const QString named = QStringLiteral("Значения вне допустимых пределов заменены допустимыми: [Генератор] SIN "
                                         "уровень,дБм0; [Измеритель] Интервал усреднения, сек.");
    // A level of 1e30 is a number the field holds, brought to the range's end; 1e300 is no number a level
    // field holds and takes the program's start value.
    const QString noNumber = QStringLiteral("Значения, которые не читаются как числа, не взяты из файла; действуют "
                                            "принятые по умолчанию: [Генератор] ПСС уровень,дБм0 = ") +
                             FloatToText(DefaultDeviceSettings().Rnd.Level) + u'.';
    EXPECT_EQ(Load(file), std::vector<QString>{QStringLiteral("Файл конфигурации поврежден:\n") + file + u'\n' + named +
                                               u'\n' + noNumber +
                                               QStringLiteral("\nКонфигурация загружена; проверьте настройки, "
                                                              "прежде чем сохранять ее.")});
    EXPECT_EQ(ValueOf(live.AveragingInterval), 0);
    EXPECT_LE(ValueOf(live.Sin.Level), 100.0f);

    const QByteArray damaged = ReadFile(file);
    const QString cut = WriteFile(ConfigName(QStringLiteral("cut.cfg")), damaged.left(damaged.size() / 2));
    const std::vector<QString> told = Load(cut);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(QStringLiteral("\nФайл обрывается:")));
    EXPECT_TRUE(told[0].contains(named));

    // Under batch control: lines of the log, and the run goes on.
    std::vector<QStringList> logged;
    std::vector<int> codes;
    SetBatchMessageSink([&](const MessageRequest &request) {
        logged.push_back(QStringList{request.text} + request.lines);
        codes.push_back(request.batchCode);
        return int(IdOk);
    });
    const QString again = WriteFile(ConfigName(QStringLiteral("again.cfg")), damaged);
    EXPECT_TRUE(LoadConfiguration(again));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].value(0), QStringLiteral("Файл конфигурации поврежден:\n") + again);
    EXPECT_EQ(logged[0].value(1), named);
    EXPECT_EQ(codes, std::vector<int>{0});
}

// The numbers of a configuration as saved: "[section] key" -> the value's text, for the sections the
// configuration's readers read numbers from (the window sections go to R9.ini as text).
using SavedNumbers = std::map<QString, QString>;

SavedNumbers NumbersOf(const QString &file) {
    // Written only, never read: nothing a load takes from them.
    static const QStringList writtenOnly = {QStringLiteral("[Измеритель] Размер вектора АЦП"),
                                            QStringLiteral("[Воспроизведение результатов измерений из файла] "
                                                           "Использовать настройки из файла")};
    QStringList sections = {QStringLiteral("Сохранение результатов в файле данных"), QStringLiteral("Дополнительно"),
                            QStringLiteral("Воспроизведение результатов измерений из файла"),
                            QStringLiteral("Временные диаграммы")};
    for (const DeviceSettingsKey &key : DeviceSettingsKeyTable())
        if (!sections.contains(QString::fromUtf16(key.Section)))
            sections << QString::fromUtf16(key.Section);
    for (const ConfigParamTable &table : ConfigParamTables)
        sections << QStringLiteral("Настройка параметров ") + QString::fromUtf16(table.Name);
    TMemIniFile ini(file);
    SavedNumbers numbers;
    for (const QString &section : sections)
        for (const auto &[name, value] : ini.ReadSectionPairs(section)) {
            const QString key = u'[' + section + QStringLiteral("] ") + name;
            if (ParseDouble(value) && !writtenOnly.contains(key))
                numbers[key] = value;
        }
    return numbers;
}

// The file's text with the value of every key named replaced: `value` gives the new text of a key from
// its old one.
QString Rewritten(const QString &text, const SavedNumbers &numbers,
                  const std::function<QString(const QString &key, const QString &old)> &value) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    QString section;
    for (QString &line : lines) {
        if (line.startsWith(u'[')) {
            section = line;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString key = section + u' ' + line.left(equals);
        if (equals > 0 && numbers.count(key))
            line = line.left(equals + 1) + value(key, line.mid(equals + 1));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Texts that are no number of any key: junk alone, a number with junk after it or a comma in it, nothing,
// and numbers no float holds; built from their parts, a different one for every key.
QString NoNumber(std::mt19937 &random) {
    static const QString junk[] = {QStringLiteral("abc"), QStringLiteral("да"), QStringLiteral("x"),
                                   QStringLiteral("дБ"),  QStringLiteral("--"), QStringLiteral("½")};
    static const QString numbers[] = {QStringLiteral("12"), QStringLiteral("-5"), QStringLiteral("0"),
                                      QStringLiteral("1.5")};
    static const QString unheld[] = {QStringLiteral("nan"), QStringLiteral("-inf"), QStringLiteral("1e999")};
    const auto pick = [&random](const auto &parts) {
        return parts[std::uniform_int_distribution<std::size_t>(0, std::size(parts) - 1)(random)];
    };
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0:
        return pick(junk);
    case 1:
        return pick(numbers) + pick(junk);
    case 2:
        return pick(numbers) + u',' + QString::number(random() % 10);
    case 3:
        return pick(unheld);
    default:
        return QString();
    }
}

// The value each damaged key was told with: "[section] key = value" of the message's line.
std::map<QString, QString> ToldValues(const QString &message) {
    const QString head = QStringLiteral("Значения, которые не читаются как числа, не взяты из файла; действуют "
                                        "принятые по умолчанию: ");
    std::map<QString, QString> told;
    for (const QString &line : message.split(u'\n'))
        if (line.startsWith(head))
            for (const QString &item : line.mid(head.size()).chopped(1).split(QStringLiteral("; "))) {
                const qsizetype at = item.lastIndexOf(QStringLiteral(" = "));
                told[at < 0 ? item : item.left(at)] = at < 0 ? QString() : item.mid(at + 3);
            }
    return told;
}

// A value that is no number (a hand edit, a damaged copy) gives what the file alone decides: what a missing
// key gives a freshly started program, the same at every load whatever was loaded before. Every number of a
// whole configuration is damaged at once, and the file loaded first into a fresh program, then after two
// configurations whose every number differs; each load tells the user once, naming every key with the value
// it took; the values in force are read back from what a save writes. Under batch control the same goes to
// the log and the run goes on.
TEST_F(DamagedConfigurationTest, AValueThatIsNoNumberGivesTheSameAtEveryLoad) {
    const TProgramSettings options = ProgramSettings;
    const QString fresh = ConfigName(QStringLiteral("fresh.cfg"));
    const QString freshText = FromCp1251(SaveWhole(fresh));
    const SavedNumbers numbers = NumbersOf(fresh);
    ASSERT_GT(numbers.size(), 1000u);

    std::mt19937 random(95);
    std::map<QString, QString> damagedText;
    const QString damaged = WriteFile(ConfigName(QStringLiteral("damaged.cfg")),
                                      ToCp1251(Rewritten(freshText, numbers, [&](const QString &key, const QString &) {
                                          return damagedText[key] = NoNumber(random);
                                      })));
    // Other values for every number: a switch turned, an index or count one less, a value moved.
    const auto other = [&](const QString &name, int step) {
        return WriteFile(ConfigName(name),
                         ToCp1251(Rewritten(freshText, numbers, [step](const QString &, const QString &old) {
                             if (const std::optional<int> n = ParseInt(old))
                                 return QString::number(*n == 0 ? step : *n - step);
                             return DoubleToText(*ParseDouble(old) + 1.25 * step);
                         })));
    };
    const QString first = other(QStringLiteral("first.cfg"), 1);
    const QString second = other(QStringLiteral("second.cfg"), 2);

    // The values in force, as a save writes them.
    const auto inForceNow = [this] {
        const QString saved = ConfigName(QStringLiteral("saved.cfg"));
        EXPECT_TRUE(SaveConfiguration(saved, false));
        return NumbersOf(saved);
    };
    // Loads the damaged file: told once, and the values in force.
    const auto loadDamaged = [&] {
        const std::vector<QString> told = Load(damaged);
        EXPECT_EQ(told.size(), 1u) << "told at every load";
        return std::pair{told.empty() ? QString() : told[0], inForceNow()};
    };
    const auto [freshMessage, inForce] = loadDamaged();
    ASSERT_EQ(inForce.size(), numbers.size());
    const std::map<QString, QString> told = ToldValues(freshMessage);
    EXPECT_TRUE(freshMessage.startsWith(QStringLiteral("Файл конфигурации поврежден:\n") + damaged + u'\n'));
    EXPECT_FALSE(freshMessage.contains(QStringLiteral("Файл обрывается")));
    QStringList unnamed;
    for (const auto &[key, value] : numbers)
        if (!told.count(key))
            unnamed << key;
        else
            EXPECT_EQ(ParseDouble(told.at(key)), ParseDouble(inForce.at(key)))
                << key.toStdString() << " = " << damagedText[key].toStdString() << ": named with the value it took";
    EXPECT_TRUE(unnamed.isEmpty()) << "every damaged key is named: " << unnamed.size() << " are not, the first "
                                   << unnamed.value(0).toStdString();
    // Keys whose value in force before the load was another than the damaged file gives: a value kept from
    // the configuration loaded before would show there.
    std::set<QString> decided;
    for (const QString &before : {first, second, first, damaged}) {
        SCOPED_TRACE(before.toStdString());
        Load(before);
        const SavedNumbers previous = inForceNow();
        const auto [message, again] = loadDamaged();
        EXPECT_EQ(message, freshMessage);
        QStringList kept;
        for (const auto &[key, value] : inForce) {
            if (again.at(key) != value)
                kept << key + QStringLiteral(" = ") + damagedText[key] + QStringLiteral(" gave ") + again.at(key) +
                            QStringLiteral(", in a fresh program ") + value;
            if (previous.at(key) != value)
                decided.insert(key);
        }
        EXPECT_TRUE(kept.isEmpty()) << kept.size() << " keys took another value, among them\n"
                                    << kept.mid(0, 10).join(u'\n').toStdString();
    }
    QStringList undecided;
    for (const auto &[key, value] : numbers)
        if (!decided.count(key))
            undecided << key;
    EXPECT_LT(undecided.size(), qsizetype(numbers.size() / 10)) << undecided.join(u'\n').toStdString();

    std::vector<QStringList> logged;
    SetBatchMessageSink([&logged](const MessageRequest &request) {
        logged.push_back(QStringList{request.text} + request.lines);
        return int(IdOk);
    });
    EXPECT_TRUE(LoadConfiguration(damaged));
    EXPECT_TRUE(LoadConfiguration(damaged));
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].join(u'\n'), freshMessage);
    EXPECT_EQ(logged[1], logged[0]);
    SetProgramOptions(options);
}

// A file with neither the INI marker nor a version text at its start is no old version to convert but a
// damaged file: the empty one, one cut before its marker section. Nothing is loaded; batch control ends.
TEST_F(DamagedConfigurationTest, AFileThatIsNoConfigurationIsRefusedAsDamaged) {
    const struct {
        const char *name;
        QByteArray bytes;
        const char *line;
    } cases[] = {
        {"empty.cfg", QByteArray(), "Файл пуст."},
        {"cut.cfg", ToCp1251(QStringLiteral("[Общие]\r\nВерсия=V6.11\r\n\r\n[Общ")),
         "В нем нет ни раздела [Общие R9], ни версии программы в начале файла."},
        {"short.cfg", "V6.1", "В нем нет ни раздела [Общие R9], ни версии программы в начале файла."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = WriteFile(ConfigName(QString::fromLatin1(c.name)), c.bytes);
        const QByteArray before = Bytes(live);
        boxes.clear();
        EXPECT_FALSE(LoadConfiguration(file));
        EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Файл конфигурации поврежден:\n") + file + u'\n' +
                                              QString::fromUtf8(c.line)});
        EXPECT_EQ(Bytes(live), before);
        EXPECT_EQ(SettingsLoadState, 1);
    }
    std::vector<int> codes;
    SetBatchMessageSink([&codes](const MessageRequest &request) {
        codes.push_back(request.batchCode);
        return int(IdOk);
    });
    EXPECT_FALSE(LoadConfiguration(ConfigName(QStringLiteral("empty.cfg"))));
    EXPECT_EQ(codes, std::vector<int>{BatchCloseCode});
}

} // namespace

// A configuration's weighting file without a single point (comments and blank lines only, or nothing) is
// told at the load, and no characteristic is in force, as for one with damaged lines.
TEST_F(ConfigurationTest, AWeightingFileWithoutPointsIsToldAndNoneIsInForce) {
    for (const char *text : {"==Псофометр\r\n==кГц==дБ\r\n", "\r\n  \r\n", "", "1 2 ==\n"}) {
        SCOPED_TRACE(text);
        const QString weighting = LoadNamingWeighting(ToCp1251(QString::fromUtf8(text)));
        EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Файл '") + weighting +
                                              QStringLiteral("' не является файлом взвешивающей характеристики (в "
                                                             "нем нет ни одной точки) и не загружен!")});
        EXPECT_EQ(ValueOf(WeightingCurve.Count), 0);
    }
}

// A configuration's weighting file that cannot be read is told at the load, as the meter page tells it, and
// no characteristic is in force.
TEST_F(ConfigurationTest, AWeightingFileThatCannotBeReadIsToldAndNoneIsInForce) {
    const QString weighting = LoadNamingWeighting("0.3 -1\n3.4 2\n", true);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Не могу открыть файл ") + weighting +
                                          QStringLiteral("\nНет прав на чтение")});
    EXPECT_EQ(ValueOf(WeightingCurve.Count), 0);
}

// A configuration's weighting file with lines that are no points is not the characteristic its user wrote: it is
// told with the file and each such line, at every load, and no characteristic is taken from its good lines alone,
// as the meter page refuses such a file.
TEST_F(ConfigurationTest, AWeightingFileWithLinesThatAreNoPointsIsToldAndNotTaken) {
    std::mt19937 random(1105);
    for (int run = 0; run < 40; ++run) {
        const QString damaged = DamagedPointLine(random);
        SCOPED_TRACE(damaged.toStdString());
        const QString weighting =
            LoadNamingWeighting(ToCp1251(QStringLiteral("0.3 -1\n") + damaged + QStringLiteral("\n3.4 2\n")));
        ASSERT_EQ(boxes.size(), 1u);
        const QString &told = boxes[0];
        EXPECT_TRUE(told.contains(weighting) && told.contains(QStringLiteral("взвешивающей характеристики")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("строка 2: ") + damaged)) << told.toStdString();
        EXPECT_EQ(ValueOf(WeightingCurve.Count), 0) << "no characteristic of its good lines alone";
    }
}

// Every run that lays on what is in force, ended by every road, on the simulated instrument: the user's record
// afterwards (the one in force, or the user's under a layer that came) and the configurations saved then compared
// field by field, the whole record, with what the same road leaves when no run went: a field the run changed and
// gave nothing back for, whichever it is, fails its cell by name. What a run leaves behind by its own rule (the
// generator a master leaves at its last step, the generator an AFC run leaves blocked) is what the program keeps.

#include "AfcRunSetup.h"
#include "DemoFixture.h"
#include "MasterRunSetup.h"
#include "PeerMessages.h"
#include "SimSessionFixture.h"

#include "link/InstrumentIdent.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/IniFile.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakRun.h"
#include "settings/SyncRun.h"
#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterLev.h"
#include "shell/ScenarioWindow.h"
#include "state/DeviceSettingsFields.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"
#include "storage/DeviceSettingsKeyTable.h"
#include "storage/SettingsLayer.h"
#include "support/PackedValue.h"

#include <QDir>
#include <QFile>
#include <QToolButton>

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

// The user's own generator: the SIN set up but off, the block on; and a meter band, an averaging interval and the
// automatic maximum level off, which the runs' windows may not keep for them.
void UsersGenerator(TDeviceSettings &s) {
    s.Sin.F1 = 12.5f;
    s.Sin.Level = -3;
    s.Sin.State = 0;
    s.Sin2.State = s.Mtts.State = s.Rnd.State = s.Noise.State = 0;
    s.Block.State = 2;
    s.BandF0 = 0.625f;
    s.BandF1 = 256;
    s.AveragingInterval = UsersInterval;
}

const float SelectivePlan[] = {20.0f, 100.0f, 300.0f, 600.0f};

// The selective page's set-up of `subMode`, one pass or continuous.
void SelectiveRun(TDeviceSettings &s, int subMode, bool continuous) {
    SetAfcRun(s, SelectivePlan);
    MirvakBlock &m = s.Mirvak;
    m.SubMode = int8_t(subMode);
    if (continuous)
        m.Options |= MirvakContinuous;
    if (subMode == MirvakSubModeScan) {
        m.SinLevel = -5;
        m.Fc1 = 15;
        m.FcN = 25;
    }
    if (subMode >= 3) {
        // The impedance meter's leads measured on the balanced sockets.
        s.ConnectionType = 3;
        m.SinOn = 0;
    }
    // What the page derives from its sub-mode as it stores it.
    SetMirvakDeviceMode();
    UsersGenerator(s);
}

// The run started on the selective program, its generator laid (a pass of one may have ended since).
bool SelectiveRuns() {
    return MirvakFirmware == 1 && DeviceSettings->Mirvak.RunState >= 1;
}

struct RunRow {
    const char *name;
    // The user's configuration for the run, laid after the measurement's Старт.
    std::function<void(TDeviceSettings &)> setUp;
    std::function<void()> start;
    // It runs: what it lays is in force.
    std::function<bool()> runs;
    // It ended by itself, once `toEnd` (may be empty) led it there; no end of its own: empty.
    std::function<void()> toEnd;
    std::function<bool()> endedByItself;
    std::function<void()> pageStop;
    // The fields the run leaves behind by its own rule once it ended, compared no more.
    std::set<std::string> leaves = {};
};

void PrintTo(const RunRow &row, std::ostream *out) {
    *out << row.name;
}

// Which generator plays: what a master's steps leave on, at their last value, and what an AFC run and the AFC
// calibration leave blocked.
const std::set<std::string> GeneratorStates = {"Sin.State", "Sin2.State",  "Mtts.State",
                                               "Rnd.State", "Block.State", "Noise.State"};

RunRow Selective(const char *name, int subMode, bool continuous) {
    const bool afc = subMode == 0 || subMode == -1;
    return {name,
            [subMode, continuous](TDeviceSettings &s) { SelectiveRun(s, subMode, continuous); },
            [] { ASSERT_EQ(BeginMirvakRun({}).toStdString(), std::string()); },
            SelectiveRuns,
            {},
            continuous ? std::function<bool()>() : [] { return DeviceSettings->Mirvak.RunState == 3; },
            [] {
                StopMirvakRun();
                EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }));
            },
            afc ? GeneratorStates : std::set<std::string>()};
}

std::set<std::string> MasterLeaves(const MasterCase &c) {
    std::set<std::string> left = GeneratorStates;
    left.insert({"Sin.F1", "Sin.Level"});
    if (c.level)
        left.insert("MasterL.SinValue");
    return left;
}

RunRow Master(const MasterCase &c) {
    return {c.level ? "the level master" : "the frequency master",
            [c](TDeviceSettings &s) {
                UsersGenerator(s);
                PrepareMasterRun(c);
            },
            [c] { StartMasterRun(c); },
            [c] { return (c.level ? DeviceSettings->MasterL : DeviceSettings->MasterF).State == 2; },
            // Its plan of two values walked to its end by the page's Next: the meter steps past it.
            [c] {
                c.level ? MasterLevStep(nullptr) : MasterFreqStep(nullptr);
                c.level ? MasterLevStep(nullptr) : MasterFreqStep(nullptr);
            },
            [c] { return (c.level ? DeviceSettings->MasterL : DeviceSettings->MasterF).State == 0; },
            [c] { c.level ? StopMasterLevIfRunning() : StopMasterFreqIfRunning(); },
            // The generator keeps its last frequency (the level master's: its last level at its fitted frequency).
            MasterLeaves(c)};
}

RunRow Sync() {
    return {"the SYNC run",
            [](TDeviceSettings &s) {
                UsersGenerator(s);
                s.SyncMonitoring = 0;
                s.SyncCountPulse = 3;
            },
            StartSync,
            [] { return DeviceSettings->SyncGenState == 2; },
            {},
            [] { return DeviceSettings->SyncGenState == 3; },
            StopSync};
}

enum class Road { ItsOwnEnd, PageStop, MainStop, Close, Load, PairingThenStop };

const char *Name(Road road) {
    return (const char *[]){
        "its own end", "its page's Стоп",        "the main window's Стоп",
        "Выход",       "a configuration loaded", "a pairing, then the main window's Стоп"}[int(road)];
}

// A configuration file's values by section and key.
using FileKeys = std::map<std::pair<QString, QString>, QString>;

FileKeys KeysOf(const QString &file) {
    FileKeys keys;
    if (!QFile::exists(file))
        return keys;
    TMemIniFile ini(file);
    for (const QString &section : ini.ReadSections())
        for (const auto &[key, value] : ini.ReadSectionPairs(section))
            keys[{section, key}] = value;
    return keys;
}

// What a road left: the user's record, the configuration the user saves then, and the default one the Stop saved.
struct Left {
    TDeviceSettings record{};
    FileKeys saved;
    FileKeys stopSaved;
};

// The field's name, with the configuration's key that stores it where one does.
std::string FieldName(const TSettingsField &f) {
    std::string name = f.Name;
    for (const DeviceSettingsKey &key : DeviceSettingsKeyTable())
        if (key.Offset == f.Offset)
            return name + " (" + QString::fromUtf16(key.Section).toStdString() + '/' +
                   QString::fromUtf16(key.Key).toStdString() + ')';
    return name;
}

// Every field that differs but the state of what runs (the pending commands, the link's, the runs' own) and the
// weighting's index, a place in the program's list of file names that a load takes anew as the list stands; the
// configurations saved compare the weighting by its file's name.
std::vector<std::string> DifferingFields(const TDeviceSettings &a, const TDeviceSettings &b,
                                         const std::set<std::string> &leaves) {
    std::vector<std::string> differ;
    const auto *x = reinterpret_cast<const char *>(&a);
    const auto *y = reinterpret_cast<const char *>(&b);
    for (const TSettingsField &f : DeviceSettingsFields())
        if (!f.Progress && f.Offset != offsetof(TDeviceSettings, WeightingIndex) && !leaves.count(f.Name) &&
            std::memcmp(x + f.Offset, y + f.Offset, f.Size) != 0)
            differ.push_back(FieldName(f));
    return differ;
}

// The configuration's keys of the fields named.
std::set<std::pair<QString, QString>> KeysOfFields(const std::set<std::string> &names) {
    std::set<std::pair<QString, QString>> keys;
    for (const TSettingsField &f : DeviceSettingsFields())
        if (names.count(f.Name))
            for (const DeviceSettingsKey &key : DeviceSettingsKeyTable())
                if (key.Offset == f.Offset)
                    keys.insert({QString::fromUtf16(key.Section), QString::fromUtf16(key.Key)});
    return keys;
}

std::vector<std::string> DifferingKeys(const FileKeys &a, const FileKeys &b, const std::set<std::string> &leaves) {
    const std::set<std::pair<QString, QString>> left = KeysOfFields(leaves);
    std::vector<std::string> differ;
    for (const auto &[key, value] : a) {
        if (left.count(key))
            continue;
        const auto other = b.find(key);
        if (other == b.end() || other->second != value)
            differ.push_back((key.first + u'/' + key.second + u'=' + value + QStringLiteral(" / ") +
                              (other == b.end() ? QStringLiteral("(none)") : other->second))
                                 .toStdString());
    }
    for (const auto &[key, value] : b)
        if (!a.count(key) && !left.count(key))
            differ.push_back((key.first + u'/' + key.second + QStringLiteral(" only in one")).toStdString());
    return differ;
}

std::string Joined(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names)
        text += "\n  " + name;
    return text;
}

class RunLoanTableTest : public SimSessionTest, public ::testing::WithParamInterface<RunRow> {
protected:
    void SetUp() override {
        SimSessionTest::SetUp();
        WindowFactories.Graph = installed.Graph;
    }

    void ClearConfigFolder() const {
        QDir().mkpath(dir.path(QStringLiteral("Config")));
        for (const QString &name : QDir(dir.path(QStringLiteral("Config"))).entryList(QDir::Files))
            QFile::remove(dir.path(QStringLiteral("Config/") + name));
    }

    // One session from nothing: the user's configuration for the run in force during the measurement and saved, the
    // run started where `withRun`, the road taken; what it left.
    std::optional<Left> Cell(const RunRow &row, Road road, bool withRun) {
        window.reset();
        ClearConfigFolder();
        MirvakFirmware = 0;
        TMainForm &form = StartSession({});
        ShowOnSelectiveRange(form);
        InstrumentIdent.DspFirmwareVersion = -1;
        form.Button_Start->click();
        if (!WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; })) {
            ADD_FAILURE() << "the measurement does not start";
            return std::nullopt;
        }
        row.setUp(WritableDeviceSettings());
        const QString users = dir.path(QStringLiteral("Config/users.cfg"));
        EXPECT_TRUE(SaveConfiguration(users, false));
        if (withRun) {
            row.start();
            if (!WaitUntil(row.runs)) {
                ADD_FAILURE() << "the run does not run";
                return std::nullopt;
            }
        }
        switch (road) {
        case Road::ItsOwnEnd:
            if (withRun) {
                if (row.toEnd)
                    row.toEnd();
                EXPECT_TRUE(WaitUntil(row.endedByItself)) << "the run did not end by itself";
            }
            break;
        case Road::PageStop:
            if (withRun)
                row.pageStop();
            break;
        case Road::MainStop:
            form.Button_Break->click();
            break;
        case Road::Close:
            form.close();
            break;
        case Road::Load:
            EXPECT_TRUE(LoadConfiguration(users));
            break;
        case Road::PairingThenStop:
            PeerMessageArrives(PeerMessageOf({Sync_R}));
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1) << "no pairing";
            form.Button_Break->click();
            break;
        }
        messages.clear();
        Left left;
        left.record = UsersDeviceSettings();
        const QString after = dir.path(QStringLiteral("Config/after.cfg"));
        EXPECT_TRUE(SaveConfiguration(after, false));
        left.saved = KeysOf(after);
        left.stopSaved = KeysOf(dir.path(QStringLiteral("Config/default1.cfg")));
        if (MeasurementRunning)
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
        messages.clear();
        return left;
    }
};

TEST_P(RunLoanTableTest, EveryRoadLeavesTheUsersRecordWhole) {
    const RunRow &row = GetParam();
    for (Road road :
         {Road::ItsOwnEnd, Road::PageStop, Road::MainStop, Road::Close, Road::Load, Road::PairingThenStop}) {
        if (road == Road::ItsOwnEnd && !row.endedByItself)
            continue;
        SCOPED_TRACE(Name(road));
        const std::optional<Left> users = Cell(row, road, false);
        ASSERT_TRUE(users);
        const std::optional<Left> ran = Cell(row, road, true);
        ASSERT_TRUE(ran);
        const std::vector<std::string> fields = DifferingFields(ran->record, users->record, row.leaves);
        EXPECT_EQ(fields, std::vector<std::string>()) << "fields the run left in the user's record:" << Joined(fields);
        EXPECT_EQ(DifferingKeys(ran->saved, users->saved, row.leaves), std::vector<std::string>())
            << "keys the run left in the configuration saved after it";
        EXPECT_EQ(DifferingKeys(ran->stopSaved, users->stopSaved, row.leaves), std::vector<std::string>())
            << "keys the run left in the configuration the Stop saved";
        // What a run leaves is its own: a master's generator plays on where the measurement goes on.
        if (row.leaves.count("Sin.F1") && (road == Road::ItsOwnEnd || road == Road::PageStop))
            EXPECT_GT(ValueOf(ran->record.Sin.State), 0) << "the master's generator did not keep its last frequency";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunLoanTableTest,
                         ::testing::Values(Selective("a scan of one pass", MirvakSubModeScan, false),
                                           Selective("a continuous scan", MirvakSubModeScan, true),
                                           Selective("an AFC run", 0, false),
                                           Selective("the AFC calibration", -1, false),
                                           Selective("the leads' open calibration", 4, false), Master(FrequencyRun),
                                           Master(LevelRun), Sync()),
                         [](const ::testing::TestParamInfo<RunRow> &info) {
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace

#include "protocols/ScenarioConfigRows.h"

#include "ScenarioConfigFixture.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParamTableBuilder.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/Cp1251.h"
#include "platform/NumberFormat.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "storage/SettingsResets.h"

#include <QScopeGuard>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using ScenarioConfigRows = ScenarioConfigFixture;

TEST_F(ScenarioConfigRows, BinaryConfigurationsOutsideTheProgramsVersionsAreRefused) {
    struct Case {
        const char *Version;
        bool Accepted;
    };
    for (const Case &c : {Case{"V3.50", false}, Case{"V6.11", true}, Case{"V6.12", false}}) {
        SCOPED_TRACE(c.Version);
        ClearScenario(*CurrentScenario);
        messages.clear();
        const qsizetype pooled = FileNameList.size();
        const QString path = WriteBinaryConfig(c.Version, CountingSettings());
        EXPECT_EQ(ReadConfigIntoRow(path, true, 0), c.Accepted);
        if (c.Accepted) {
            ASSERT_EQ(CurrentScenario->RowCount(), 1);
            const ScenarioRow &row = CurrentScenario->Rows[0];
            EXPECT_EQ(row.Duration, 66);
            EXPECT_EQ(row.ModeClass, 0);
            EXPECT_EQ(row.RemoteLink, 1);
            EXPECT_EQ(FileNameList.value(row.ConfigIndex), path);
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_EQ(CurrentScenario->RowCount(), 0);
            EXPECT_EQ(FileNameList.size(), pooled);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.Version))) << messages[0].toStdString();
        }
    }
}

TEST_F(ScenarioConfigRows, ADamagedBinaryConfigurationAddsNoRow) {
    QString path = WriteBinaryConfig("V6.11", CountingSettings());
    program.write(QStringLiteral("old.cfg"), program.read(QStringLiteral("old.cfg")).left(VersionTextSize + 100));
    EXPECT_FALSE(ReadConfigIntoRow(path, true, 0));
    EXPECT_EQ(CurrentScenario->RowCount(), 0);
    EXPECT_EQ(messages.size(), 1);
    // A batch run that loads a scenario naming it ends after the log line, as on a refused version.
    std::vector<int> codes;
    SetBatchMessageSink([&codes](const MessageRequest &request) {
        codes.push_back(request.batchCode);
        return int(IdOk);
    });
    EXPECT_FALSE(ReadConfigIntoRow(path, true, 0));
    SetBatchMessageSink({});
    EXPECT_EQ(codes, std::vector<int>{-5});
    EXPECT_EQ(messages.size(), 1);
}

// A binary configuration's masks are the row's alone: the user's masks stay in force when the row is added, and
// none of the file's waits to come into force at the next swap of masks, whichever road brings one.
TEST_F(ScenarioConfigRows, ABinaryConfigurationsMasksComeIntoForceNowhere) {
    const auto maskAt = [](double y) {
        auto mask = std::make_unique<TMASK>();
        mask->Points = {{1, y}, {2, y}};
        return mask;
    };
    const TSettingsResetViews savedViews = SettingsResetViews();
    SettingsResetViews() = {};
    const auto restoreViews = qScopeGuard([&] { SettingsResetViews() = savedViews; });
    struct Road {
        const char *Name;
        int PeerConnectState;
        std::function<void()> Swap;
    };
    const Road roads[] = {{"a playback closed", 0, [] { ResetAllResults(); }},
                          {"the peer's settings while paired", 1, [&] {
                               PendingMaskArray[2][MaskUpperSide] = maskAt(-3);
                               ApplyRemoteParamSettings();
                           }}};
    for (const Road &road : roads) {
        SCOPED_TRACE(road.Name);
        ClearMasks();
        ClearScenario(*CurrentScenario);
        MaskArray[9][MaskUpperSide] = maskAt(7);
        MaskArray[9][MaskLowerSide] = maskAt(-7);
        const QString path = WriteBinaryConfig("V6.11", CountingSettings());
        MaskArray[9][MaskUpperSide] = maskAt(1);
        MaskArray[9][MaskLowerSide].reset();
        const TMASK *users = MaskArray[9][MaskUpperSide].get();

        ASSERT_TRUE(ReadConfigIntoRow(path, true, 0));
        ASSERT_EQ(CurrentScenario->RowCount(), 1);
        EXPECT_EQ(MaskArray[9][MaskUpperSide].get(), users);
        EXPECT_FALSE(MaskArray[9][MaskLowerSide]);
        for (int slot = 0; slot < MaskSlotCount; ++slot)
            for (int side : {MaskUpperSide, MaskLowerSide})
                EXPECT_FALSE(PendingMaskArray[slot][side]) << "slot " << slot << " side " << side << " waits";

        WritableDeviceSettings().PeerConnectState = road.PeerConnectState;
        road.Swap();
        EXPECT_FALSE(MaskArray[9][MaskUpperSide]) << "the file's upper mask came into force";
        EXPECT_FALSE(MaskArray[9][MaskLowerSide]) << "the file's lower mask came into force";
        if (road.PeerConnectState > 0) {
            ASSERT_TRUE(MaskArray[2][MaskUpperSide]);
            EXPECT_EQ(MaskArray[2][MaskUpperSide]->Points[0].y, -3);
        }
    }
}

TEST_F(ScenarioConfigRows, AnIniConfigurationFillsTheRowAndChangesNothingLive) {
    const TDeviceSettings counting = CountingSettings();
    WritableDeviceSettings() = counting;
    const QString path = program.path(QStringLiteral("counting.cfg"));
    ASSERT_TRUE(SaveConfiguration(path, false));
    WritableDeviceSettings() = QuietSettings();
    const TDeviceSettings live = *DeviceSettings;

    ASSERT_TRUE(InsertConfigRow(*CurrentScenario, 0));
    ASSERT_TRUE(InsertConfigRow(*CurrentScenario, 1));
    ASSERT_TRUE(ReadConfigIntoRow(path, true, 1));
    ASSERT_EQ(CurrentScenario->RowCount(), 3);
    EXPECT_EQ(CurrentScenario->Rows[0].Duration, 0);
    EXPECT_EQ(CurrentScenario->Rows[2].Duration, 0);
    const ScenarioRow &row = CurrentScenario->Rows[1];
    EXPECT_EQ(row.Duration, 66);
    EXPECT_EQ(row.SinTimerNorm, 60.9f);
    EXPECT_EQ(row.NoiseTimerNorm, 30.0f);
    EXPECT_EQ(FileNameList.value(row.ConfigIndex), path);
    EXPECT_EQ(std::memcmp(&live, DeviceSettings, sizeof live), 0);
}

// A timer norm the file does not give as a number is the one the program starts with, whatever norm is in
// force, and the row's configuration is told as damaged with the key and that value, at every read.
TEST_F(ScenarioConfigRows, ATimerNormThatIsNoNumberIsTheStartOneAndTold) {
    const QString path = WriteIniConfig(CountingSettings(), QStringLiteral("counting.cfg"));
    const QString key =
        QString::fromUtf8(ParamTableSin[17].Caption).remove(u'\n') + QStringLiteral(" Значение нормы снизу");
    QString text = FromCp1251(program.read(QStringLiteral("counting.cfg")));
    const qsizetype at = text.indexOf(u'\n' + key + u'=');
    ASSERT_GT(at, 0);
    text.insert(at + key.size() + 2, QStringLiteral("x"));
    program.write(QStringLiteral("counting.cfg"), ToCp1251(text));
    const float start = StartParamSettings(1, 17).LowerNorm;
    for (const float live : {12.5f, 40.0f}) {
        WritableRowSettings(ParamTableSin[17]).LowerNorm = live;
        messages.clear();
        ASSERT_TRUE(ReadConfigIntoRow(path, true, 0));
        EXPECT_EQ(CurrentScenario->Rows[0].SinTimerNorm, start);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Файл конфигурации поврежден:\n") + path));
        EXPECT_TRUE(messages[0].contains(QStringLiteral("[Настройка параметров SIN] ") + key + QStringLiteral(" = ") +
                                         FloatToText(start)))
            << messages[0].toStdString();
    }
}

// Within one fill of the grid a file is read once: a later row naming it takes that read (even if the file
// changed since), as long as the live record is the one it was read over.
TEST_F(ScenarioConfigRows, RowsOfOneFillTakeAConfigurationsFirstReadWhileTheLiveRecordIsUnchanged) {
    const QString counting = WriteIniConfig(CountingSettings(), QStringLiteral("counting.cfg"));
    WritableRowSettings(ParamTableSin[17]).LowerNorm = 12;
    const QString master = WriteIniConfig(MasterSettings(), QStringLiteral("master.cfg"));
    TConfigRowReads reads;
    ASSERT_TRUE(ReadConfigIntoRow(counting, true, 0, &reads));
    ASSERT_TRUE(ReadConfigIntoRow(master, true, 1, &reads));
    program.write(QStringLiteral("counting.cfg"), program.read(QStringLiteral("master.cfg")));
    WritableRowSettings(ParamTableSin[17]).LowerNorm = 5;

    ASSERT_TRUE(ReadConfigIntoRow(counting, true, 2, &reads));
    EXPECT_EQ(CurrentScenario->Rows[2].ModeClass, 0);
    EXPECT_EQ(CurrentScenario->Rows[2].Duration, 66);
    EXPECT_EQ(CurrentScenario->Rows[2].SinTimerNorm, 60.9f);
    EXPECT_EQ(ParamTableSin[17].Settings->LowerNorm, 5.0f) << "a remembered configuration is not read again";

    // Without the memo, or over another live record, the file is read as it is now.
    ASSERT_TRUE(ReadConfigIntoRow(counting, true, 3));
    EXPECT_EQ(CurrentScenario->Rows[3].ModeClass, 1);
    WritableDeviceSettings().AveragingInterval = 7;
    ASSERT_TRUE(ReadConfigIntoRow(counting, true, 4, &reads));
    EXPECT_EQ(CurrentScenario->Rows[4].ModeClass, 1);
    EXPECT_EQ(CurrentScenario->Rows[4].SinTimerNorm, 12.0f);
    EXPECT_EQ(ParamTableSin[17].Settings->LowerNorm, 5.0f) << "the live table is the user's";
}

TEST_F(ScenarioConfigRows, ARefreshedRowKeepsItsPoolEntryWithTheReplacementsName) {
    const QString first = WriteBinaryConfig("V6.11", QuietSettings());
    ASSERT_TRUE(ReadConfigIntoRow(first, true, 0));
    const int16_t pooled = CurrentScenario->Rows[0].ConfigIndex;
    EXPECT_EQ(CurrentScenario->Rows[0].ModeClass, 255);

    const QString replacement = WriteIniConfig(MasterSettings(), QStringLiteral("master.cfg"));

    ASSERT_TRUE(ReadConfigIntoRow(replacement, false, 0));
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(CurrentScenario->Rows[0].ConfigIndex, pooled);
    EXPECT_EQ(FileNameList.value(pooled), replacement);
    EXPECT_EQ(CurrentScenario->Rows[0].Duration, 35);
    EXPECT_EQ(CurrentScenario->Rows[0].ModeClass, 1);
}

// Every row's path and the comment need an entry of the int16-indexed list: a row beyond what it can hold
// is refused with a message, and no index outside the list is ever stored.
TEST_F(ScenarioConfigRows, ARowThatTheFileNameListCannotHoldIsRefused) {
    const QString path = WriteBinaryConfig("V6.11", QuietSettings());
    while (FileNameList.size() < FileNameListCapacity - 2)
        WritableFileNameList().append(QString());
    ASSERT_TRUE(ReadConfigIntoRow(path, true, 0)); // the last entry but one; the comment keeps the last
    EXPECT_EQ(CurrentScenario->Rows[0].ConfigIndex, FileNameListCapacity - 2);
    EXPECT_FALSE(ReadConfigIntoRow(path, true, 1));
    EXPECT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(FileNameList.size(), FileNameListCapacity - 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сценарий не может содержать 2 конфигураций: не более 1.")});
    // A deleted row makes room again.
    DeleteConfigRow(*CurrentScenario, 0);
    EXPECT_TRUE(ReadConfigIntoRow(path, true, 0));
    EXPECT_EQ(CurrentScenario->Rows[0].ConfigIndex, FileNameListCapacity - 2);
}

// A scenario writes only the file-name entries it took: an index of its that names the weighting's entry (read from
// a damaged file, or taken before the list was replaced) renames nothing of the weighting's by any road that writes
// or gives back an entry, and where the scenario stores a text it takes an entry of its own.
TEST_F(ScenarioConfigRows, NoRoadOfTheScenarioWritesTheWeightingsName) {
    const QString path = WriteBinaryConfig("V6.11", QuietSettings());
    const QString comment = QStringLiteral("Линия 7");
    struct Road {
        const char *name;
        std::function<void(int16_t)> write;
    };
    const Road roads[] = {
        {"a row's configuration replaced",
         [&](int16_t weighting) {
             ASSERT_TRUE(ReadConfigIntoRow(path, true, 0));
             CurrentScenario->Rows[0].ConfigIndex = weighting;
             ASSERT_TRUE(ReadConfigIntoRow(path, false, 0));
             EXPECT_NE(CurrentScenario->Rows[0].ConfigIndex, weighting);
             EXPECT_EQ(FileNameList.value(CurrentScenario->Rows[0].ConfigIndex), path);
         }},
        {"the comment stored",
         [&](int16_t weighting) {
             CurrentScenario->CommentIndex = weighting;
             StoreScenarioComment(*CurrentScenario, comment);
             EXPECT_NE(CurrentScenario->CommentIndex, weighting);
             EXPECT_EQ(FileNameList.value(CurrentScenario->CommentIndex), comment);
         }},
        {"a row deleted",
         [&](int16_t weighting) {
             ASSERT_TRUE(ReadConfigIntoRow(path, true, 0));
             CurrentScenario->Rows[0].ConfigIndex = weighting;
             DeleteConfigRow(*CurrentScenario, 0);
         }},
        {"the scenario cleared",
         [&](int16_t weighting) {
             ASSERT_TRUE(ReadConfigIntoRow(path, true, 0));
             CurrentScenario->Rows[0].ConfigIndex = weighting;
             ClearScenario(*CurrentScenario);
         }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        ClearScenario(*CurrentScenario);
        const QString name = QStringLiteral("/m/%1.9wf").arg(QString::fromUtf8(road.name));
        const int16_t weighting = AppendFileName(WritableFileNameList(), name);
        WritableDeviceSettings().WeightingIndex = weighting;
        road.write(weighting);
        EXPECT_EQ(FileNameList.value(weighting), name);
        // The entry is no scenario's to hand out either.
        EXPECT_NE(TakeFileNameEntry(comment), weighting);
        EXPECT_EQ(FileNameList.value(weighting), name);
    }
}

TEST_F(ScenarioConfigRows, WithoutTheScenarioTheLoadersScenarioModeFillsNothing) {
    const QString path = WriteBinaryConfig("V6.11", CountingSettings());
    EXPECT_TRUE(SnapshotServices().SetScenarioRowFromConfig);
    CloseCurrentScenario();
    EXPECT_FALSE(SnapshotServices().SetScenarioRowFromConfig);
    EXPECT_FALSE(ReadConfigIntoRow(path, true, 0));
    OpenCurrentScenario();
    EXPECT_EQ(CurrentScenario->RowCount(), 0);
}

} // namespace

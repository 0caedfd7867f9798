#include "PeerResults.h"
#include "PlaybackDemoFixture.h"

#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "protocols/BatchTargets.h"
#include "protocols/Form_cmt.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolState.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "state/DeviceSettingsWrite.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/Configuration.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

bool Refused(const std::vector<MessageRequest> &messages) {
    for (const MessageRequest &message : messages)
        if (message.text.contains(QStringLiteral("не произведен")))
            return true;
    return false;
}

// The stop of a measurement by each of its roads, and the protocol after it.
class StopMomentTest : public PlaybackDemoTest {
protected:
    void TearDown() override {
        qApp->removeEventFilter(&stopWindowWatch);
        CommentDialogAnswer = {};
        WritableProgramSettings().AutoProtocol = 0;
        PlaybackDemoTest::TearDown();
    }

    // A SIN demo measurement that records, so that every stop asks where to keep the recording: the question
    // comes while the stop runs, and `duringStop` is called from it.
    // Under batch control, the program started with a schedule that names the demo's configuration.
    TMainForm &RunRecordedDemo(bool batch) {
        TMainForm *started = &StartSinDemo();
        WritableDeviceSettings().ConnectionType = 3;
        if (batch) {
            const QString config = dir.path(QStringLiteral("Config/sin.cfg"));
            EXPECT_TRUE(SaveConfiguration(config, false));
            window.reset();
            dir.write(QStringLiteral("plan.lst"), ToCp1251(QStringLiteral("CONFIG_NAME = ") + config +
                                                           QStringLiteral("\r\nCLOSE_PROGRAM = NO\r\n")));
            dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
            started = &Start({QStringLiteral("/demo"), QStringLiteral("plan.lst")});
            started->resize(1600, 1000);
            started->show();
            EXPECT_NE(PackageWork, nullptr);
        }
        TMainForm &form = *started;
        form.Button_Start->click();
        EXPECT_NE(Emulator, nullptr);
        if (!Emulator)
            return form;
        CountBlocks();
        form.Button_SaveData->click();
        RunBlocks(3);
        saved = dir.path(QStringLiteral("Data/stop.idx"));
        SetChartDialogs({[this](QWidget *, const TSaveDialogRequest &) {
                             if (duringStop)
                                 duringStop();
                             return saved;
                         },
                         {},
                         {}});
        qApp->installEventFilter(&stopWindowWatch);
        return form;
    }

    // The window a stop of a running measurement shows while it lasts: what holds then holds during the stop. A
    // stage that fails before it shows notes the same itself.
    struct TStopWindowWatch : QObject {
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FormEnd"))
                Note();
            return false;
        }
        void Note() {
            ++shown;
            stoppingSeen = stoppingSeen || Stopping;
        }
        int shown = 0;
        bool stoppingSeen = false;
    };

    QString saved;
    TStopWindowWatch stopWindowWatch;
    std::function<void()> duringStop;
};

// How a stop ends.
enum class StopRoad { StopButton, OwnAccord, RequestAtTick, BatchStop, FailingStage };

struct StopRow {
    const char *name;
    StopRoad road;
};

const StopRow StopRows[] = {
    {"StopButton", StopRoad::StopButton},       {"OwnAccord", StopRoad::OwnAccord},
    {"RequestAtTick", StopRoad::RequestAtTick}, {"BatchStop", StopRoad::BatchStop},
    {"FailingStage", StopRoad::FailingStage},
};

class StopRoadTest : public StopMomentTest, public ::testing::WithParamInterface<StopRow> {
protected:
    void Stop(TMainForm &form) {
        switch (GetParam().road) {
        case StopRoad::StopButton:
            form.Button_Break->click();
            break;
        case StopRoad::OwnAccord:
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            break;
        case StopRoad::RequestAtTick:
            form.StopRequest = true;
            EXPECT_TRUE(WaitUntil([&form] { return form.Button_Start->isEnabled(); }));
            break;
        case StopRoad::BatchStop:
            BatchControlTargets().StopMeasurement();
            break;
        case StopRoad::FailingStage:
            duringStop = [this] {
                stopWindowWatch.Note();
                throw std::runtime_error("the recording's folder is gone");
            };
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            break;
        }
        duringStop = {};
    }
};

// Every road out of a stop ends the stop's refusal of entries: what the peer sends afterwards is written.
TEST_P(StopRoadTest, TheStopsEndEndsItsRefusalOfEntries) {
    TMainForm &form = RunRecordedDemo(GetParam().road == StopRoad::BatchStop);
    ASSERT_NE(Emulator, nullptr);
    Stop(form);
    ASSERT_TRUE(form.Button_Start->isEnabled()) << "the measurement stopped";
    EXPECT_GE(stopWindowWatch.shown, 1);
    EXPECT_TRUE(stopWindowWatch.stoppingSeen) << "entries are refused while the stop runs";
    EXPECT_FALSE(Stopping);

    messages.clear();
    LastDataTime = EncodeDate(2013, 3, 15) + EncodeTime(11, 0, 1, 0);
    FillPeerResults(RemoteProtocolSnapshot);
    RemoteLinkPeers().AddProtocolEntry(1);
    EXPECT_EQ(ProtocolState, 1) << "the peer's entry is written";
    EXPECT_EQ(RemoteProtocolSnapshot.HasData, 0);
    EXPECT_FALSE(Refused(messages));
}

INSTANTIATE_TEST_SUITE_P(Roads, StopRoadTest, ::testing::ValuesIn(StopRows),
                         [](const ::testing::TestParamInfo<StopRow> &info) { return std::string(info.param.name); });

// The roads that make a protocol entry.
enum class EntryRoad { ProtocolButton, BatchSaveProtocol, RemoteLink, AutomaticProtocol };

struct EntryRow {
    const char *name;
    EntryRoad road;
};

const EntryRow EntryRows[] = {
    {"ProtocolButton", EntryRoad::ProtocolButton},
    {"BatchSaveProtocol", EntryRoad::BatchSaveProtocol},
    {"RemoteLink", EntryRoad::RemoteLink},
    {"AutomaticProtocol", EntryRoad::AutomaticProtocol},
};

class EntryRoadTest : public StopMomentTest, public ::testing::WithParamInterface<EntryRow> {
protected:
    void Enter(TMainForm &form) {
        switch (GetParam().road) {
        case EntryRoad::ProtocolButton:
            form.Button_Protocol->click();
            break;
        case EntryRoad::BatchSaveProtocol:
            BatchControlTargets().SaveProtocol(QStringLiteral("по расписанию"));
            break;
        case EntryRoad::RemoteLink:
            FillPeerResults(RemoteProtocolSnapshot);
            RemoteLinkPeers().AddProtocolEntry(1);
            break;
        case EntryRoad::AutomaticProtocol: {
            WritableProgramSettings().AutoProtocol = 1;
            TProtocolSnapshot snapshot;
            FillPeerResults(snapshot);
            ProtocolSnapshotServices().AddAutoProtocolEntry(snapshot);
            break;
        }
        }
    }
};

// After a Stop, an entry made during a playback is written, whichever road makes it.
TEST_P(EntryRoadTest, AnEntryDuringAPlaybackAfterAStopIsWritten) {
    TMainForm &form = RunRecordedDemo(GetParam().road == EntryRoad::BatchSaveProtocol);
    ASSERT_NE(Emulator, nullptr);
    ASSERT_TRUE(form.StopMeasurement(QString(), false));
    // Batch work leaves the recording in the Data folder under the name it was made with.
    if (PackageWork)
        saved = dir.path(QStringLiteral("Data/R9_WriteData1.idx"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    SetChartDialogs({AnswerSaveDialogs(saveRequests, saveAnswers), {}, {}});

    TPlayForm *bar = OpenPlayback(form, saved);
    ASSERT_NE(bar, nullptr);
    bar->Button_Start->click();
    ASSERT_TRUE(WaitUntil([] { return SignalKind == 1 && ParameterTableOf(1).Rows[0].Result.Value != NoValue; }))
        << "the playback measures";
    bar->Button_Stop->click();
    messages.clear();
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
    LastDataTime = EncodeDate(2013, 3, 15) + EncodeTime(11, 0, 1, 0);
    Enter(form);
    EXPECT_EQ(ProtocolState, 1) << "the entry opened a protocol";
    EXPECT_TRUE(QFileInfo::exists(ProtocolFilePaths[DataPage])) << ProtocolFilePaths[DataPage].toStdString();
    EXPECT_FALSE(Refused(messages)) << (messages.empty() ? std::string() : messages[0].text.toStdString());
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn2->click(); };
    form.Button_PlayData->click();
}

INSTANTIATE_TEST_SUITE_P(Roads, EntryRoadTest, ::testing::ValuesIn(EntryRows),
                         [](const ::testing::TestParamInfo<EntryRow> &info) { return std::string(info.param.name); });

} // namespace

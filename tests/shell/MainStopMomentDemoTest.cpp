/*
 * Checks that, after a Stop, a protocol entry made while a recording is played back opens a
 * protocol and writes its file, for each of four roads. EntryRoadTest takes its road from
 * EntryRows, and Enter triggers that road on the main form. The test runs the recorded demo and
 * stops it, then opens the saved recording and plays it until a first result appears. It then
 * stops playback, sets how the comment dialog is answered, and makes the entry.
 */
#include "PeerResults.h"
#include "StopMomentFixture.h"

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
#include <QFileInfo>

#include <string>

namespace {

// The roads that make a protocol entry.
enum class EntryRoad { ProtocolButton, BatchSaveProtocol, RemoteLink, AutomaticProtocol };

// Pairs a road with the text the instantiation uses as the case name, so each name must be a
// unique, valid test-name identifier.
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
            // The braces around this case scope the local, so the switch's later labels do not
            // jump past its initialisation.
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
    // Waits for a real first result, so that the stop and the entry follow an actual playback
    // measurement.
    ASSERT_TRUE(WaitUntil([] { return SignalKind == 1 && ParameterTableOf(1).Rows[0].Result.Value != NoValue; }))
        << "the playback measures";
    bar->Button_Stop->click();
    messages.clear();
    // Set before Enter, so a comment dialog opened by the entry is answered without user input.
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
    LastDataTime = EncodeDate(2013, 3, 15) + EncodeTime(11, 0, 1, 0);
    Enter(form);
    EXPECT_EQ(ProtocolState, 1) << "the entry opened a protocol";
    EXPECT_TRUE(QFileInfo::exists(ProtocolFilePaths[DataPage])) << ProtocolFilePaths[DataPage].toStdString();
    EXPECT_FALSE(Refused(messages)) << (messages.empty() ? std::string() : messages[0].text.toStdString());
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn2->click(); };
    form.Button_PlayData->click();
}

// The name generator gives each case its row's name as the suffix, for example
// Roads/EntryRoadTest.AnEntryDuringAPlaybackAfterAStopIsWritten/RemoteLink.
INSTANTIATE_TEST_SUITE_P(Roads, EntryRoadTest, ::testing::ValuesIn(EntryRows),
                         [](const ::testing::TestParamInfo<EntryRow> &info) { return std::string(info.param.name); });

} // namespace

// What comes while the user is asked waits for the answer, and keeps the time it came wherever a time is shown or
// filed: the peer's text message in the text window, a message of the program in the batch log, the peer's results
// in the protocol, a selective result as the newest data. Each comes at 13:11:05, the question is answered at
// 13:14:40.
#include "MainFixture.h"
#include "PeerMessages.h"
#include "PeerResults.h"
#include "support/WaitUntil.h"

#include "engine/EngineBuffers.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "protocols/ProtocolState.h"
#include "state/MainGlobals.h"

#include <QTextEdit>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const TDateTime Came = EncodeDate(2024, 5, 17) + EncodeTime(13, 11, 5, 0);
const TDateTime Answered = EncodeDate(2024, 5, 17) + EncodeTime(13, 14, 40, 0);

struct CameCase {
    const char *name;
    // Set up before the question (the window, the batch run).
    std::function<void(TMainForm &, TempProgramDir &)> before;
    // What comes while the user is asked.
    std::function<void(TMainForm &)> comes;
    // Where its time is shown or filed, once it has been done; empty while it has not.
    std::function<QString(TempProgramDir &)> stamp;
    // The stamp of the moment it came.
    QString expected;
};

std::ostream &operator<<(std::ostream &out, const CameCase &c) {
    return out << c.name;
}

const CameCase CameCases[] = {
    {"PeersTextMessage",
     [](TMainForm &, TempProgramDir &) { WritableDeviceSettings().PeerConnectState = 1; },
     [](TMainForm &form) {
         const std::vector<int16_t> words = PeerTextWords(QStringLiteral("Линия переключена"));
         form.DspMesInp(0, words.data(), uint32_t(words.size()));
     },
     [](TempProgramDir &) {
         const auto *window = qobject_cast<TForm_Txt *>(Form_Txt.data());
         const QString text = window ? window->RE_Get->toPlainText() : QString();
         return text.contains(QStringLiteral("Линия переключена")) ? text.section(u'\n', 0, 0) : QString();
     },
     QStringLiteral(" 13:11 >>Удаленный R-9:")},
    {"MessageInTheBatchLog",
     [](TMainForm &, TempProgramDir &dir) {
         dir.write(QStringLiteral("plan.lst"), "TIME_PERIOD_MS = 1000\r\n");
         PackageWork = new TPackageWork(dir.path(QStringLiteral("plan.lst")));
     },
     [](TMainForm &form) {
         ShowMessageAfterQuestions(&form, {QStringLiteral("Отказ аналогового питания."), QStringLiteral("Ошибка"),
                                           MsgIcon::Error, MsgButtons::Ok});
     },
     [](TempProgramDir &dir) {
         const QString log = FromCp1251(dir.read(QStringLiteral("R9_307.msg")));
         const qsizetype at = log.indexOf(QStringLiteral("Отказ аналогового питания."));
         return at < 0 ? QString() : log.left(at).section(QStringLiteral("\r\n"), -1);
     },
     QStringLiteral("R9_307.exe: 17.05.2024 13:11:05 ")},
    {"PeersResultsInTheProtocol",
     [](TMainForm &, TempProgramDir &) {
         WritableDeviceSettings().ConnectState = 2;
         ProtocolStampText.clear();
     },
     [](TMainForm &form) {
         // The peer's block of results, as its answer to "Получить результаты" carries it.
         TProtocolSnapshot own = std::move(LocalProtocolSnapshot);
         FillPeerResults(LocalProtocolSnapshot);
         TRemoteOutgoing answer;
         EncodeRemoteItem(Results_R, answer);
         LocalProtocolSnapshot = std::move(own);
         // Building it entered the block on the sending side, which is this process too.
         ProtocolStampText.clear();
         if (answer.Data.size() % 2)
             answer.Data.push_back(0);
         std::vector<int16_t> words(answer.Data.size() / 2);
         std::memcpy(words.data(), answer.Data.data(), words.size() * 2);
         // This analyser's data comes on under the question.
         LastDataTime = Answered;
         form.DspMesInp(0, words.data(), uint32_t(words.size()));
     },
     [](TempProgramDir &) { return ProtocolStampText; },
     QStringLiteral("17.05.24 13:11:05 ")},
    {"SelectiveItemAsTheNewestData",
     [](TMainForm &, TempProgramDir &) { LastDataTime = 0; },
     // A result of the selective run, 1 s after the link opened; it waits in the buffer for the answer.
     [](TMainForm &form) { form.DspSstRez(0.5, 0.25, 1000, 1024, 0, 0); },
     // The newest data's time, which stamps the scenario's summary and the peer's results in the protocol.
     [](TempProgramDir &) { return LastDataTime > 0 ? TimeToText(LastDataTime) : QString(); },
     QStringLiteral("13:11:05")},
};

class CameUnderAQuestion : public MainWindowTest, public ::testing::WithParamInterface<CameCase> {
protected:
    void TearDown() override {
        ResetProtocolSnapshot(RemoteProtocolSnapshot, 0);
        LastDataTime = 0;
        SignalKind = 0;
        MainWindowTest::TearDown();
    }
};

TEST_P(CameUnderAQuestion, KeepsTheTimeItCame) {
    const CameCase &c = GetParam();
    TMainForm &form = Start();
    c.before(form, dir);
    {
        std::optional<FixedNow> now(std::in_place, Came);
        {
            const TModalQuestion asking;
            c.comes(form);
            PumpMessages();
            EXPECT_TRUE(c.stamp(dir).isEmpty()) << "done under the question";
            now.emplace(Answered);
        }
        EXPECT_TRUE(WaitUntil([&] { return !c.stamp(dir).isEmpty(); })) << "done after the answer";
    }
    EXPECT_EQ(c.stamp(dir), c.expected);
}

INSTANTIATE_TEST_SUITE_P(What, CameUnderAQuestion, ::testing::ValuesIn(CameCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

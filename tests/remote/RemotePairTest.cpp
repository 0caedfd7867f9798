// Two program instances, each in its own process and program folder, pair over the simulated measured
// line, which runs in this test's process and joins their simulated instruments through a Unix-domain
// socket. Each instance is the test peer program: the main window offscreen, driven by a script, saying
// what it saw on stdout.
#include "sim/SimRemoteLine.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

// A loaded two-core machine may take long; the pair normally finishes in seconds.
constexpr auto WaitLimit = std::chrono::seconds(240);

class Peer {
public:
    Peer(const QString &name, const QString &lineSocket, const QStringList &script) : name_(name) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("R9_USB_BACKEND"), QStringLiteral("sim"));
        env.insert(QStringLiteral("R9_SIM_LINE"), lineSocket);
        env.insert(QStringLiteral("R9_PROGRAM_DIR"), folder_.path() + QLatin1Char('/'));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(R9_REMOTE_PEER), script);
    }
    ~Peer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Takes what the program said so far; false once it has ended and said everything.
    bool Poll() {
        process_.waitForReadyRead(5);
        buffer_ += process_.readAllStandardOutput();
        errors_ += process_.readAllStandardError();
        for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0; buffer_.remove(0, end + 1))
            lines_.push_back(QString::fromUtf8(buffer_.left(end)));
        return process_.state() != QProcess::NotRunning;
    }
    // The first line that starts with `prefix` (after `from`), or an empty text.
    QString Line(const QString &prefix, int from = 0) const {
        for (int i = from; i < lines_.size(); ++i)
            if (lines_[i].startsWith(prefix))
                return lines_[i];
        return {};
    }
    int IndexOf(const QString &line) const { return int(lines_.indexOf(line)); }
    // Waits for the program's end; false when it did not end in time.
    bool Finish() {
        const bool ended = process_.state() == QProcess::NotRunning ||
                           process_.waitForFinished(int(std::chrono::milliseconds(WaitLimit).count()));
        Poll();
        return ended;
    }
    void Tell(const QByteArray &word) {
        process_.write(word + '\n');
        process_.waitForBytesWritten(5000);
    }
    // Ended by itself with status 0 and no sanitizer report: a peer that died midway proves nothing of what
    // the other saw.
    bool EndedCleanly() const {
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 &&
               !errors_.contains("Sanitizer") && !errors_.contains("runtime error:");
    }
    QString Transcript() const {
        return name_ + QStringLiteral(" said:\n  ") + lines_.join(QStringLiteral("\n  ")) + QStringLiteral("\n") +
               name_ + QStringLiteral(" wrote on stderr:\n") + QString::fromUtf8(errors_.right(4000));
    }

private:
    QString name_;
    QTemporaryDir folder_;
    QProcess process_;
    QByteArray buffer_, errors_;
    QStringList lines_;
};

// "key=value key=value" into a map.
std::map<QString, QString> Fields(const QString &line) {
    std::map<QString, QString> fields;
    for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype at = word.indexOf(QLatin1Char('='));
        if (at > 0)
            fields[word.left(at)] = word.mid(at + 1);
    }
    return fields;
}

class RemotePairTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        line = std::make_unique<SimRemoteLine>((folder.path() + QStringLiteral("/line")).toStdString());
        ASSERT_TRUE(line->Listening());
    }

    // Serves both peers until done() holds; false when the time is up or both peers ended without it.
    bool Until(const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
        while (!done()) {
            bool running = false;
            for (Peer *peer : {passive.get(), active.get()})
                if (peer && peer->Poll())
                    running = true;
            if (done())
                return true;
            if (!running || std::chrono::steady_clock::now() > deadline)
                return false;
        }
        return true;
    }
    // Serves both peers until the peer has written a line that begins with the word; the transcripts when not.
    ::testing::AssertionResult Said(const std::unique_ptr<Peer> &peer, const char *word) {
        if (Until([&] { return !peer->Line(QString::fromLatin1(word)).isEmpty(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no line \"" << word << "\"\n" << qPrintable(Transcripts());
    }
    // Whether both peers have written a line that begins with the word.
    bool BothSaid(const QString &word) const {
        return !passive->Line(word).isEmpty() && !active->Line(word).isEmpty();
    }
    // Both peers reach the end of their scripts and exit with 0.
    void FinishBoth() {
        ASSERT_TRUE(Until([&] { return BothSaid(QStringLiteral("end")); })) << qPrintable(Transcripts());
        ASSERT_TRUE(passive->Finish() && active->Finish()) << qPrintable(Transcripts());
        EXPECT_TRUE(passive->EndedCleanly()) << qPrintable(Transcripts());
        EXPECT_TRUE(active->EndedCleanly()) << qPrintable(Transcripts());
    }
    QString Transcripts() const {
        QString all = line ? QStringLiteral("The line carried %1 messages from its end a and %2 from its end b.\n")
                                 .arg(line->CarriedFrom(true).size())
                                 .arg(line->CarriedFrom(false).size())
                           : QStringLiteral("The line has ended.\n");
        for (bool a : {true, false})
            for (const auto &body : line ? line->CarriedFrom(a) : std::vector<std::vector<std::uint8_t>>{})
                all += (a ? QStringLiteral("  from a: ") : QStringLiteral("  from b: ")) +
                       QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(body.data()),
                                                      qsizetype(std::min<std::size_t>(body.size(), 12)))
                                               .toHex(' ')) +
                       QLatin1Char('\n');
        for (const Peer *peer : {passive.get(), active.get()})
            if (peer)
                all += peer->Transcript();
        return all;
    }

    QTemporaryDir folder;
    std::unique_ptr<SimRemoteLine> line;
    std::unique_ptr<Peer> passive, active;
};

// The text of the message, in the code page the peers exchange texts in.
const QString Greeting = QStringLiteral("Привет, линия");
const QByteArray GreetingCp1251("\xCF\xF0\xE8\xE2\xE5\xF2\x2C\x20\xEB\xE8\xED\xE8\xFF");

bool CarriesText(const std::vector<std::vector<std::uint8_t>> &bodies, const QByteArray &text) {
    // SendTxt_R: the record type 240, the length as a 32-bit little-endian number, the bytes.
    QByteArray record("\xF0", 1);
    const auto n = std::uint32_t(text.size());
    for (int i = 0; i < 4; ++i)
        record.append(char(n >> (8 * i)));
    record.append(text);
    for (const auto &body : bodies)
        if (QByteArray(reinterpret_cast<const char *>(body.data()), qsizetype(body.size())).contains(record))
            return true;
    return false;
}

} // namespace

// Pairing takes the active side's snapped values to the passive side; "уд.SIN" starts the peer's sine and
// its receipt marks it running; the results request fills the remote result table with the peer's
// measurement; a text in Cyrillic travels in windows-1251; the active side breaks the link, pairs again,
// and then the passive side breaks it.
TEST_F(RemotePairTest, TwoProgramsPairMeasureTalkAndBreakOverTheLine) {
    const QString socket = folder.path() + QStringLiteral("/line");
    passive = std::make_unique<Peer>(QStringLiteral("passive"), socket,
                                     QStringList{"start", "settings", "wait paired", "report settings", "wait sin",
                                                 "wait results-ready", "say results-ready", "wait text", "report text",
                                                 "say text-received", "wait unlinked", "report states", "say broken-by-peer",
                                                 "wait paired", "click Button_CONNECT_OFF", "wait unlinked",
                                                 "report states", "stop"});
    ASSERT_TRUE(Said(passive, "started"));
    ASSERT_TRUE(Until([&] { return line->JoinedEnds() == 1; }));
    active = std::make_unique<Peer>(
        QStringLiteral("active"), socket,
        QStringList{"start", "settings", "set Edit_CONNECT_L -12.4", "set Edit_CONNECT_F1 41.3",
                    "set Edit_CONNECT_F2 150.7", "click Button_CONNECT", "wait linked", "report settings",
                    "click Button_SIN_R", "wait remote-sin", "report states", "await results",
                    "click Button_GetResult", "wait remote-results", "report remote-results", "click Button_TextMsg",
                    "send-text " + Greeting, "report states", "await break", "click Button_CONNECT_OFF", "wait unlinked", "report states",
                    "await reconnect", "click Button_CONNECT", "wait linked", "say relinked", "wait unlinked",
                    "report states", "stop"});

    ASSERT_TRUE(Said(passive, "results-ready"));
    active->Tell("results");
    // The text is read before the break empties it.
    ASSERT_TRUE(Said(passive, "text-received"));
    active->Tell("break");
    ASSERT_TRUE(Said(passive, "broken-by-peer"));
    active->Tell("reconnect");
    ASSERT_NO_FATAL_FAILURE(FinishBoth());
    SCOPED_TRACE(qPrintable(Transcripts()));

    // Pairing: the passive side holds exactly the values the active side holds after snapping them.
    const QString activeSettings = active->Line(QStringLiteral("settings "));
    EXPECT_EQ(passive->Line(QStringLiteral("settings ")), activeSettings);
    const auto fields = Fields(activeSettings);
    // The level edit snaps to the 0.25 dB grid of its 8-bit code (-40..20 dBm in 240 steps).
    EXPECT_EQ(fields.at(QStringLiteral("ControlLevel")), QStringLiteral("-12.5"));
    // The control band lies on the analysis band's grid: its first tone one 1024-point bin above a multiple
    // of the control step (SampleRate / 128), its width one bin more than a multiple of it.
    const double sampleRate = fields.at(QStringLiteral("SampleRate")).toDouble();
    const double bin = sampleRate / 1024, controlStep = sampleRate / 128;
    const double f1 = fields.at(QStringLiteral("ControlF1")).toDouble();
    const double fn = fields.at(QStringLiteral("ControlFN")).toDouble();
    EXPECT_NEAR(std::remainder(f1 - bin, controlStep), 0, 1e-3) << "F1 " << f1;
    EXPECT_NEAR(std::remainder(fn - f1 - bin, controlStep), 0, 1e-3) << "FN " << fn;
    EXPECT_NEAR(f1, 40.625, 1e-3) << "41.3 typed";
    EXPECT_NEAR(fn, 151.25, 1e-3) << "150.7 typed";

    // "уд.SIN": the receipt marks the peer's sine as running.
    EXPECT_EQ(Fields(active->Line(QStringLiteral("states "))).at(QStringLiteral("RemoteSin")), QStringLiteral("2"));

    // The peer's results: its SIN measurement, shown in the remote result table, measuring the frequency
    // the active side asked for.
    const auto results = Fields(active->Line(QStringLiteral("remote-results ")));
    EXPECT_EQ(results.at(QStringLiteral("kind")), QStringLiteral("1"));
    EXPECT_EQ(results.at(QStringLiteral("shown")), QStringLiteral("1"));
    const double sinF1 = Fields(active->Line(QStringLiteral("sin "))).at(QStringLiteral("F1")).toDouble();
    const QString frequency = active->Line(QStringLiteral("remote-row Частота,кГц="));
    ASSERT_FALSE(frequency.isEmpty());
    EXPECT_NEAR(frequency.section(QLatin1Char('='), 1).toDouble(), sinF1, 0.005 * sinF1);

    // The text: as typed at the other end, in windows-1251 on the line (the passive side joined first).
    EXPECT_TRUE(passive->Line(QStringLiteral("text ")).contains(QStringLiteral("Удаленный R-9: ") + Greeting));
    EXPECT_TRUE(CarriesText(line->CarriedFrom(false), GreetingCp1251));

    // The active side's break: both sides unlinked.
    const int passiveBreak = passive->IndexOf(QStringLiteral("broken-by-peer"));
    const auto passiveStates = Fields(passive->Line(QStringLiteral("states ")));
    EXPECT_EQ(passiveStates.at(QStringLiteral("PeerConnectState")), QStringLiteral("0"));
    // The passive side's break: the active side ends unlinked.
    const int relinked = active->IndexOf(QStringLiteral("relinked"));
    ASSERT_GT(relinked, 0);
    ASSERT_GT(passiveBreak, 0);
    const auto finalStates = Fields(active->Line(QStringLiteral("states "), relinked));
    EXPECT_EQ(finalStates.at(QStringLiteral("ConnectState")), QStringLiteral("0"));
    EXPECT_EQ(finalStates.at(QStringLiteral("PeerConnectState")), QStringLiteral("0"));
}

// A pairing message lost on the line fails the pairing on the active side (the instrument reports the
// failed transmission) and leaves the passive side unpaired; the next "Установить соединение" pairs.
TEST_F(RemotePairTest, ALostPairingMessageFailsAndTheNextOnePairs) {
    const QString socket = folder.path() + QStringLiteral("/line");
    line->ScriptFaults({SimLineFault::Drop});
    active = std::make_unique<Peer>(QStringLiteral("active"), socket,
                                    QStringList{"start", "settings", "await go", "click Button_CONNECT",
                                                "wait pairing-failed", "report states", "click Button_CONNECT",
                                                "wait linked", "report states", "await release",
                                                "click Button_CONNECT_OFF", "wait unlinked", "stop"});
    ASSERT_TRUE(Until([&] { return line->JoinedEnds() == 1; })) << qPrintable(Transcripts());
    passive = std::make_unique<Peer>(QStringLiteral("passive"), socket,
                                     QStringList{"start", "wait paired", "say paired", "wait unlinked", "stop"});
    ASSERT_TRUE(Until([&] { return BothSaid(QStringLiteral("started")); })) << qPrintable(Transcripts());
    active->Tell("go");
    // The passive side sees the pairing before the active side lets it go.
    ASSERT_TRUE(Said(passive, "paired"));
    active->Tell("release");
    ASSERT_NO_FATAL_FAILURE(FinishBoth());
    SCOPED_TRACE(qPrintable(Transcripts()));

    const auto failed = Fields(active->Line(QStringLiteral("states ")));
    EXPECT_EQ(failed.at(QStringLiteral("ConnectState")), QStringLiteral("-1"));
    // The peer's generator block is taken as running after a failed pairing.
    EXPECT_EQ(failed.at(QStringLiteral("RemoteBlock")), QStringLiteral("2"));
    EXPECT_EQ(line->CarriedFrom(true).size(), 3u) << "the lost pairing, the pairing, the break";
}

// The line ends while the two programs are paired. "Получить результаты" then ends as a failed transmission
// well before the exchange's own limit: told, the settings window's pages as usable as before the request,
// and the status no longer saying that a command is on its way. Each side's Stop breaks the link over the
// dead line without waiting for the peer.
TEST_F(RemotePairTest, ALineThatEndsFailsTheResultsRequestAndFreesTheSettings) {
    const QString socket = folder.path() + QStringLiteral("/line");
    passive = std::make_unique<Peer>(QStringLiteral("passive"), socket,
                                     QStringList{"start", "wait paired", "say paired", "await cut", "stop"});
    ASSERT_TRUE(Until([&] { return line->JoinedEnds() == 1; })) << qPrintable(Transcripts());
    active = std::make_unique<Peer>(QStringLiteral("active"), socket,
                                    QStringList{"start", "settings", "click Button_CONNECT", "wait linked",
                                                "report pages", "say linked", "await cut", "click Button_GetResult",
                                                "wait-short transmission-ended", "report states", "report told",
                                                "report pages", "stop"});
    ASSERT_TRUE(Until([&] { return BothSaid(QStringLiteral("started")); })) << qPrintable(Transcripts());
    ASSERT_TRUE(Said(active, "linked"));
    ASSERT_TRUE(Said(passive, "paired"));
    line.reset();
    active->Tell("cut");
    passive->Tell("cut");
    ASSERT_NO_FATAL_FAILURE(FinishBoth());
    SCOPED_TRACE(qPrintable(Transcripts()));

    const int linked = active->IndexOf(QStringLiteral("linked"));
    ASSERT_GT(linked, 0);
    const QString pagesBefore = active->Line(QStringLiteral("pages "));
    const QString pagesAfter = active->Line(QStringLiteral("pages "), linked);
    ASSERT_FALSE(pagesAfter.isEmpty());
    EXPECT_EQ(pagesAfter, pagesBefore) << "the settings window's pages are unlocked";
    // The pairing's "Команда выполнена", then the failed request.
    const QStringList told = active->Line(QStringLiteral("told "), linked).mid(5).split(QLatin1Char('|'));
    EXPECT_EQ(told.last(), QStringLiteral("Команда не выполнена")) << qPrintable(told.join(QLatin1Char('|')));
    EXPECT_NE(active->Line(QStringLiteral("status "), linked), QStringLiteral("status Передача команды"));
    const auto onLine = Fields(active->Line(QStringLiteral("line "), linked));
    EXPECT_EQ(onLine.at(QStringLiteral("message")), QStringLiteral("0"));
    EXPECT_EQ(onLine.at(QStringLiteral("busy")), QStringLiteral("0"));
}

// The whole cycle of a line that breaks under a paired pair and comes back. Broken, "Получить результаты" and a
// settings transfer each fail, told "Команда не выполнена", which the main window's next ticks leave standing for
// the user to read; the pair stays shown as joined. The line comes back: both instruments join it again without
// either program restarting, "Установить соединение" pairs the two again and the peer's results arrive.
TEST_F(RemotePairTest, ABrokenLineIsToldAndThePairJoinsAgainWhenTheLineComesBack) {
    const QString socket = folder.path() + QStringLiteral("/line");
    passive = std::make_unique<Peer>(QStringLiteral("passive"), socket,
                                     QStringList{"start", "wait paired", "say paired", "await cut", "report states",
                                                 "wait sin", "wait results-ready", "say results-ready", "await done",
                                                 "report states", "say reported", "stop"});
    ASSERT_TRUE(Until([&] { return line->JoinedEnds() == 1; })) << qPrintable(Transcripts());
    active = std::make_unique<Peer>(QStringLiteral("active"), socket,
                                    QStringList{"start",
                                                "settings",
                                                "click Button_CONNECT",
                                                "wait linked",
                                                "say linked",
                                                "await cut",
                                                "click Button_GetResult",
                                                "wait-short transmission-ended",
                                                "tick",
                                                "tick",
                                                "report status",
                                                "say results-failed",
                                                "click Button_SetGen",
                                                "wait-short transmission-ended",
                                                "tick",
                                                "tick",
                                                "report status",
                                                "report states",
                                                "say settings-failed",
                                                "await back",
                                                "click Button_CONNECT",
                                                "wait linked",
                                                "wait-short transmission-ended",
                                                "report told",
                                                "click Button_SIN_R",
                                                "wait remote-sin",
                                                "await results",
                                                "click Button_GetResult",
                                                "wait remote-results",
                                                "report remote-results",
                                                "say rejoined",
                                                "await finish",
                                                "stop"});
    ASSERT_TRUE(Until([&] { return BothSaid(QStringLiteral("started")); })) << qPrintable(Transcripts());
    ASSERT_TRUE(Said(active, "linked"));
    ASSERT_TRUE(Said(passive, "paired"));
    line.reset();
    active->Tell("cut");
    passive->Tell("cut");
    ASSERT_TRUE(Said(active, "settings-failed"));
    line = std::make_unique<SimRemoteLine>(socket.toStdString());
    ASSERT_TRUE(line->Listening());
    ASSERT_TRUE(Until([&] { return line->JoinedEnds() == 2; })) << qPrintable(Transcripts());
    active->Tell("back");
    ASSERT_TRUE(Said(passive, "results-ready"));
    active->Tell("results");
    ASSERT_TRUE(Said(active, "rejoined"));
    // The active side's Stop breaks the pair: the passive side reports it still paired before that.
    passive->Tell("done");
    ASSERT_TRUE(Said(passive, "reported"));
    active->Tell("finish");
    ASSERT_NO_FATAL_FAILURE(FinishBoth());
    SCOPED_TRACE(qPrintable(Transcripts()));

    // Broken: each transfer told failed, the text still standing after the main window's ticks.
    const int linked = active->IndexOf(QStringLiteral("linked"));
    ASSERT_GT(linked, 0);
    const int resultsFailed = active->IndexOf(QStringLiteral("results-failed"));
    const int settingsFailed = active->IndexOf(QStringLiteral("settings-failed"));
    ASSERT_GT(resultsFailed, linked);
    ASSERT_GT(settingsFailed, resultsFailed);
    EXPECT_EQ(active->Line(QStringLiteral("status "), linked), QStringLiteral("status Команда не выполнена"));
    EXPECT_EQ(active->Line(QStringLiteral("status "), resultsFailed), QStringLiteral("status Команда не выполнена"));
    // The pair stays shown as joined on both sides.
    EXPECT_EQ(Fields(active->Line(QStringLiteral("states "), resultsFailed)).at(QStringLiteral("ConnectState")),
              QStringLiteral("2"));
    EXPECT_EQ(Fields(passive->Line(QStringLiteral("states "))).at(QStringLiteral("PeerConnectState")),
              QStringLiteral("1"));

    // Back: the pairing told done, the peer's results shown, the passive side still paired.
    const QStringList told = active->Line(QStringLiteral("told "), settingsFailed).mid(5).split(QLatin1Char('|'));
    EXPECT_EQ(told.last(), QStringLiteral("Команда выполнена")) << qPrintable(told.join(QLatin1Char('|')));
    const auto results = Fields(active->Line(QStringLiteral("remote-results ")));
    EXPECT_NE(results.at(QStringLiteral("size")), QStringLiteral("0"));
    EXPECT_EQ(results.at(QStringLiteral("shown")), QStringLiteral("1"));
    const int passiveReady = passive->IndexOf(QStringLiteral("results-ready"));
    ASSERT_GT(passiveReady, 0);
    EXPECT_EQ(Fields(passive->Line(QStringLiteral("states "), passiveReady)).at(QStringLiteral("PeerConnectState")),
              QStringLiteral("1"));
}

// The active side starts its frequency master with the peer's SIN: the peer's master runs on the passive side, over
// the active side's averaging interval, which the pairing laid there. The passive side breaks the link
// ("Разорвать соединение"): the peer's run ends with the pairing, its interval back as the passive side's user had
// it, no master timer left to step the user's generator and band, and Stop saves the user's interval for the next
// start.
TEST_F(RemotePairTest, AMasterThePeerStartedEndsWithThePairingThisSideBreaks) {
    const QString socket = folder.path() + QStringLiteral("/line");
    passive = std::make_unique<Peer>(QStringLiteral("passive"), socket,
                                     QStringList{"start", "settings", "report user", "wait paired", "wait master",
                                                 "report user", "say master-running", "await break",
                                                 "click Button_CONNECT_OFF", "wait unlinked", "tick", "tick",
                                                 "report user", "stop", "report saved"});
    ASSERT_TRUE(Said(passive, "started"));
    ASSERT_TRUE(Until([&] { return line->JoinedEnds() == 1; }));
    active = std::make_unique<Peer>(QStringLiteral("active"), socket,
                                    QStringList{"start", "settings", "click Button_CONNECT", "wait linked",
                                                "check CB_SIN_R_masterF", "click Button_masterF_Start",
                                                "await finish", "stop"});
    ASSERT_TRUE(Said(passive, "master-running"));
    passive->Tell("break");
    ASSERT_TRUE(Said(passive, "saved"));
    active->Tell("finish");
    ASSERT_NO_FATAL_FAILURE(FinishBoth());
    SCOPED_TRACE(qPrintable(Transcripts()));

    const QString first = passive->Line(QStringLiteral("user "));
    const auto before = Fields(first);
    const auto during = Fields(passive->Line(QStringLiteral("user "), passive->IndexOf(first) + 1));
    const int running = passive->IndexOf(QStringLiteral("master-running"));
    ASSERT_GT(running, 0);
    EXPECT_NE(during.at(QStringLiteral("MasterF")).toStdString(), "0") << "the peer's master runs here";
    const auto after = Fields(passive->Line(QStringLiteral("user "), running));
    EXPECT_EQ(after.at(QStringLiteral("MasterF")).toStdString(), "0") << "the peer's run ended with the pairing";
    EXPECT_EQ(after.at(QStringLiteral("MasterL")).toStdString(), "0");
    EXPECT_EQ(after.at(QStringLiteral("Stepping")).toStdString(), "0") << "no master timer left running";
    for (const char *key : {"Averaging", "SinF1", "BandF0", "BandF1"})
        EXPECT_EQ(after.at(QString::fromLatin1(key)).toStdString(), before.at(QString::fromLatin1(key)).toStdString())
            << key << ": the user's";
    EXPECT_EQ(passive->Line(QStringLiteral("saved ")).toStdString(),
              "saved Averaging=" + before.at(QStringLiteral("Averaging")).toStdString());
}

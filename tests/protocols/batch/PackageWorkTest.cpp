// Batch control on a temporary program folder: the schedule, the mailbox and the log, with the windows it
// drives replaced by recorders.
#include "protocols/PackageWork.h"
#include "chart/HtmlText.h"
#include "chartlib/Chartlib.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/FileFailure.h"
#include "platform/FileJournal.h"
#include "platform/MessageService.h"
#include "platform/OwnFile.h"
#include "platform/StartRecovery.h"
#include "protocols/BatchLog.h"
#include "protocols/BatchTargets.h"
#include "support/EscapedCp1251.h"
#include "support/FileSizeLimit.h"
#include "support/PermissionsEnforced.h"
#include "support/QStringPrinting.h"
#include "support/TempProgramDir.h"
#include "support/TextClasses.h"
#include "support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

class PackageWorkTest : public ::testing::Test {
protected:
    PackageWorkTest() {
        BatchTargets &targets = BatchControlTargets();
        targets = {};
        targets.StartMeasurement = [this] { actions << QStringLiteral("start"); };
        targets.StopMeasurement = [this] { actions << QStringLiteral("stop"); };
        targets.SaveProtocol = [this](const QString &comment) { actions << QStringLiteral("save:") + comment; };
        targets.LoadConfig = [this](const QString &name) {
            actions << QStringLiteral("config:") + name;
            return true;
        };
        dir.write(QStringLiteral("a.scn"), "[Сценарий]\r\n");
        dir.write(QStringLiteral("b.cfg"), "[Общие R9]\r\n");
    }
    ~PackageWorkTest() override { BatchControlTargets() = {}; }

    // A controller over a schedule of the given lines (CRLF, windows-1251), wired to record what it asks of
    // the main window.
    std::unique_ptr<TPackageWork> Controller(const QStringList &lines) {
        dir.write(QStringLiteral("plan.lst"), ToCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        auto work = std::make_unique<TPackageWork>(dir.path(QStringLiteral("plan.lst")));
        work->OnStartPolling = [this](int period) { polling = period; };
        work->OnStopPolling = [this] { polling = 0; };
        work->OnCloseRequest = [this] { ++closeRequests; };
        return work;
    }

    // The log's texts without their source prefix and time stamp.
    QStringList LogTexts() const {
        QStringList texts;
        static const QRegularExpression stamp(QStringLiteral("^R9_307\\.(mng|exe): [0-9.]+( [0-9:]+)? "));
        for (QString line : FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).split(QStringLiteral("\r\n"))) {
            if (line.isEmpty())
                continue;
            EXPECT_TRUE(line.contains(stamp)) << line.toStdString();
            line.remove(stamp);
            texts << line.chopped(line.endsWith(u' ') ? 1 : 0);
        }
        return texts;
    }

    void Mail(const QByteArray &bytes) const { dir.write(QStringLiteral("R9_307.mng"), bytes); }

    TempProgramDir dir;
    QStringList actions;
    int polling = 0;
    int closeRequests = 0;
};

TEST_F(PackageWorkTest, ScheduleKeysAndTheirFaults) {
    const QString scenario = dir.path(QStringLiteral("a.scn"));
    const QString config = dir.path(QStringLiteral("b.cfg"));
    struct Case {
        const char *what;
        QStringList lines;
        int code;
        QString resultPath, scenarioName, configName, usbPort;
        bool closeAtEnd;
        int period;
        QStringList log; // the lines before the end line
    };
    const Case cases[] = {
        {"a full schedule",
         {"CLOSE_PROGRAM = yes", "USB_PORT = 00 42", "TIME_PERIOD_MS = 1 00", "SCENARIO_NAME =  " + scenario,
          "RESULT_PATH = C:\\R"},
         0,
         "C:/R/",
         scenario,
         "",
         "0042",
         true,
         100,
         {"Загружен сценарий " + scenario}},
        {"a path that holds a key's name is a value, not a key",
         {"SCENARIO_NAME=" + scenario, "RESULT_PATH=/out/USB_PORT/TIME_PERIOD_MS/"},
         0,
         "/out/USB_PORT/TIME_PERIOD_MS/",
         scenario,
         "",
         "",
         true,
         1000,
         {"Загружен сценарий " + scenario}},
        {"a comment line is skipped even with a key",
         {"CONFIG_NAME=" + config, "==SCENARIO_NAME=" + scenario},
         0,
         "",
         "",
         config,
         "",
         true,
         1000,
         {"Загружена конфигурация " + config}},
        {"a key given twice keeps its last value",
         {"CONFIG_NAME=/nowhere.cfg", "CONFIG_NAME=" + config},
         0,
         "",
         "",
         config,
         "",
         true,
         1000,
         {"Загружена конфигурация " + config}},
        {"CLOSE_PROGRAM without a value keeps the program open",
         {"CLOSE_PROGRAM", "CONFIG_NAME=" + config},
         0,
         "",
         "",
         config,
         "",
         false,
         1000,
         {"Загружена конфигурация " + config}},
        {"CLOSE_PROGRAM other than yes",
         {"CLOSE_PROGRAM=NO", "CONFIG_NAME=" + config},
         0,
         "",
         "",
         config,
         "",
         false,
         1000,
         {"Загружена конфигурация " + config}},
        {"TIME_PERIOD_MS without a value goes on at 1000",
         {"TIME_PERIOD_MS=50", "TIME_PERIOD_MS", "CONFIG_NAME=" + config},
         0,
         "",
         "",
         config,
         "",
         true,
         1000,
         {"Синтаксическая ошибка в строке TIME_PERIOD_MS файла-расписания", "Загружена конфигурация " + config}},
        {"a period that is no number ends the parsing",
         {"SCENARIO_NAME=" + scenario, "TIME_PERIOD_MS=abc"},
         -2,
         "",
         scenario,
         "",
         "",
         true,
         1000,
         {}},
        {"a period that is no number before the scenario's name: the schedule's fault, not the name's",
         {"TIME_PERIOD_MS=abc", "SCENARIO_NAME=" + scenario},
         -2,
         "",
         "",
         "",
         "",
         true,
         1000,
         {}},
        {"USB_PORT without a value",
         {"USB_PORT", "CONFIG_NAME=" + config},
         -5,
         "",
         "",
         "",
         "",
         true,
         1000,
         {"Синтаксическая ошибка в строке USB_PORT файла-расписания",
          "Не задано имя сценария или конфигурациив строке SCENARIO_NAME или CONFIG_NAME файла-расписания"}},
        {"an empty result folder",
         {"SCENARIO_NAME=" + scenario, "RESULT_PATH =  "},
         -5,
         "",
         scenario,
         "",
         "",
         true,
         1000,
         {"Не задан каталог результатов в строке RESULT_PATH файла-расписания"}},
        {"RESULT_PATH without a value",
         {"SCENARIO_NAME=" + scenario, "RESULT_PATH"},
         -5,
         "",
         scenario,
         "",
         "",
         true,
         1000,
         {"Синтаксическая ошибка в строке RESULT_PATH файла-расписания"}},
        {"a missing scenario",
         {"SCENARIO_NAME=/nowhere/x.scn"},
         -5,
         "",
         "",
         "",
         "",
         true,
         1000,
         {"Сценарий /nowhere/x.scn не найден"}},
        {"a missing configuration",
         {"CONFIG_NAME=/nowhere/x.cfg"},
         -5,
         "",
         "",
         "",
         "",
         true,
         1000,
         {"Конфигурация  /nowhere/x.cfg не найдена"}},
        {"neither",
         {"RESULT_PATH=/r/"},
         -5,
         "/r/",
         "",
         "",
         "",
         true,
         1000,
         {"Не задано имя сценария или конфигурациив строке SCENARIO_NAME или CONFIG_NAME файла-расписания"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
        closeRequests = 0;
        polling = 0;
        auto work = Controller(c.lines);
        work->Start();
        EXPECT_EQ(work->ResultCode, c.code);
        EXPECT_EQ(closeRequests, c.code != 0 ? 1 : 0);
        EXPECT_EQ(polling, c.code == 0 ? c.period : 0) << "the mailbox is polled only by a run that goes on";
        EXPECT_EQ(work->ResultPath, c.resultPath);
        EXPECT_EQ(work->ScenarioName, c.scenarioName);
        EXPECT_EQ(work->ConfigName, c.configName);
        EXPECT_EQ(work->UsbPort, c.usbPort);
        EXPECT_EQ(work->CloseAtEnd, c.closeAtEnd);
        EXPECT_EQ(work->PollPeriod, c.period);
        EXPECT_EQ(LogTexts(), c.log);
    }
}

TEST_F(PackageWorkTest, TheEndLineFollowsTheLastCode) {
    auto work = Controller({"SCENARIO_NAME=" + dir.path(QStringLiteral("a.scn")), "TIME_PERIOD_MS=abc"});
    work->Start();
    work.reset();
    EXPECT_EQ(LogTexts(), QStringList{QStringLiteral("Синтаксическая ошибка в файле-расписании")});

    QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
    closeRequests = 0;
    work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Finish(-3);
    work->Finish(-5);
    EXPECT_EQ(closeRequests, 1) << "one close request for any number of ends";
    work.reset();
    EXPECT_EQ(LogTexts(), QStringList{QStringLiteral("Закрытие программы.")});
}

TEST_F(PackageWorkTest, LongScheduleLinesAreReadWhole) {
    const QString folder = dir.path(QStringList(6, QStringLiteral("x").repeated(60)).join(u'/'));
    QDir().mkpath(folder);
    const QString scenario = folder + QStringLiteral("/a.scn");
    QFile::copy(dir.path(QStringLiteral("a.scn")), scenario);
    auto work = Controller({"SCENARIO_NAME=" + scenario});
    work->Start();
    EXPECT_EQ(work->ResultCode, 0);
    EXPECT_EQ(work->ScenarioName, scenario);
}

TEST_F(PackageWorkTest, TheInstrumentNamedInTheScheduleMustBeConnected) {
    BatchTargets &targets = BatchControlTargets();
    QString shown;
    targets.InstrumentOnUsb = [] { return true; };
    targets.ListInstrumentNames = [] { return QStringList{"R-9_307 0001 A", "R-9_307 0042 A"}; };
    targets.ShowInstrument = [&shown](const QString &name) { shown = name; };

    auto work = Controller({"USB_PORT=0042", "CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    EXPECT_EQ(work->ResultCode, 0);
    EXPECT_EQ(shown, QStringLiteral("R-9_307 0042"));

    QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
    shown.clear();
    actions.clear();
    work.reset();
    work = Controller({"USB_PORT=0007", "CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    EXPECT_EQ(work->ResultCode, -3);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(actions.contains(QStringLiteral("config:") + dir.path(QStringLiteral("b.cfg"))))
        << "nothing is loaded for a missing instrument";
    work.reset();
    EXPECT_EQ(LogTexts(), (QStringList{"R-9_307 0007 не найден!", "Нет доступного порта или порт занят."}));
    EXPECT_TRUE(FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).startsWith(QStringLiteral("R9_307.exe: ")));

    // In demonstration mode no instrument is looked for.
    targets.InstrumentOnUsb = [] { return false; };
    work.reset();
    work = Controller({"USB_PORT=0007", "CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    EXPECT_EQ(work->ResultCode, 0);
}

TEST(MailboxLineTest, SplitsCommandAndArgument) {
    struct Case {
        QByteArray bytes;
        bool present;
        QString command, argument;
        bool complete;
    };
    const Case cases[] = {
        {"START_SCN\r\n", true, "START_SCN", "", true},
        {"  start_scn  \r\n", true, "start_scn", "", true},
        {"NEW_CFG=\r\n", true, "NEW_CFG", "", true},
        {"SAVE_PRT =  two words = one\r\nCLOSE\r\n", true, "SAVE_PRT", "two words = one", true},
        {"CLOSE", true, "CLOSE", "", false},
        {QByteArray("NONE\r\n\0", 7), true, "NONE", "", true},
        {QByteArray("\0CLOSE\r\n", 8), false, "", "", false},
        {"", false, "", "", false},
        {"NEW_SCN=\xC0.scn\n", true, "NEW_SCN", "А.scn", true},
        // A line of UTF-8 is UTF-8 as a whole, whatever the lines after it hold.
        {"NEW_SCN=Pr\xC3\xBC\xE2\x9C\x93.scn\r\n\xE0\r\n", true, "NEW_SCN", "Prü✓.scn", true},
        {"\xEF\xBB\xBF start_scn\r\n", true, "start_scn", "", true},
        // A windows-1251 line without its end may end in what begins a UTF-8 character: it is windows-1251 still.
        {"NEW_SCN=\xC0\xD0", true, "NEW_SCN", "АР", false},
        // A UTF-8 character cut by the writer is not read until it is whole.
        {"SAVE_PRT=Pr\xC3\xBC\xC3", true, "SAVE_PRT", "Prü", false},
        // Only the first 299 characters are a line, however many bytes each takes; one cut there is taken as it is.
        {"SAVE_PRT=" + QByteArray(400, 'x') + "\r\n", true, "SAVE_PRT", QString(290, u'x'), true},
        {"SAVE_PRT=" + QByteArray(289, 'x'), true, "SAVE_PRT", QString(289, u'x'), false},
        {"SAVE_PRT=" + QString(400, u'ü').toUtf8() + "\r\n", true, "SAVE_PRT", QString(290, u'ü'), true},
        {"SAVE_PRT=" + QString(289, u'ü').toUtf8() + "\n", true, "SAVE_PRT", QString(289, u'ü'), true},
        {"SAVE_PRT=" + QStringLiteral("😀").repeated(289).toUtf8(), true, "SAVE_PRT", QStringLiteral("😀").repeated(289),
         false},
        {"SAVE_PRT=" + QStringLiteral("😀").repeated(290).toUtf8(), true, "SAVE_PRT", QStringLiteral("😀").repeated(290),
         true},
        {"SAVE_PRT=" + QStringLiteral("😀").repeated(400).toUtf8(), true, "SAVE_PRT", QStringLiteral("😀").repeated(290),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const std::optional<MailboxLine> line = ReadMailboxLine(c.bytes);
        ASSERT_EQ(line.has_value(), c.present);
        if (!line)
            continue;
        EXPECT_EQ(line->Command, c.command);
        EXPECT_EQ(line->Argument, c.argument);
        EXPECT_EQ(line->Complete, c.complete);
    }
}

TEST_F(PackageWorkTest, MailboxCommandsAreAcknowledgedBeforeTheyAreCarriedOut) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg")), "TIME_PERIOD_MS=100"});
    work->Start();
    ASSERT_EQ(work->ResultCode, 0);
    QByteArray mailboxWhenStarted;
    BatchControlTargets().StartMeasurement = [&] { mailboxWhenStarted = dir.read(QStringLiteral("R9_307.mng")); };

    const QByteArray none("NONE\r\n\0", 7);
    struct Step {
        QByteArray mail;
        QString action; // what the main window was asked, empty for nothing
        QString log;    // the last log line, empty when nothing was logged
        bool acknowledged;
    };
    const Step steps[] = {
        {" start_r9 \r\n", "", "Получена команда START_R9", true},
        {"STOP_R9\r\n", "stop", "Получена команда STOP_R9", true},
        {ToCp1251(QStringLiteral("SAVE_PRT= Кабель 3\r\n")), "save:Кабель 3", "Получена команда SAVE_PRT", true},
        {"NEW_CFG=\r\n", "", "Не задано имя конфигурации в команде NEW_CFG", true},
        {"NEW_CFG=/nowhere.cfg\r\n", "", "Конфигурация /nowhere.cfg не найдена", true},
        {"NEW_CFG=" + ToCp1251(dir.path(QStringLiteral("b.cfg"))) + "\r\n",
         "config:" + dir.path(QStringLiteral("b.cfg")), "Загружена конфигурация " + dir.path(QStringLiteral("b.cfg")),
         true},
        {"NEW_SCN\r\n", "", "Не задано имя сценария в команде NEW_SCN", true},
        {"NEW_SCN=/nowhere.scn\r\n", "", "Cценарий /nowhere.scn не найден", true},
        {"HELLO\r\n", "", "", false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.mail.toStdString());
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
        actions.clear();
        Mail(step.mail);
        work->PollCommandFile();
        EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), step.acknowledged ? none : step.mail);
        EXPECT_EQ(actions.value(0), step.action);
        EXPECT_EQ(LogTexts().value(LogTexts().size() - 1), step.log);
        EXPECT_EQ(polling, 100) << "polling goes on after every command but CLOSE";
    }
    EXPECT_EQ(mailboxWhenStarted, none) << "the acknowledgement is on disk before the command runs";
}

// A full program folder: the acknowledgement cannot go through a second copy of the mailbox, and the
// command must not stay there to be carried out again at the next poll.
TEST_F(PackageWorkTest, ACommandWhoseAcknowledgementDoesNotFitIsCarriedOutOnce) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    Mail("STOP_R9\r\n");
    {
        const FileSizeLimit limit(4);
        for (int poll = 0; poll < 3; ++poll)
            work->PollCommandFile();
    }
    EXPECT_EQ(actions.filter(QStringLiteral("stop")).size(), 1);
    EXPECT_FALSE(dir.read(QStringLiteral("R9_307.mng")).contains("STOP_R9"));
}

// A mailbox that cannot be replaced (here write-protected) still takes the acknowledgement, written over in
// place, and the failure is a line of the log.
TEST_F(PackageWorkTest, AnAcknowledgementThatCannotReplaceTheMailboxIsTold) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    Mail("STOP_R9\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path(QStringLiteral("R9_307.mng"))).constData(), 0444), 0);
    work->PollCommandFile();
    EXPECT_EQ(actions.filter(QStringLiteral("stop")).size(), 1);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Не могу открыть файл ") + MailboxPath()))
        << LogTexts().join(u'|').toStdString();
}

// A command is carried out at most once for one writing of the mailbox. One whose acknowledgement cannot be
// written (a mailbox the program may read but not write) is refused and told once: polled again, the same
// writing is left alone, and so it is once the controlling program gave the program the right to write it
// (a change of its rights writes nothing); a later writing, of the same text too, is a command of its own, and
// the run goes on with the next command the controlling program writes with rights the program has.
TEST_F(PackageWorkTest, ACommandIsTakenAtMostOnceForEachWritingOfTheMailbox) {
    const QByteArray mailbox = QFile::encodeName(dir.path(QStringLiteral("R9_307.mng")));
    // The controlling program writes the mailbox in place, as a file the program may rewrite or not. A writing
    // is told from the one before by the file's modification time: the write is made again until it shows it.
    const auto mailAnew = [&](const QByteArray &bytes, bool writable) {
        struct stat before {};
        const bool existed = ::stat(mailbox.constData(), &before) == 0;
        const QDeadlineTimer deadline(10000);
        for (;;) {
            ::chmod(mailbox.constData(), 0644);
            Mail(bytes);
            ASSERT_EQ(::chmod(mailbox.constData(), writable ? 0644 : 0444), 0);
            struct stat after {};
            ASSERT_EQ(::stat(mailbox.constData(), &after), 0);
            if (!existed || after.st_ino != before.st_ino || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
                return;
            ASSERT_FALSE(deadline.hasExpired()) << "the file's times never changed";
            QThread::msleep(1);
        }
    };
    const QString refusal = QStringLiteral(" не выполнена: программа не может записать в файл команд отметку о приеме "
                                           "(NONE). Управляющая программа должна разрешить программе запись в этот "
                                           "файл и записать команду заново");
    enum class Then { SameWritingPolledAgain, SameTextWrittenAnew, NewCommand, RightsGivenThenWrittenAnew };
    struct Case {
        bool writable;
        Then then;
        QStringList actions;
        QStringList refused; // the commands told as refused, in turn
    };
    const Case cases[] = {
        {true, Then::SameWritingPolledAgain, {"save:once"}, {}},
        {true, Then::SameTextWrittenAnew, {"save:once", "save:once"}, {}},
        {true, Then::NewCommand, {"save:once", "stop"}, {}},
        {false, Then::SameWritingPolledAgain, {}, {"SAVE_PRT"}},
        {false, Then::SameTextWrittenAnew, {}, {"SAVE_PRT", "SAVE_PRT"}},
        {false, Then::NewCommand, {}, {"SAVE_PRT", "STOP_R9"}},
        // As the log asks: the right to write given, then the command written anew: carried out once.
        {false, Then::RightsGivenThenWrittenAnew, {"save:once"}, {"SAVE_PRT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.writable ? "writable" : "not writable") + ", then " + std::to_string(int(c.then)));
        auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
        work->Start();
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
        actions.clear();
        const auto poll = [&] {
            const PermissionsEnforced enforced;
            for (int times = 0; times < 3; ++times)
                work->PollCommandFile();
        };
        mailAnew("SAVE_PRT=once\r\n", c.writable);
        poll();
        if (c.then == Then::SameTextWrittenAnew)
            mailAnew("SAVE_PRT=once\r\n", c.writable);
        else if (c.then == Then::NewCommand)
            mailAnew("STOP_R9\r\n", c.writable);
        if (c.then == Then::RightsGivenThenWrittenAnew) {
            ASSERT_EQ(::chmod(mailbox.constData(), 0644), 0);
            poll();
            EXPECT_EQ(actions, QStringList()) << "the refused writing carried out once its rights changed";
            mailAnew("SAVE_PRT=once\r\n", true);
        }
        poll();
        EXPECT_EQ(actions, c.actions);
        QStringList told;
        for (const QString &command : c.refused)
            told << "Получена команда " + command << "Не могу открыть файл " + MailboxPath()
                 << QStringLiteral("Нет прав на запись") << "Команда " + command + refusal;
        const bool takenAtLast = c.then == Then::RightsGivenThenWrittenAnew;
        if (takenAtLast)
            told << QStringLiteral("Получена команда SAVE_PRT");
        if (c.writable) {
            EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), MailboxAcknowledgement());
            EXPECT_EQ(LogTexts().filter(QStringLiteral("Не могу")), QStringList());
        } else {
            EXPECT_EQ(LogTexts(), told);
        }
        if (takenAtLast) {
            EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), MailboxAcknowledgement());
        } else if (!c.writable) {
            EXPECT_NE(dir.read(QStringLiteral("R9_307.mng")), MailboxAcknowledgement());
            // The next command written with rights the program has is taken.
            mailAnew("START_R9\r\n", true);
            poll();
            EXPECT_EQ(actions, QStringList{"start"});
            EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), MailboxAcknowledgement());
        }
        QFile::remove(dir.path(QStringLiteral("R9_307.mng")));
    }
}

// The log, the mailbox and the debug file are the program's own names in its folder: a link there (to a user's
// document outside it) or a second name of a document is never written through, whether the name may be replaced
// or only written over where it stands (a folder the program may not write), a log begun or appended to. The
// document stays as it was, and so does a link; a command whose acknowledgement cannot be written is refused and
// told.
TEST_F(PackageWorkTest, TheLogsAndTheMailboxAreNeverWrittenThroughALinkOrASecondName) {
    enum class Name { Log, Mailbox, Debug };
    enum class Thing { Link, SecondName };
    struct Case {
        const char *name;
        Name own;
        Thing thing;
        bool folderWritable;
    };
    const Case cases[] = {
        {"log, a link, the folder writable", Name::Log, Thing::Link, true},
        {"log, a link, the folder closed", Name::Log, Thing::Link, false},
        {"log, a second name, the folder closed", Name::Log, Thing::SecondName, false},
        {"mailbox, a link, the folder writable", Name::Mailbox, Thing::Link, true},
        {"mailbox, a link, the folder closed", Name::Mailbox, Thing::Link, false},
        {"mailbox, a second name, the folder writable", Name::Mailbox, Thing::SecondName, true},
        {"mailbox, a second name, the folder closed", Name::Mailbox, Thing::SecondName, false},
        {"debug file begun, a link", Name::Debug, Thing::Link, true},
        {"debug file begun, a second name", Name::Debug, Thing::SecondName, true},
    };
    const QTemporaryDir outside;
    const QString document = outside.filePath(QStringLiteral("document.txt"));
    const auto readDocument = [&] {
        QFile file(document);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray folder = QFile::encodeName(dir.path(QString()));
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = c.own == Name::Mailbox ? QByteArray("STOP_R9\r\n") : QByteArray("a user's text\r\n");
        {
            QFile file(document);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        const QString own = c.own == Name::Log       ? BatchLogPath()
                            : c.own == Name::Mailbox ? MailboxPath()
                                                     : dir.path(QStringLiteral("debug.txt"));
        const auto plant = [&] {
            QFile::remove(own);
            ASSERT_EQ(c.thing == Thing::Link ? ::symlink(encoded(document).constData(), encoded(own).constData())
                                             : ::link(encoded(document).constData(), encoded(own).constData()),
                      0);
        };
        if (c.own == Name::Debug) {
            plant();
            RestartDebugLog();
            DebugLog(QStringLiteral("R9_307.msg: Получена команда START_R9"));
            EXPECT_EQ(readDocument(), text);
            EXPECT_EQ(QFileInfo(own).isSymLink(), c.thing == Thing::Link);
            QFile::remove(own);
            continue;
        }
        std::unique_ptr<TPackageWork> work;
        if (c.own == Name::Log) {
            plant();
            ASSERT_EQ(::chmod(folder.constData(), c.folderWritable ? 0755 : 0555), 0);
        }
        {
            const PermissionsEnforced enforced;
            work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
            work->Start();
        }
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        actions.clear();
        if (c.own == Name::Mailbox) {
            plant();
            ASSERT_EQ(::chmod(folder.constData(), c.folderWritable ? 0755 : 0555), 0);
            {
                const PermissionsEnforced enforced;
                work->PollCommandFile();
            }
            ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
            // A second name is replaced as a name, which leaves the document it shares as it is: the command taken.
            if (c.thing == Thing::SecondName && c.folderWritable) {
                EXPECT_EQ(actions, QStringList{QStringLiteral("stop")});
                EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), MailboxAcknowledgement());
            } else {
                EXPECT_EQ(actions, QStringList()) << "a command whose acknowledgement was not written carried out";
                EXPECT_TRUE(LogTexts().contains(QStringLiteral("Не могу открыть файл ") + MailboxPath()))
                    << LogTexts().join(u'|').toStdString();
                // A link is told as the cause, with what the controlling program is to do about it.
                const QString linkRefusal = QStringLiteral(
                    "Команда STOP_R9 не выполнена: файл команд — ссылка на другой файл, а отметку о приеме (NONE) "
                    "программа через ссылку не записывает. Управляющая программа должна записывать команду в сам "
                    "файл команд, а не в ссылку, и записать команду заново");
                EXPECT_EQ(LogTexts().contains(linkRefusal), c.thing == Thing::Link)
                    << LogTexts().join(u'|').toStdString();
            }
        }
        EXPECT_EQ(readDocument(), text);
        if (c.thing == Thing::Link && !(c.own == Name::Log && c.folderWritable))
            EXPECT_TRUE(QFileInfo(own).isSymLink());
        work.reset();
        QFile::remove(own);
        QFile::remove(BatchLogPath());
    }
}

// Every file the program refuses to take or change under one of its names is told with its reason in Russian,
// naming what is wrong, on the log line below the failure: each refused by the piece that refuses it, the
// reason told as every file failure tells its cause. A start's record that names a file tells its own.
TEST_F(PackageWorkTest, EveryRefusalOfAFileReadsItsReasonInRussian) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    const auto atomicOpen = [](const QString &path, TAtomicFile::Target target) {
        TAtomicFile file(path, target);
        return file.Open() ? 0 : file.Error();
    };
    struct Refusal {
        const char *What;
        std::function<void(const QString &path)> Plant;
        std::function<int(const QString &path)> Refuse; // the error number the piece reports
        const char *Cause;
    };
    const Refusal refusals[] = {
        {"a page with a second name",
         [&](const QString &path) {
             put(path, "page");
             ASSERT_EQ(::link(encoded(path).constData(), encoded(path + ".backup").constData()), 0);
         },
         [](const QString &path) { return OpenOwnFile(path, O_WRONLY | O_APPEND) < 0 ? errno : 0; },
         "У файла есть второе имя (жесткая ссылка)"},
        {"a link under a page's name",
         [&](const QString &path) {
             put(path + ".users", "a user's file");
             ASSERT_EQ(::symlink(encoded(path + ".users").constData(), encoded(path).constData()), 0);
         },
         [](const QString &path) { return OpenOwnFile(path, O_RDONLY) < 0 ? errno : 0; },
         "Это не обычный файл: ссылка, канал, устройство или папка"},
        {"a pipe under a page's name",
         [&](const QString &path) { ASSERT_EQ(::mkfifo(encoded(path).constData(), 0644), 0); },
         [](const QString &path) { return LookAtOwnFile(path); },
         "Это не обычный файл: ссылка, канал, устройство или папка"},
        {"a page larger than any the program writes",
         [&](const QString &path) {
             put(path, {});
             ASSERT_EQ(::truncate(encoded(path).constData(), kLargestOwnFile + 1), 0);
         },
         [](const QString &path) {
             QByteArray bytes;
             return ReadOwnFile(path, bytes);
         },
         "Файл слишком большой"},
        {"a link chain that loops",
         [&](const QString &path) {
             ASSERT_EQ(::symlink(encoded(path + ".other").constData(), encoded(path).constData()), 0);
             ASSERT_EQ(::symlink(encoded(path).constData(), encoded(path + ".other").constData()), 0);
         },
         [&](const QString &path) { return atomicOpen(path, TAtomicFile::Target::Replace); },
         "Ссылки на файл замкнуты в круг"},
        {"a folder under a file's name", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); },
         [&](const QString &path) { return atomicOpen(path, TAtomicFile::Target::Replace); }, "Это папка, а не файл"},
        {"a new file's name taken", [&](const QString &path) { put(path, "there first"); },
         [&](const QString &path) { return atomicOpen(path, TAtomicFile::Target::New); },
         "Файл с таким именем уже есть"},
        {"a write-protected page",
         [&](const QString &path) {
             put(path, "page");
             ASSERT_EQ(::chmod(encoded(path).constData(), 0444), 0);
         },
         [&](const QString &path) { return atomicOpen(path, TAtomicFile::Target::Own); }, "Нет прав на запись"},
        {"another user's page",
         [&](const QString &path) {
             put(path, "page");
             ASSERT_EQ(::chown(encoded(path).constData(), 65533, 65533), 0);
         },
         [&](const QString &path) { return atomicOpen(path, TAtomicFile::Target::Own); }, "Нет прав на запись"},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.What);
        if (::geteuid() != 0 && QByteArray(refusal.What).startsWith("another"))
            continue; // giving a file to another user needs root
        const QString folder = dir.path(QString::fromUtf8(refusal.What));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/page.html");
        refusal.Plant(path);
        const int error = refusal.Refuse(path);
        ASSERT_NE(error, 0) << "not refused";
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
        ShowCannotOpen(path, error);
        EXPECT_EQ(LogTexts(), (QStringList{"Не могу открыть файл " + path, QString::fromUtf8(refusal.Cause)}));
    }
    // A start's record of a folder that names a file.
    const QString named = dir.path(QStringLiteral("a file"));
    put(named, "a user's file");
    put(dir.path(FolderRecordName(dir.path(QStringLiteral("gone")))), encoded(named));
    QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
    TStartRecovery().RecordedFolders();
    EXPECT_EQ(LogTexts(), (QStringList{"Не могу открыть файл " + named, QStringLiteral("Это не папка")}));
}

// The previous run's log goes as soon as batch control is taken on, not when the schedule is read: what the
// start-up tells before that (a protocol left open that could not be filed away) is this run's first line,
// and no line of the old run is left to be read as this run's, even where its folder keeps the old file.
TEST_F(PackageWorkTest, ThePreviousRunsLogGoesWhenBatchControlIsTakenOn) {
    const QByteArray oldLog = BatchLogLine(0, QStringLiteral("Закрытие программы."), 0);
    const QString early = QStringLiteral("Не могу открыть файл ") + dir.path(QStringLiteral("Report/UnsavedProtocol/"));
    for (const bool folderKeepsIt : {false, true}) {
        SCOPED_TRACE(folderKeepsIt);
        dir.write(QStringLiteral("R9_307.msg"), oldLog);
        dir.write(QStringLiteral("plan.lst"), ToCp1251(QStringLiteral("CONFIG_NAME=") + dir.path(QStringLiteral("b.cfg"))));
        const QByteArray folder = QFile::encodeName(dir.path(QString()));
        ASSERT_EQ(::chmod(folder.constData(), folderKeepsIt ? 0555 : 0755), 0);
        std::unique_ptr<TPackageWork> work;
        {
            const PermissionsEnforced enforced;
            work = std::make_unique<TPackageWork>(dir.path(QStringLiteral("plan.lst")));
        }
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        ShowMessage({early, QStringLiteral("Ошибка"), MsgIcon::Error, MsgButtons::Ok});
        work->Start();
        QStringList expected{early};
        if (folderKeepsIt)
            expected.prepend(QStringLiteral("Не могу удалить файл ") + BatchLogPath());
        EXPECT_EQ(LogTexts().mid(0, expected.size()), expected);
        EXPECT_FALSE(LogTexts().contains(QStringLiteral("Закрытие программы.")));
        work.reset();
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
    }
}

// A log line that does not fit (a full disk) is not left as a piece: the controlling program would read the
// piece as a line, and the next line glued to it. It goes to the debug file, and the next line that fits
// follows the earlier ones.
TEST_F(PackageWorkTest, ALogLineThatDoesNotFitLeavesNoPieceOfItself) {
    ASSERT_TRUE(AppendBatchLog(1, QStringLiteral("Получена команда START_R9")));
    const QByteArray before = dir.read(QStringLiteral("R9_307.msg"));
    const QString lost = QStringLiteral("Не могу открыть файл ") + QString(200, u'x');
    bool written = true;
    {
        // Room for the line in the debug file, not after the log's first line.
        const FileSizeLimit limit(rlim_t(before.size() + 210));
        written = AppendBatchLog(0, lost);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.read(QStringLiteral("R9_307.msg")), before);
    EXPECT_TRUE(FromCp1251(dir.read(QStringLiteral("debug.txt"))).contains(lost));
    ASSERT_TRUE(AppendBatchLog(1, QStringLiteral("Закрытие программы.")));
    EXPECT_EQ(LogTexts(), (QStringList{"Получена команда START_R9", "Закрытие программы."}));
}

TEST_F(PackageWorkTest, AnUnfinishedLineIsTakenOnceItStaysTheSame) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    Mail("STO");
    work->PollCommandFile();
    Mail("STOP_R9");
    work->PollCommandFile();
    EXPECT_TRUE(actions.filter(QStringLiteral("stop")).isEmpty()) << "still being written";
    work->PollCommandFile();
    EXPECT_EQ(actions.filter(QStringLiteral("stop")).size(), 1);
    EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), QByteArray("NONE\r\n\0", 7));
}

TEST_F(PackageWorkTest, NothingIsReadAfterClose) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    Mail("CLOSE\r\n");
    work->PollCommandFile();
    EXPECT_EQ(work->ResultCode, -5);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(polling, 0);
    work->ResumePolling();
    EXPECT_EQ(polling, 0) << "a Stop during the close does not wake the mailbox";
    Mail("START_R9\r\n");
    EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), QByteArray("START_R9\r\n"));
    work.reset();
    EXPECT_EQ(LogTexts(), (QStringList{"Загружена конфигурация " + dir.path(QStringLiteral("b.cfg")),
                                       "Получена команда CLOSE", "Закрытие программы."}));
}

// A command that ends the run (STOP_R9 that ends a scenario's series, under CLOSE_PROGRAM) goes on
// processing events after it: the close is asked of the main window only once the command has returned,
// so that the close cannot delete the controller beneath it.
TEST_F(PackageWorkTest, TheCloseThatACommandAsksForComesOnceItHasReturned) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg")), "TIME_PERIOD_MS=100"});
    work->Start();
    int requestedDuring = -1;
    BatchControlTargets().StopMeasurement = [&] {
        work->Finish(-5);
        requestedDuring = closeRequests;
    };
    Mail("STOP_R9\r\n");
    work->PollCommandFile();
    EXPECT_EQ(requestedDuring, 0);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(work->ResultCode, -5);
    EXPECT_EQ(polling, 0) << "nothing more is read";
    work->Finish(-5);
    EXPECT_EQ(closeRequests, 1) << "asked for once";
}

TEST_F(PackageWorkTest, PollingResumesAfterAStopOfTheProgramsOwnAccord) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg")), "TIME_PERIOD_MS=250"});
    work->Start();
    polling = 0; // the Stop turned the timer off
    work->ResumePolling();
    EXPECT_EQ(polling, 250);
    work->Finish(-5);
    polling = 0;
    work->ResumePolling();
    EXPECT_EQ(polling, 0) << "never after a posted close";
}

TEST_F(PackageWorkTest, ScenarioCommandsNeedTheScenarioWindow) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    Mail("START_SCN\r\n");
    work->PollCommandFile();
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Получена команда START_SCN")) << "no window: nothing more";

    bool running = false;
    BatchControlTargets().StartScenario = [&running] { running = true; };
    BatchControlTargets().ScenarioRunning = [&running] { return running; };
    BatchControlTargets().PauseScenario = [&running] { return std::exchange(running, false); };
    work->ScenarioName = QStringLiteral("a.scn");
    Mail("START_SCN\r\n");
    work->PollCommandFile();
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Исполнение сценария a.scn"));
    Mail("BREAK_SCN\r\n");
    work->PollCommandFile();
    EXPECT_FALSE(running);
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Прерван пользователем."));
    // A Pause that does nothing is not said to have paused anything.
    Mail("BREAK_SCN\r\n");
    work->PollCommandFile();
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Получена команда BREAK_SCN"));
    work->CloseAtEnd = true;
    work->ScenarioInterrupted();
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Сценарий a.scn прерван остановкой измерения"));
    EXPECT_EQ(work->ResultCode, -5);
    // The close's own stop is no interruption to tell: the end line tells how the run ended.
    work->ScenarioInterrupted();
    work->ScenarioFinished();
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Завершен сценарий a.scn"));
    EXPECT_EQ(LogTexts().count(QStringLiteral("Сценарий a.scn прерван остановкой измерения")), 1);
}

TEST_F(PackageWorkTest, AHugeMailboxLineIsReadOnlyAsFarAsALineGoes) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    actions.clear();
    Mail("SAVE_PRT=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\n");
    work->PollCommandFile();
    EXPECT_EQ(actions.value(0), QStringLiteral("save:") + QString(290, u'x'))
        << "the comment is what the first 299 characters hold, not " << actions.value(0).size() << " characters";
}

// The controlling program may name a file or give a comment holding any character, in UTF-8 or in windows-1251:
// each command gets what it was given, and each log line that answers it reads back as given, the characters
// windows-1251 lacks written as their codes.
TEST_F(PackageWorkTest, NamesAndCommentsOfAnyCharacterAreTakenAndAnsweredAsGiven) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg"))});
    work->Start();
    bool running = false;
    BatchTargets &targets = BatchControlTargets();
    targets.OpenScenarioFile = [this](const QString &name) { actions << QStringLiteral("open:") + name; };
    targets.StartScenario = [&running] { running = true; };
    targets.ScenarioRunning = [&running] { return running; };
    targets.ScenarioRunInProgress = [&running] { return running; };
    // The log's last line as its reader takes it: windows-1251 with the codes of the characters it lacks.
    const auto lastLine = [this](const QString &expected) {
        QList<QByteArray> lines = dir.read(QStringLiteral("R9_307.msg")).split('\n');
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        const QByteArray line = lines.value(lines.size() - 1);
        const QByteArray text = line.mid(line.indexOf(' ', line.indexOf(' ', 12) + 1) + 1).chopped(2);
        // A text of windows-1251 characters is written as it is.
        const bool plain = std::all_of(expected.begin(), expected.end(), EncodableInCp1251) &&
                           !expected.contains(QStringLiteral("<U+"));
        return UnescapedCp1251(text) == expected &&
               (!plain || text == QByteArray(QStringEncoder("windows-1251").encode(expected)));
    };
    // Blanks before an argument are no part of it; a backslash is a separator of the controlling program's paths.
    ForEachGeneratedText(307, 12, 10, QStringLiteral(" /\\"), [&](TextClass c, const QString &text) {
        const QByteArray encoded =
            c == TextClass::Cp1251 ? QByteArray(QStringEncoder("windows-1251").encode(text)) : text.toUtf8();
        const auto poll = [&](const QByteArray &line) {
            actions.clear();
            Mail(line + "\r\n");
            work->PollCommandFile();
        };
        poll("SAVE_PRT=" + encoded);
        if (actions != QStringList{"save:" + text})
            return false;
        // The protocol's comment fields hold 59 characters of the page's text, where a character windows-1251
        // lacks takes its reference ("&#252;"): what they keep of a longer comment is told.
        const auto room = [](const QString &comment) { return HtmlEscaped(comment).size() <= 59; };
        if (room(text) ? !lastLine("Получена команда SAVE_PRT") : !std::invoke([&] {
                const QString told = QStringLiteral("Комментарий команды SAVE_PRT не помещается в протокол целиком, "
                                                    "записано: ");
                QString kept = text;
                while (!room(kept))
                    kept.chop(kept.back().isLowSurrogate() ? 2 : 1);
                return lastLine(told + kept);
            }))
            return false;
        const QString missing = dir.path(text + QStringLiteral(".none"));
        poll("NEW_CFG=" + ToCp1251(dir.path(QString())) + encoded + ".none");
        if (!lastLine("Конфигурация " + missing + " не найдена"))
            return false;
        poll("NEW_SCN=" + ToCp1251(dir.path(QString())) + encoded + ".none");
        if (!lastLine("Cценарий " + missing + " не найден"))
            return false;
        const QString config = dir.path(text + QStringLiteral(".cfg"));
        dir.write(text + QStringLiteral(".cfg"), "[Общие R9]\r\n");
        poll("NEW_CFG=" + ToCp1251(dir.path(QString())) + encoded + ".cfg");
        if (actions != QStringList{"config:" + config} || !lastLine("Загружена конфигурация " + config))
            return false;
        const QString scenario = dir.path(text + QStringLiteral(".scn"));
        dir.write(text + QStringLiteral(".scn"), "[Сценарий]\r\n");
        poll("NEW_SCN=" + ToCp1251(dir.path(QString())) + encoded + ".scn");
        if (actions != QStringList{"open:" + scenario} || !lastLine("Загружен сценарий " + scenario))
            return false;
        poll("START_SCN");
        if (!lastLine("Исполнение сценария " + scenario))
            return false;
        poll("NEW_CFG=" + ToCp1251(config));
        if (!lastLine("Команда NEW_CFG не выполнена: исполняется сценарий " + scenario))
            return false;
        running = false;
        work->CloseAtEnd = false;
        work->ScenarioFinished();
        return lastLine("Завершен сценарий " + scenario);
    });
    EXPECT_EQ(work->ResultCode, 0);

    // The schedule's names likewise.
    ForEachGeneratedText(308, 6, 10, QStringLiteral(" /\\"), [&](TextClass c, const QString &text) {
        const QByteArray encoded =
            c == TextClass::Cp1251 ? QByteArray(QStringEncoder("windows-1251").encode(text)) : text.toUtf8();
        dir.write(QStringLiteral("plan.lst"), "RESULT_PATH=" + encoded + "\r\nSCENARIO_NAME=" + encoded + ".none\r\n");
        TPackageWork scheduled(dir.path(QStringLiteral("plan.lst")));
        scheduled.Start();
        if (scheduled.ResultPath != dir.path(text) + u'/' || scheduled.ResultCode != BatchCloseCode)
            return false;
        return lastLine("Сценарий " + text + ".none не найден");
    });
}

TEST_F(PackageWorkTest, NewScenarioWaitsForTheRunToEnd) {
    auto work = Controller({"SCENARIO_NAME=" + dir.path(QStringLiteral("a.scn")), "TIME_PERIOD_MS=100"});
    QStringList opened;
    bool running = true;
    BatchControlTargets().OpenScenarioFile = [&opened](const QString &name) { opened << name; };
    BatchControlTargets().ScenarioRunning = [&running] { return running; };
    work->Start();
    opened.clear();
    dir.write(QStringLiteral("c.scn"), "[Сценарий]\r\n");
    const QByteArray command = "NEW_SCN=" + ToCp1251(dir.path(QStringLiteral("c.scn"))) + "\r\n";
    Mail(command);
    work->PollCommandFile();
    EXPECT_TRUE(opened.isEmpty()) << "nothing is loaded into a running scenario";
    EXPECT_EQ(work->ScenarioName, dir.path(QStringLiteral("a.scn")));
    EXPECT_EQ(LogTexts().mid(1), (QStringList{"Получена команда NEW_SCN", "Команда NEW_SCN не выполнена: исполняется "
                                                                          "сценарий " +
                                                                              dir.path(QStringLiteral("a.scn"))}));
    EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), MailboxAcknowledgement()) << "refused, but taken";
    EXPECT_EQ(polling, 100);

    running = false;
    Mail(command);
    work->PollCommandFile();
    EXPECT_EQ(opened, QStringList{dir.path(QStringLiteral("c.scn"))});
    EXPECT_EQ(LogTexts().last(), "Загружен сценарий " + dir.path(QStringLiteral("c.scn")));
}

// The schedule and the mailbox name files as the controlling program wrote them: a relative path (either
// separator, a name beginning with ':' too) lies in the program folder, as the schedule and the mailbox do,
// wherever the program was started from. Files of the same names in the working folder are never taken, and a
// work folder named relative is one of the program folder's.
TEST_F(PackageWorkTest, RelativePathsLieInTheProgramFolderWhereverTheProgramStarted) {
    QTemporaryDir elsewhere;
    const QString there = elsewhere.path() + u'/';
    for (const char *name : {"a.scn", "b.cfg", "c.scn", "d.cfg", "sub/e.cfg", ":x.cfg", ":y.scn", "sub/:z.cfg",
                             "only-there.cfg", "only-there.scn"}) {
        QDir().mkpath(QFileInfo(there + QString::fromUtf8(name)).path());
        QFile decoy(there + QString::fromUtf8(name));
        ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(there + QStringLiteral("Report/Temp1")));
    QDir().mkpath(dir.path(QStringLiteral("sub")));
    for (const char *name : {"c.scn", ":y.scn"})
        dir.write(QString::fromUtf8(name), "[Сценарий]\r\n");
    for (const char *name : {"d.cfg", "sub/e.cfg", ":x.cfg", "sub/:z.cfg"})
        dir.write(QString::fromUtf8(name), "[Общие R9]\r\n");
    const WorkingFolder working(elsewhere.path());
    const QString program = dir.path();
    struct Case {
        const char *what;
        QStringList schedule;
        QByteArray mail;  // a command after the start; none when empty
        QStringList done; // what the main window was asked, the program folder written as "<p>"
        int code;
        QString resultPath;
        QString lastLog;
    };
    const Case cases[] = {
        {"a scenario", {"SCENARIO_NAME=a.scn"}, {}, {"scenario:<p>a.scn"}, 0, {}, "Загружен сценарий a.scn"},
        {"a configuration", {"CONFIG_NAME=b.cfg"}, {}, {"config:<p>b.cfg"}, 0, {}, "Загружена конфигурация b.cfg"},
        {"a configuration in a sub-folder, '\\' separated",
         {"CONFIG_NAME=sub\\e.cfg"},
         {},
         {"config:<p>sub/e.cfg"},
         0,
         {},
         "Загружена конфигурация sub\\e.cfg"},
        {"a configuration whose name begins with ':'",
         {"CONFIG_NAME=:x.cfg"},
         {},
         {"config:<p>:x.cfg"},
         0,
         {},
         "Загружена конфигурация :x.cfg"},
        {"a scenario whose name begins with ':'",
         {"SCENARIO_NAME=:y.scn"},
         {},
         {"scenario:<p>:y.scn"},
         0,
         {},
         "Загружен сценарий :y.scn"},
        {"a configuration only in the working folder",
         {"CONFIG_NAME=only-there.cfg"},
         {},
         {},
         -5,
         {},
         "Конфигурация  only-there.cfg не найдена"},
        {"a scenario only in the working folder",
         {"SCENARIO_NAME=only-there.scn"},
         {},
         {},
         -5,
         {},
         "Сценарий only-there.scn не найден"},
        {"a result folder",
         {"SCENARIO_NAME=a.scn", "RESULT_PATH=out"},
         {},
         {"scenario:<p>a.scn"},
         0,
         "<p>out/",
         "Загружен сценарий a.scn"},
        {"a result folder beginning with ':', '\\' separated",
         {"SCENARIO_NAME=a.scn", "RESULT_PATH=:out\\in"},
         {},
         {"scenario:<p>a.scn"},
         0,
         "<p>:out/in/",
         "Загружен сценарий a.scn"},
        {"a work folder named relative",
         {"SCENARIO_NAME=a.scn", "RESULT_PATH=Report/Temp1"},
         {},
         {},
         -5,
         {},
         "Каталог результатов Report/Temp1 в строке RESULT_PATH файла-расписания служит для построения протоколов и "
         "очищается при каждом пуске измерения"},
        {"NEW_CFG",
         {"CONFIG_NAME=b.cfg"},
         "NEW_CFG=d.cfg\r\n",
         {"config:<p>b.cfg", "config:<p>d.cfg"},
         0,
         {},
         "Загружена конфигурация d.cfg"},
        {"NEW_CFG in a sub-folder, its name beginning with ':'",
         {"CONFIG_NAME=b.cfg"},
         "NEW_CFG=sub\\:z.cfg\r\n",
         {"config:<p>b.cfg", "config:<p>sub/:z.cfg"},
         0,
         {},
         "Загружена конфигурация sub\\:z.cfg"},
        {"NEW_CFG only in the working folder",
         {"CONFIG_NAME=b.cfg"},
         "NEW_CFG=only-there.cfg\r\n",
         {"config:<p>b.cfg"},
         0,
         {},
         "Конфигурация only-there.cfg не найдена"},
        {"NEW_SCN",
         {"SCENARIO_NAME=a.scn"},
         "NEW_SCN=c.scn\r\n",
         {"scenario:<p>a.scn", "scenario:<p>c.scn"},
         0,
         {},
         "Загружен сценарий c.scn"},
        {"NEW_SCN whose name begins with ':'",
         {"SCENARIO_NAME=a.scn"},
         "NEW_SCN=:y.scn\r\n",
         {"scenario:<p>a.scn", "scenario:<p>:y.scn"},
         0,
         {},
         "Загружен сценарий :y.scn"},
        {"NEW_SCN only in the working folder",
         {"SCENARIO_NAME=a.scn"},
         "NEW_SCN=only-there.scn\r\n",
         {"scenario:<p>a.scn"},
         0,
         {},
         "Cценарий only-there.scn не найден"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
        QFile::remove(dir.path(QStringLiteral("R9_307.mng")));
        actions.clear();
        BatchControlTargets().OpenScenarioFile = [this](const QString &name) { actions << "scenario:" + name; };
        auto work = Controller(c.schedule);
        work->Start();
        if (!c.mail.isEmpty()) {
            Mail(c.mail);
            work->PollCommandFile();
        }
        QStringList done = c.done;
        for (QString &action : done)
            action.replace(QStringLiteral("<p>"), program);
        EXPECT_EQ(actions, done);
        EXPECT_EQ(work->ResultCode, c.code);
        EXPECT_EQ(work->ResultPath, QString(c.resultPath).replace(QStringLiteral("<p>"), program));
        EXPECT_EQ(LogTexts().value(LogTexts().size() - 1), c.lastLog);
    }
    EXPECT_EQ(QDir(there + QStringLiteral("Report/Temp1")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// Every Start empties the work folders Report/Temp<n>: a schedule that names one as its result folder, in
// whatever spelling, cannot be used. A folder beside them, inside one or of the same name elsewhere can.
TEST_F(PackageWorkTest, AResultFolderThatIsAWorkFolderEndsTheRun) {
    const QString scenario = dir.path(QStringLiteral("a.scn"));
    const auto check = [&](const QString &path, bool refused) {
        SCOPED_TRACE(path.toStdString());
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
        closeRequests = 0;
        auto work = Controller({"SCENARIO_NAME=" + scenario, "RESULT_PATH = " + path});
        work->Start();
        if (refused) {
            EXPECT_EQ(work->ResultCode, -5);
            EXPECT_EQ(closeRequests, 1);
            EXPECT_EQ(work->ResultPath, QString()) << "nothing is filed there";
            EXPECT_EQ(LogTexts(), QStringList{"Каталог результатов " + path +
                                              " в строке RESULT_PATH файла-расписания служит для построения "
                                              "протоколов и очищается при каждом пуске измерения"});
        } else {
            EXPECT_EQ(work->ResultCode, 0);
            EXPECT_EQ(LogTexts(), QStringList{"Загружен сценарий " + scenario});
        }
    };
    // Before the program made its report folder, also through a link that leads to nothing yet.
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("Report/Temp9")), dir.path(QStringLiteral("future"))));
    for (const char *path : {"Report/Temp1", "Report/x/../Temp2///", "Report\\Temp1\\", "future/"})
        check(dir.path(QString::fromLatin1(path)), true);
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Report/Temp1"))));
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("Report")), dir.path(QStringLiteral("reports"))));
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("Report/Temp1")), dir.path(QStringLiteral("t1"))));
    // A link whose name begins with ':' is one of the folder's like any other, not a path of Qt's resources.
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("Report/Temp1")), dir.path(QStringLiteral(":t1"))));
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("Report")), dir.path(QStringLiteral(":reports"))));
    for (const char *path :
         {"Report/Temp1/", "Report/./Temp1//", "Report/Temp1/../Temp7", "reports/Temp1", "reports/Temp3/", "t1", "t1/",
          "t1/../Temp5", ":t1", ":t1/", ":t1/../Temp5", ":reports/Temp1", ":reports/./Temp2/"})
        check(dir.path(QString::fromLatin1(path)), true);
    for (const char *path : {"Report/Temp1/out", "Report/Temps", "Report/Temp1x", "out/Temp1", "t1/../../Temp1",
                             "reports/Temp1/..", ":t1/out", ":reports/Temp1/.."})
        check(dir.path(QString::fromLatin1(path)), false);
    // A work folder that is itself a link to the result folder empties it as well.
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("results/inner"))));
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("results")), dir.path(QStringLiteral("Report/Temp4"))));
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("results")), dir.path(QStringLiteral("to-results"))));
    for (const char *path : {"results", "results/", "results/inner/..", "to-results/"})
        check(dir.path(QString::fromLatin1(path)), true);
    check(dir.path(QStringLiteral("results/inner")), false);
}

// A result folder that cannot be told from a work folder (Report, which holds them, cannot be listed) is refused
// as one: the run ends, the failed listing told with its cause.
TEST_F(PackageWorkTest, AResultFolderThatCannotBeToldFromAWorkFolderEndsTheRun) {
    const QString results = dir.path(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(results));
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Report/Temp1"))));
    const QString report = QFileInfo(dir.path(QStringLiteral("Report"))).canonicalFilePath();
    ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0311), 0);
    std::unique_ptr<TPackageWork> work;
    {
        const PermissionsEnforced enforced;
        work = Controller({"SCENARIO_NAME=" + dir.path(QStringLiteral("a.scn")), "RESULT_PATH = " + results});
        work->Start();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0755), 0);
    EXPECT_EQ(work->ResultCode, -5);
    EXPECT_EQ(work->ResultPath, QString()) << "nothing is filed there";
    EXPECT_EQ(LogTexts(), (QStringList{"Не могу открыть файл " + report, QStringLiteral("Нет прав на запись"),
                                       "Не могу проверить каталог результатов " + results +
                                           " в строке RESULT_PATH файла-расписания: он может служить для построения "
                                           "протоколов и очищаться при каждом пуске измерения"}));
}

// Each command is refused while the control it stands for is locked: START_SCN and NEW_SCN while a run is
// under way (the scenario window's Start, Open and New), NEW_CFG and SAVE_PRT also while a series waits
// for its next run (the main window's configuration load and Protocol), START_R9 while a run or series is
// held at all, paused too (its measurement runs: the main window's Start). STOP_R9, the main window's
// Stop, is never refused: it ends the run. A refused command is logged, and taken all the same.
TEST_F(PackageWorkTest, CommandsTheScenarioRunLocksAreRefusedWhileItIsInProgress) {
    const QString scenario = dir.path(QStringLiteral("a.scn"));
    auto work = Controller({"SCENARIO_NAME=" + scenario, "TIME_PERIOD_MS=100"});
    enum State { Idle, Running, SeriesWaits, Paused };
    State state = Idle;
    BatchTargets &targets = BatchControlTargets();
    targets.OpenScenarioFile = [this](const QString &name) { actions << QStringLiteral("open:") + name; };
    targets.StartScenario = [this] { actions << QStringLiteral("run"); };
    targets.PauseScenario = [this] {
        actions << QStringLiteral("pause");
        return true;
    };
    targets.ScenarioRunning = [&state] { return state == Running; };
    targets.ScenarioRunInProgress = [&state] { return state == Running || state == SeriesWaits; };
    targets.ScenarioRunHeld = [&state] { return state != Idle; };
    work->Start();
    const QString config = dir.path(QStringLiteral("b.cfg"));
    struct Command {
        QString line;
        QString action;
        std::set<State> lockedIn;
    };
    const Command commands[] = {
        {"NEW_SCN=" + scenario, "open:" + scenario, {Running}},
        {"NEW_CFG=" + config, "config:" + config, {Running, SeriesWaits}},
        {"SAVE_PRT=x", "save:x", {Running, SeriesWaits}},
        {"START_R9", "start", {Running, SeriesWaits, Paused}},
        {"STOP_R9", "stop", {}},
        {"START_SCN", "run", {Running}},
    };
    for (const State each : {Idle, Running, SeriesWaits, Paused}) {
        state = each;
        for (const Command &command : commands) {
            SCOPED_TRACE(command.line.toStdString() + " in state " + std::to_string(int(state)));
            const bool refused = command.lockedIn.count(state) != 0;
            const QString name = command.line.section(u'=', 0, 0);
            actions.clear();
            QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
            Mail(ToCp1251(command.line) + "\r\n");
            work->PollCommandFile();
            EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), MailboxAcknowledgement());
            EXPECT_EQ(actions, refused ? QStringList() : QStringList{command.action});
            const QStringList log = LogTexts();
            ASSERT_FALSE(log.isEmpty());
            EXPECT_EQ(log[0], "Получена команда " + name);
            if (refused) {
                EXPECT_EQ(log.mid(1), QStringList{"Команда " + name + " не выполнена: исполняется сценарий " + scenario});
            }
        }
    }
    // BREAK_SCN and CLOSE are never refused.
    state = Running;
    actions.clear();
    Mail("BREAK_SCN\r\n");
    work->PollCommandFile();
    EXPECT_EQ(actions, QStringList{"pause"});
    Mail("CLOSE\r\n");
    work->PollCommandFile();
    EXPECT_EQ(work->ResultCode, -5);
}

TEST_F(PackageWorkTest, CommandsNeverOverlap) {
    auto work = Controller({"CONFIG_NAME=" + dir.path(QStringLiteral("b.cfg")), "TIME_PERIOD_MS=100"});
    work->Start();
    actions.clear();

    // A scenario step that processes events while it waits: the poll is put off to the next period.
    bool stepUnderWay = true;
    BatchControlTargets().ScenarioStepUnderWay = [&stepUnderWay] { return stepUnderWay; };
    Mail("START_R9\r\n");
    polling = 0;
    work->PollCommandFile();
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), QByteArray("START_R9\r\n")) << "not taken during a step";
    EXPECT_EQ(polling, 100) << "the mailbox is read again at the next period";
    stepUnderWay = false;
    work->PollCommandFile();
    EXPECT_EQ(actions, QStringList{"start"});

    // A command that processes events (a Stop gives the timer back): the timer stays off, and a poll that
    // comes meanwhile reads nothing, until the command is done.
    actions.clear();
    QStringList pollingDuringStop;
    BatchControlTargets().StopMeasurement = [&] {
        actions << QStringLiteral("stop");
        work->ResumePolling();
        pollingDuringStop << QString::number(polling);
        Mail("START_R9\r\n");
        work->PollCommandFile();
    };
    Mail("STOP_R9\r\n");
    work->PollCommandFile();
    EXPECT_EQ(actions, QStringList{"stop"});
    EXPECT_EQ(pollingDuringStop, QStringList{"0"});
    EXPECT_EQ(dir.read(QStringLiteral("R9_307.mng")), QByteArray("START_R9\r\n"));
    EXPECT_EQ(polling, 100);
    work->PollCommandFile();
    EXPECT_EQ(actions, (QStringList{"stop", "start"}));
}

} // namespace

// A batch run of the main window in demonstration mode, driven through the command mailbox as a controlling
// program drives it: the configuration of the schedule is loaded, Start and Stop come from the mailbox,
// and CLOSE closes the program with its end line in the log.
#include "DemoFixture.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/ModalQuestion.h"
#include "platform/RunTimer.h"
#include "protocols/PackageWork.h"
#include "shell/Aboutunit.h"
#include "shell/FileChoice.h"
#include "storage/Configuration.h"
#include "support/ModalUser.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace {

class BatchDemoTest : public DemoWindowTest {
protected:
    // Pumps until the condition holds or a generous minute passed.
    bool PumpUntil(const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            PumpMessages();
        return done();
    }

    QStringList LogTexts() const {
        QStringList texts;
        static const QRegularExpression stamp(QStringLiteral("^R9_307\\.(mng|exe): [0-9.]+( [0-9:]+)? "));
        for (QString line : FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).split(QStringLiteral("\r\n")))
            if (!line.isEmpty())
                texts << line.remove(stamp).trimmed();
        return texts;
    }

    void Mail(const QByteArray &command) const {
        ASSERT_TRUE(WriteFileAtomically(dir.path(QStringLiteral("R9_307.mng")), command));
    }
    bool Acknowledged() const { return dir.read(QStringLiteral("R9_307.mng")) == MailboxAcknowledgement(); }

    // A batch run in demonstration mode whose schedule names a configuration the demonstration saved, its mailbox
    // read every 20 ms; null where it did not start.
    TMainForm *StartBatch() {
        StartSinDemo();
        config = dir.path(QStringLiteral("Config/sin.cfg"));
        EXPECT_TRUE(SaveConfiguration(config, false));
        TearDown();
        SetUp();
        dir.write(QStringLiteral("plan.lst"),
                  ToCp1251(QStringLiteral("CONFIG_NAME = ") + config + QStringLiteral("\r\nTIME_PERIOD_MS=20\r\n")));
        dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
        TMainForm &form = Start({QStringLiteral("/demo"), QStringLiteral("plan.lst")});
        form.resize(1200, 800);
        form.show();
        EXPECT_NE(PackageWork, nullptr);
        if (!PackageWork || PackageWork->ResultCode != 0)
            return nullptr;
        return &form;
    }

    QString config;
};

TEST_F(BatchDemoTest, TheMailboxStartsStopsAndClosesTheProgram) {
    TMainForm *started = StartBatch();
    ASSERT_NE(started, nullptr);
    TMainForm &form = *started;

    Mail("START_R9\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !form.Button_Start->isEnabled(); })) << "the measurement started";
    EXPECT_TRUE(Acknowledged());
    // As the disabled button: a second Start leaves the running measurement and its instrument alone.
    const QPointer<TEmulator> instrument = Emulator;
    ASSERT_FALSE(instrument.isNull());
    Mail("START_R9\r\n");
    ASSERT_TRUE(PumpUntil([&] { return Acknowledged(); }));
    PumpMessages();
    EXPECT_EQ(instrument.data(), Emulator) << "the instrument was opened again under the measurement";
    Mail("STOP_R9\r\n");
    ASSERT_TRUE(PumpUntil([&] { return form.Button_Start->isEnabled() && Acknowledged(); })) << "it stopped";
    // A Stop of the program's own accord turns the mailbox timer off; the run still hears the next command.
    Mail("START_R9\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !form.Button_Start->isEnabled(); }));
    form.Button_BreakClick(nullptr);
    ASSERT_TRUE(form.Button_Start->isEnabled());
    Mail("CLOSE\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); })) << "the program closed itself";
    EXPECT_EQ(PackageWork, nullptr);
    EXPECT_TRUE(Acknowledged());
    // What the child windows may still say while they close goes to the log too.
    ShowMessage({QStringLiteral("Сохранить изменения?"), QString(), MsgIcon::Question, MsgButtons::YesNo});
    EXPECT_TRUE(messages.empty()) << "no box opens in a batch run, nor at its end";
    EXPECT_EQ(LogTexts(),
              (QStringList{"Загружена конфигурация " + config, "Получена команда START_R9", "Получена команда START_R9",
                           "Получена команда STOP_R9", "Получена команда START_R9", "Получена команда CLOSE",
                           "Закрытие программы.", "Сохранить изменения?"}));
}

// No box opens in a batch run, but the user at the screen may still open a modal window of the program: a command
// the controlling program writes into the mailbox meanwhile is not taken while it is open, however often the mailbox
// is due; it is taken and carried out once the window is closed, and the next command after it. The about box, and
// the configuration load's file dialog (answered in its place).
TEST_F(BatchDemoTest, ACommandWaitsWhileTheUserHasAWindowOpen) {
    TMainForm *started = StartBatch();
    ASSERT_NE(started, nullptr);
    TMainForm &form = *started;
    int polls = 0;
    // The poll's timer looks while the window is open: the mailbox falls due, and waits.
    QObject::connect(form.PackWork_Timer->findChild<QTimer *>(), &QTimer::timeout, &form, [&polls] { ++polls; });
    // While the window is open: START_R9 written, the mailbox due several times, nothing taken.
    const auto whileOpen = [&] {
        EXPECT_TRUE(ModalQuestionOpen());
        Mail("START_R9\r\n");
        const int until = polls + 5;
        EXPECT_TRUE(WaitUntil([&] { return polls >= until; })) << "the mailbox was not due";
        EXPECT_FALSE(Acknowledged()) << "taken under the window";
        EXPECT_TRUE(form.Button_Start->isEnabled()) << "carried out under the window";
    };
    const struct {
        const char *name;
        std::function<void()> open;
    } windows[] = {
        {"the about box",
         [&] {
             ModalUser<TAboutForm> user([&](TAboutForm &about) {
                 whileOpen();
                 about.close();
             });
             form.findChild<QAction *>(QStringLiteral("N_About"))->trigger();
             EXPECT_EQ(user.seen, 1);
         }},
        {"the configuration load's file dialog",
         [&] {
             SetFileChoiceHandler([&](const TFileChoice &) {
                 whileOpen();
                 return QString();
             });
             form.findChild<QAction *>(QStringLiteral("N_LoadConfig"))->trigger();
             SetFileChoiceHandler({});
         }},
    };
    QStringList expected{"Загружена конфигурация " + config};
    for (const auto &window : windows) {
        SCOPED_TRACE(window.name);
        window.open();
        EXPECT_FALSE(ModalQuestionOpen());
        ASSERT_TRUE(PumpUntil([&] { return Acknowledged() && !form.Button_Start->isEnabled(); }))
            << "taken after the window closed";
        Mail("STOP_R9\r\n");
        ASSERT_TRUE(PumpUntil([&] { return Acknowledged() && form.Button_Start->isEnabled(); }))
            << "the next command after it";
        expected << "Получена команда START_R9"
                 << "Получена команда STOP_R9";
    }
    EXPECT_EQ(LogTexts(), expected);
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
}

} // namespace

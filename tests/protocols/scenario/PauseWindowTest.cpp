#include "protocols/Form_scncontinue.h"
#include "protocols/Form_scnmessage.h"

#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/SerialPort.h"
#include "protocols/PauseMessage.h"
#include "protocols/ScenarClass.h"
#include "state/MainGlobals.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int TechPort = 5;

// The device on the technological port: the other end of a pseudo-terminal, which has no modem lines
// (so CTS reads as on). It collects what the program sends and answers with the bytes it is given.
class PauseDevice {
public:
    PauseDevice() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            SetComPortDevice(TechPort, QString::fromLocal8Bit(::ptsname(master_)));
            // Opened before the program opens its end, so that no exclusive mode of its keeps this one out.
            watch_ = ::open(::ptsname(master_), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        }
    }
    ~PauseDevice() {
        SetComPortDevice(TechPort, QString());
        for (int fd : {watch_, master_})
            if (fd >= 0)
                ::close(fd);
    }
    bool Ready() const { return master_ >= 0; }

    // What has arrived so far, waiting for at least `size` bytes.
    QByteArray Received(qsizetype size) {
        WaitUntil([&] {
            char buffer[64];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got > 0)
                received_.append(buffer, got);
            return received_.size() >= size;
        });
        return received_;
    }

    void Answer(const QByteArray &bytes) { ASSERT_EQ(::write(master_, bytes.constData(), bytes.size()), bytes.size()); }

    // Whether at least `size` bytes wait to be read at the program's end; the terminal hands the bytes
    // written here over a moment later, and later still on a busy machine.
    bool Waiting(int size) const {
        int count = 0;
        return watch_ >= 0 && ::ioctl(watch_, FIONREAD, &count) == 0 && count >= size;
    }

private:
    int master_ = -1;
    int watch_ = -1;
    QByteArray received_;
};

// The conditions under which the pause talks to the port: an instrument on USB, the technology switch.
class PauseWindow : public ::testing::Test {
protected:
    void SetUp() override {
        savedKind_ = ConnectionKind;
        savedTechnology_ = TechnologyMode;
        ConnectionKind = 1;
        TechnologyMode = true;
        SetMessageBoxHandler([this](const MessageRequest &request) {
            boxes << request.caption + u'|' + request.text;
            return int(IdOk);
        });
    }
    void TearDown() override {
        if (Form_ScnCont)
            delete Form_ScnCont.data();
        SetMessageBoxHandler({});
        ConnectionKind = savedKind_;
        TechnologyMode = savedTechnology_;
    }

    TForm_ScnCont *Pause(const QStringList &message, int port = TechPort) {
        return ShowScenarioPause(nullptr, QStringLiteral("/data/Config/линия 1.cfg"), message, port,
                                 [this] { ++continued; });
    }

    bool WaitForContinue() {
        return WaitUntil([this] { return continued > 0; });
    }

    QStringList boxes;
    int continued = 0;

private:
    int16_t savedKind_ = 0;
    bool savedTechnology_ = false;
};

TEST(PauseCommands, PiecesBetweenAtSignsBecomeCommands) {
    struct Case {
        QStringList Lines;
        QStringList Commands;
    };
    const Case cases[] = {
        {{QStringLiteral("Включите @k1 on@ и @k2@")}, {QStringLiteral("@K1 ON"), QStringLiteral("@K2")}},
        {{QStringLiteral("без команд")}, {}},
        {{QStringLiteral("@не закрыта")}, {}},
        {{QStringLiteral("@a@ @b")}, {QStringLiteral("@A")}},
        // The lines are joined without a separator: a piece may span them.
        {{QStringLiteral("@rel"), QStringLiteral("ay 3@")}, {QStringLiteral("@RELAY 3")}},
        {{QStringLiteral("@@"), QStringLiteral("x@y@")}, {QStringLiteral("@"), QStringLiteral("@Y")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractCommands(c.Lines), c.Commands) << c.Lines.join(u'|').toStdString();
}

// The frame is the command's bytes, then the XOR of all of them split into its high and its low nibble.
TEST(PauseCommands, CommandFramesCarryTheirCheckNibbles) {
    EXPECT_EQ(CommandFrame(QStringLiteral("@K1 ON")), QByteArray("@K1 ON\x10\x0B"));
    EXPECT_EQ(CommandFrame(QStringLiteral("@K2")), QByteArray("@K2\x30\x09"));
    EXPECT_EQ(CommandFrame(QStringLiteral("@")), QByteArray("@\x40\x00", 3));
}

TEST_F(PauseWindow, TheMessagesCommandsGoOutAndTheDevicesAtContinues) {
    PauseDevice device;
    ASSERT_TRUE(device.Ready());
    TForm_ScnCont *window = Pause({QStringLiteral("Подключите шлейф"), QStringLiteral("@k1 on@ @k2@")});
    ASSERT_EQ(window, Form_ScnCont.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Пауза в исполнении сценария"));
    EXPECT_EQ(window->Memo1->toPlainText(),
              QStringLiteral("Пауза перед линия 1.cfg\n\nПодключите шлейф\n@k1 on@ @k2@"));
    EXPECT_EQ(window->Memo1->textCursor().selectedText(), QStringLiteral("Пауза перед линия 1.cfg"));
    SaveScreenshot(*window, QStringLiteral("scenario_pause"));

    const QByteArray expected("@K1 ON\x10\x0B@K2\x30\x09");
    EXPECT_EQ(device.Received(expected.size()), expected);
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // Other bytes are ignored; the "@" behind them continues the run.
    device.Answer("x");
    for (int i = 0; i < 3; ++i)
        window->Timer1Timer();
    EXPECT_EQ(continued, 0);
    device.Answer("?@");
    EXPECT_TRUE(WaitForContinue());
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(window->Timer1->isActive());
}

// The answer and whatever came before it are all read at one tick.
TEST_F(PauseWindow, OneTickReadsEverythingThatWaits) {
    PauseDevice device;
    ASSERT_TRUE(device.Ready());
    TForm_ScnCont *window = Pause({QStringLiteral("@k2@")});
    EXPECT_EQ(device.Received(5), QByteArray("@K2\x30\x09"));
    window->Timer1->stop();
    device.Answer("abc@");
    ASSERT_TRUE(WaitUntil([&] { return device.Waiting(4); }));
    window->Timer1->start(); // stands for the tick's timer being on, without letting it fire
    window->Timer1Timer();
    EXPECT_EQ(continued, 1);
}

// While the program asks the user anything, the device's "@" stays in the port, however often the pause's timer
// ticks: the run it continues would step on under the question. It continues at the first tick after the answer.
// A modal window of the program's, and a question a handler answers in place of its box.
TEST_F(PauseWindow, TheDevicesAtWaitsWhileTheUserIsAsked) {
    PauseDevice device;
    ASSERT_TRUE(device.Ready());
    const struct {
        const char *name;
        std::function<std::shared_ptr<void>()> ask; // the question, open while the answer is held
    } questions[] = {
        {"a modal window",
         [] {
             auto dialog = std::make_shared<QDialog>();
             dialog->setWindowModality(Qt::ApplicationModal);
             dialog->show();
             return std::shared_ptr<void>(dialog);
         }},
        {"a question answered in place of its box", [] { return std::make_shared<TModalQuestion>(); }},
    };
    QByteArray sent;
    for (const auto &question : questions) {
        SCOPED_TRACE(question.name);
        continued = 0;
        TForm_ScnCont *window = Pause({QStringLiteral("@k2@")});
        sent += "@K2\x30\x09";
        ASSERT_EQ(device.Received(sent.size()), sent);
        ASSERT_TRUE(window->Timer1->isActive());
        int ticks = 0;
        QObject::connect(window->Timer1, &QTimer::timeout, window, [&ticks] { ++ticks; });
        {
            const std::shared_ptr<void> asked = question.ask();
            ASSERT_TRUE(ModalQuestionOpen());
            device.Answer("@");
            ASSERT_TRUE(WaitUntil([&] { return device.Waiting(1) || continued > 0; }));
            const int until = ticks + 3;
            ASSERT_TRUE(WaitUntil([&] { return ticks >= until; })) << "the pause's timer ticks";
            EXPECT_EQ(continued, 0) << "the run continued under the question";
            EXPECT_TRUE(device.Waiting(1)) << "the answer was taken under the question";
        }
        EXPECT_TRUE(WaitForContinue()) << "after the answer";
        EXPECT_EQ(continued, 1);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PauseWindow, AMessageWithoutCommandsNeverOpensThePort) {
    SetComPortDevice(TechPort, QStringLiteral("/nonexistent/tty"));
    for (const QStringList &message :
         {QStringList{QStringLiteral("Просто пауза")}, QStringList{QStringLiteral("@не закрыта")}, QStringList{}}) {
        TForm_ScnCont *window = Pause(message);
        EXPECT_FALSE(window->Timer1->isActive());
    }
    // The same port with a command: the open fails and says so.
    Pause({QStringLiteral("@k2@")});
    SetComPortDevice(TechPort, QString());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Порт:5 Ошибка!|Нет доступа ! Порт занят!")});
    EXPECT_FALSE(Form_ScnCont->Timer1->isActive());
}

TEST_F(PauseWindow, WithoutTheConditionsNothingIsSent) {
    SetComPortDevice(TechPort, QStringLiteral("/nonexistent/tty"));
    struct Case {
        int16_t Kind;
        bool Technology;
        int Port;
    };
    for (const Case &c : {Case{0, true, TechPort}, Case{1, false, TechPort}, Case{1, true, 0}, Case{1, true, -1}}) {
        ConnectionKind = c.Kind;
        TechnologyMode = c.Technology;
        Pause({QStringLiteral("@k2@")}, c.Port);
    }
    SetComPortDevice(TechPort, QString());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(PauseWindow, TheButtonContinuesAndClosingFreesTheWindow) {
    TForm_ScnCont *window = Pause({QStringLiteral("Пауза")});
    window->BitBtn1->click();
    EXPECT_EQ(continued, 1);
    // One window at a time: a second pause refills it.
    EXPECT_EQ(Pause({QStringLiteral("ещё")}), window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_ScnCont.isNull());
}

TEST(PauseMessageEditor, OkTakesTheLinesAndCancelKeepsTheOldMessage) {
    ScenarioRow row;
    SetPauseMessage(row, {QStringLiteral("старое")});
    for (bool ok : {false, true}) {
        // Ends with this case: an editor that never came leaves no answer behind for a later one.
        QObject scope;
        QTimer::singleShot(0, &scope, [ok] {
            auto *editor = qobject_cast<TForm_ScnMsg *>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("Введите сообщение при паузе:"));
            EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral("старое")});
            editor->Memo1->setPlainText(QStringLiteral("A\n@k1 on@"));
            SaveScreenshot(*editor, QStringLiteral("scenario_pause_message"));
            (ok ? editor->BitBtn1 : editor->BitBtn2)->click();
        });
        EXPECT_EQ(EditPauseMessage(nullptr, row), ok);
        EXPECT_EQ(PauseMessageLines(row), ok ? (QStringList{QStringLiteral("A"), QStringLiteral("@k1 on@")})
                                             : QStringList{QStringLiteral("старое")});
    }
}

// Lines as the user types them into the editor: each line's keys, Enter between lines.
void TypeLines(QPlainTextEdit &memo, const QStringList &lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(&memo, Qt::Key_Return);
        for (const QChar c : lines[i])
            QTest::sendKeyEvent(QTest::Click, &memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A message the row's field cannot hold whole (its bytes with three more for every line's end, or a
// character the scenario's code page lacks): OK tells what does not fit in one box and the editor stays open
// with the text as typed; the row keeps its message until OK takes lines it holds whole.
TEST(PauseMessageEditor, AMessageTheRowCannotHoldWholeIsToldAndTheEditorKeepsIt) {
    QStringList ninetyEight(97, QStringLiteral("ab"));
    ninetyEight << QStringLiteral("@k@"); // 294 characters, 491 bytes in the row
    const struct {
        const char *name;
        QStringList lines;
        QStringList told; // what the box says, piece by piece; empty: OK takes the lines
    } cases[] = {
        {"98 short lines", ninetyEight, {QStringLiteral("занимает в сценарии 491 байт"),
                                         QStringLiteral("вмещает 450: сократите его на 41 байт")}},
        {"a character the code page lacks", {QStringLiteral("Уровень ≥ 5 дБ")}, {QStringLiteral("\"≥\"")}},
        {"both", ninetyEight.mid(0, 96) << QStringLiteral("≥≥ @k@"), {QStringLiteral("\"≥\""),
                                                                       QStringLiteral("сократите его на")}},
        {"a message that fits", {QStringLiteral("Подключите кабель"), QStringLiteral("@k1 on@")}, {}},
    };
    for (const auto &c : cases) {
        ScenarioRow row;
        SetPauseMessage(row, {QStringLiteral("старое")});
        QStringList boxes;
        SetMessageBoxHandler([&boxes](const MessageRequest &r) {
            boxes << r.text;
            return int(IdOk);
        });
        bool stayedOpen = false;
        QString shown;
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            auto *editor = qobject_cast<TForm_ScnMsg *>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->Memo1->clear();
            TypeLines(*editor->Memo1, c.lines);
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            stayedOpen = editor->isVisible();
            shown = editor->Memo1->toPlainText();
            if (stayedOpen) {
                SaveScreenshot(*editor, QStringLiteral("scenario_pause_message_unfit"));
                QTest::mouseClick(editor->BitBtn2, Qt::LeftButton);
            }
        });
        const bool ok = EditPauseMessage(nullptr, row);
        SetMessageBoxHandler({});
        EXPECT_EQ(shown, c.lines.join(u'\n')) << c.name;
        EXPECT_EQ(stayedOpen, !c.told.isEmpty()) << c.name;
        EXPECT_EQ(ok, c.told.isEmpty()) << c.name;
        if (c.told.isEmpty()) {
            EXPECT_EQ(boxes, QStringList()) << c.name;
            EXPECT_EQ(PauseMessageLines(row), c.lines) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1) << c.name;
        for (const QString &piece : c.told)
            EXPECT_TRUE(boxes[0].contains(piece)) << c.name << ": " << boxes[0].toStdString();
        EXPECT_EQ(PauseMessageLines(row), QStringList{QStringLiteral("старое")}) << c.name;
    }
}

// The editor takes 300 characters: a key beyond is refused wherever the caret stands, and what stood in the
// message stays whole; a paste beyond keeps what fits and says so in one box; a message read from a scenario
// that is longer shows and stays whole.
TEST(PauseMessageEditor, TheEditorKeepsWhatStoodAndTellsWhatAPasteLost) {
    QStringList boxes;
    SetMessageBoxHandler([&boxes](const MessageRequest &r) {
        boxes << r.text;
        return int(IdOk);
    });
    const QString full = QString(150, u'я') + QString(150, u'ю');
    {
        TForm_ScnMsg editor;
        TypeLines(*editor.Memo1, {full});
        ASSERT_EQ(editor.Memo1->toPlainText(), full);
        for (const QTextCursor::MoveOperation at : {QTextCursor::End, QTextCursor::Start}) {
            editor.Memo1->moveCursor(at);
            TypeLines(*editor.Memo1, {QStringLiteral("x")});
            QTest::keyClick(editor.Memo1, Qt::Key_Return);
            EXPECT_EQ(editor.Memo1->toPlainText(), full) << int(at);
        }
        EXPECT_EQ(boxes, QStringList());
    }
    {
        TForm_ScnMsg editor;
        TypeLines(*editor.Memo1, {QStringLiteral("ab")});
        editor.Memo1->moveCursor(QTextCursor::Start);
        editor.Memo1->moveCursor(QTextCursor::NextCharacter);
        QGuiApplication::clipboard()->setText(QString(350, u'ж'));
        QTest::keyClick(editor.Memo1, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor.Memo1->toPlainText(), u'a' + QString(298, u'ж') + u'b');
        EXPECT_EQ(editor.Memo1->textCursor().position(), 299);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Сообщение при паузе - не более 300 символов: из вставленных "
                                                    "350 принято 298.")});
    }
    boxes.clear();
    ScenarioRow row;
    const QStringList read{QString(440, u'щ')}; // 443 bytes: the row holds it, the editor's 300 do not
    ASSERT_TRUE(SetPauseMessage(row, read));
    QObject scope;
    QTimer::singleShot(0, &scope, [] {
        auto *editor = qobject_cast<TForm_ScnMsg *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Memo1->toPlainText().size(), 440);
        editor->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClick(editor->Memo1, Qt::Key_Backspace);
        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(EditPauseMessage(nullptr, row));
    EXPECT_EQ(PauseMessageLines(row), QStringList{QString(439, u'щ')});
    EXPECT_EQ(boxes, QStringList());
    SetMessageBoxHandler({});
}

} // namespace

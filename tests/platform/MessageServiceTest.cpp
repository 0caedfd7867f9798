#include "platform/MessageService.h"
#include "platform/Clock.h"
#include "support/ScreenOfSize.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

// These tests never show a real window. Choosing the offscreen platform before the application object
// exists also lets the test list be read where there is no display (ctest lists the tests without the
// environment it runs them with).
const bool offscreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// Leaves the service as the program starts it: no sink, no handler.
class MessageServiceTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetBatchMessageSink({});
        SetMessageBoxHandler({});
    }
};

MessageRequest Request(MsgIcon icon, MsgButtons buttons) {
    MessageRequest request;
    request.text = QStringLiteral("Не могу открыть файл");
    request.caption = QStringLiteral("Ошибка!");
    request.icon = icon;
    request.buttons = buttons;
    return request;
}

TEST_F(MessageServiceTest, TheBoxShowsWhatTheMessageCallsForAndAnswersWithThePressedButton) {
    struct Case {
        MsgIcon icon;
        MsgButtons buttons;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton press; // NoButton: the Escape key
        int answer;
    };
    const Case cases[] = {
        {MsgIcon::Question, MsgButtons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, QMessageBox::No, IdNo},
        {MsgIcon::Warning, MsgButtons::OkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok, QMessageBox::Cancel, IdCancel},
        {MsgIcon::Error, MsgButtons::AbortRetryIgnore, QMessageBox::Critical,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort, QMessageBox::Ignore,
         IdIgnore},
        {MsgIcon::Information, MsgButtons::YesNoCancel, QMessageBox::Information,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::NoButton, IdCancel},
        {MsgIcon::None, MsgButtons::RetryCancel, QMessageBox::NoIcon, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Retry, QMessageBox::Retry, IdRetry},
        {MsgIcon::Warning, MsgButtons::Ok, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
         QMessageBox::NoButton, IdOk},
        {MsgIcon::Warning, MsgButtons::YesNo, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, QMessageBox::NoButton, IdNo},
    };
    for (const Case &c : cases) {
        bool seen = false;
        // Ends with this case: a box that never came leaves no answer behind for a later one.
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Ошибка!"));
            EXPECT_EQ(box->text(), QStringLiteral("Не могу открыть файл"));
            EXPECT_EQ(box->icon(), c.boxIcon);
            EXPECT_EQ(box->standardButtons(), c.shown);
            EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(ShowMessage(Request(c.icon, c.buttons)), c.answer);
        EXPECT_TRUE(seen);
    }
}

TEST_F(MessageServiceTest, ATestHandlerReplacesTheBox) {
    MessageRequest got;
    SetMessageBoxHandler([&](const MessageRequest &request) {
        got = request;
        return int(IdRetry);
    });
    EXPECT_EQ(ShowMessage(Request(MsgIcon::Error, MsgButtons::RetryCancel)), IdRetry);
    EXPECT_EQ(got.caption, QStringLiteral("Ошибка!"));
    EXPECT_EQ(got.buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

// The lines of a request (the cause of a failure) stand below its text in the box, and in what a test's
// handler sees in the box's place; the batch sink gets them apart, as lines of their own.
TEST_F(MessageServiceTest, TheLinesOfAMessageStandBelowItsText) {
    MessageRequest request = Request(MsgIcon::Warning, MsgButtons::Ok);
    request.lines << QStringLiteral("Нет места на диске");
    const QString shown = QStringLiteral("Не могу открыть файл\nНет места на диске");
    QString boxText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowMessage(request), IdOk);
    EXPECT_EQ(boxText, shown);

    SetMessageBoxHandler([&](const MessageRequest &got) {
        EXPECT_EQ(got.text, shown);
        EXPECT_TRUE(got.lines.isEmpty());
        return int(IdOk);
    });
    ShowMessage(request);
    SetBatchMessageSink([&](const MessageRequest &got) {
        EXPECT_EQ(got.text, request.text);
        EXPECT_EQ(got.lines, request.lines);
        return int(IdOk);
    });
    ShowMessage(request);
}

// A refusal naming a 266-byte file name without a space in it, on a 1024x768 screen: the box stays on the
// screen with its text whole, the label as wide and as tall as the wrapped text needs, the name all there.
TEST_F(MessageServiceTest, ALongFileNameWrapsAndTheBoxStaysOnTheScreen) {
    if (!OnScreenOfSize({1024, 768}))
        return;
    const QString name = QStringLiteral("линия").repeated(26) + QStringLiteral("_2.cfg");
    ASSERT_EQ(name.toUtf8().size(), 266);
    MessageRequest request = Request(MsgIcon::Warning, MsgButtons::Ok);
    request.text += QStringLiteral(" /home/r9/Config/") + name;
    AddFileErrorCause(request, ENAMETOOLONG);
    const QString text = BoxText(request);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        SaveScreenshot(*box, QStringLiteral("message_box_long_name"));
        const QRect screen = box->screen()->availableGeometry();
        const QRect frame = box->frameGeometry();
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(box->rect().contains(label->geometry()));
        EXPECT_LE(label->minimumSizeHint().width(), label->width());
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        QString shown = label->text();
        EXPECT_EQ(shown.remove(QChar(0x200B)), text);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowMessage(request), IdOk);
    EXPECT_TRUE(seen);
}

TEST_F(MessageServiceTest, WhileBatchControlRunsNoWindowOpensAndTheSinkAnswers) {
    SetMessageBoxHandler([](const MessageRequest &) {
        ADD_FAILURE() << "a message reached the box while batch control runs";
        return int(IdOk);
    });
    std::vector<int> codes;
    SetBatchMessageSink([&](const MessageRequest &request) {
        codes.push_back(request.batchCode);
        return int(IdNo);
    });
    EXPECT_TRUE(BatchMessagesDiverted());
    MessageRequest request = Request(MsgIcon::Warning, MsgButtons::YesNo);
    request.batchCode = -5;
    EXPECT_EQ(ShowMessage(request), IdNo);
    EXPECT_EQ(codes, std::vector<int>{-5});

    SetBatchMessageSink({});
    EXPECT_FALSE(BatchMessagesDiverted());
}

TEST_F(MessageServiceTest, AMessageFromAWorkerThreadIsShownByTheMainThread) {
    QThread *handledIn = nullptr;
    SetMessageBoxHandler([&](const MessageRequest &) {
        handledIn = QThread::currentThread();
        return int(IdYes);
    });
    std::atomic<int> answer = 0;
    std::thread worker([&] { answer = ShowMessage(Request(MsgIcon::Question, MsgButtons::YesNo)); });
    const uint32_t start = GetTickCount();
    while (answer == 0 && TicksSince(start) < 5000)
        PumpMessages();
    worker.join();
    EXPECT_EQ(answer, IdYes);
    EXPECT_EQ(handledIn, QThread::currentThread());
}

} // namespace

#include "platform/HeldDeletions.h"
#include "platform/Clock.h"
#include "platform/CommandWait.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace {

const bool heldDeletionsOffscreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

using CloseOwner = std::function<void()>;

void PostAfter(const std::function<void()> &work) {
    QMetaObject::invokeMethod(qApp, work, Qt::QueuedConnection);
}

// A handler's own passes over the events, as the program's waits and questions make them: each is run
// at least twice, since Qt delivers a deletion that an event of one pass posted in the next pass.
struct Wait {
    const char *name;
    void (*run)(const CloseOwner &close);
};

std::ostream &operator<<(std::ostream &out, const Wait &wait) {
    return out << wait.name;
}

// The window closed by an event that the first of three passes handles.
template <void (*Pass)()> void ThreePasses(const CloseOwner &close) {
    PostAfter(close);
    for (int pass = 0; pass < 3; ++pass)
        Pass();
}

void WaitBriefly() {
    WaitForMessagesExceptInput(5);
}

void WaitInVirtualTime() {
    const VirtualClock clock;
    WaitForMessagesExceptInput(45000);
}

void WaitServingWindowsBriefly() {
    WaitServingWindows(5);
}

const Wait DeletionWaits[] = {
    {"PumpMessages", ThreePasses<PumpMessages>},
    {"PumpMessagesExceptInput", ThreePasses<PumpMessagesExceptInput>},
    {"WaitForMessagesExceptInput", ThreePasses<WaitBriefly>},
    {"WaitForMessagesExceptInputOnAVirtualClock", ThreePasses<WaitInVirtualTime>},
    {"ServeWindows", ThreePasses<ServeWindows>},
    {"WaitServingWindows", ThreePasses<WaitServingWindowsBriefly>},
    {"MessageBox",
     [](const CloseOwner &close) {
         PostAfter(close);
         // The box's own loop runs many passes before the answer comes.
         QTimer answer;
         QObject::connect(&answer, &QTimer::timeout, [&answer] {
             if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                 answer.stop();
                 box->button(QMessageBox::Yes)->click();
             }
         });
         answer.start(20);
         MessageRequest question;
         question.text = QStringLiteral("Прервать соединение c удаленным комплексом?");
         question.icon = MsgIcon::Question;
         question.buttons = MsgButtons::YesNo;
         EXPECT_EQ(ShowMessage(question), IdYes);
     }},
    // A wait inside a handler that another wait runs: the inner one ends while the outer handler still runs.
    {"WaitInsideAPump",
     [](const CloseOwner &close) {
         PostAfter([close] { ThreePasses<WaitBriefly>(close); });
         for (int pass = 0; pass < 3; ++pass)
             PumpMessages();
     }},
};

class HeldDeletionsTest : public ::testing::TestWithParam<Wait> {};

// A window closed while its own handler waits is closed at once but deleted only once the handler has
// returned to the event loop.
TEST_P(HeldDeletionsTest, AWindowClosedDuringAWaitOfItsHandlerGoesOnlyOnceTheHandlerReturns) {
    // A child window of the main one, as the program's windows are; the main one parents the box.
    QWidget main;
    main.show();
    auto *window = new QWidget(&main);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    const QPointer<QWidget> alive(window);
    std::optional<bool> survivedTheWait;
    bool hiddenInTheWait = false;
    QEventLoop loop;
    QTimer::singleShot(0, window, [&] {
        GetParam().run([window = alive] {
            if (window)
                window->close();
        });
        survivedTheWait = !alive.isNull();
        hiddenInTheWait = alive && !alive->isVisible();
    });
    // The program's own event loop, which deletes what the handler let go once the handler has returned.
    QTimer watch;
    const QDeadlineTimer deadline(10000);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if ((survivedTheWait && !alive) || deadline.hasExpired())
            loop.quit();
        // Qt sends posted events (a deletion too) once something is posted; the program always has
        // something, a loop with nothing but this timer would never send them.
        PostAfter([] {});
    });
    watch.start(1);
    loop.exec();
    ASSERT_TRUE(survivedTheWait.has_value()) << "the handler ran";
    EXPECT_TRUE(*survivedTheWait) << "deleted under its own handler";
    EXPECT_TRUE(hiddenInTheWait) << "closed at once";
    EXPECT_TRUE(alive.isNull()) << "deleted once the handler returned";
    delete alive.data();
}

INSTANTIATE_TEST_SUITE_P(EveryWait, HeldDeletionsTest, ::testing::ValuesIn(DeletionWaits),
                         [](const ::testing::TestParamInfo<Wait> &info) { return std::string(info.param.name); });

// A deletion held goes once the outermost hold has ended, also where no event loop runs, as soon as the
// posted deletions are sent.
TEST(HeldDeletions, HeldDeletionsAreHandedBackAtTheOutermostHold) {
    auto *object = new QObject;
    const QPointer<QObject> alive(object);
    {
        const HeldDeletions outer;
        {
            const HeldDeletions inner;
            object->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive.isNull()) << "held while a hold lives";
        // Qt drops a second deletion of an object that has events waiting, so the one held must go otherwise.
        QCoreApplication::postEvent(object, new QEvent(QEvent::User));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "handed back at the outermost hold";
    delete alive.data();
}

} // namespace

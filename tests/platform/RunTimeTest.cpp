#include "platform/Clock.h"
#include "platform/EventTime.h"
#include "platform/HeldDeletions.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/RunTime.h"
#include "platform/RunTimer.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Each road by which the user is asked, held open while `whileAsked` lets time pass. Run time is read only before
// and after: the asking machinery alone sees the question come and go.
struct AskingRoad {
    const char *name;
    std::function<void(const std::function<void()> &whileAsked)> ask;
};

const AskingRoad AskingRoads[] = {
    {"a box answered in its place",
     [](const std::function<void()> &whileAsked) {
         SetMessageBoxHandler([&](const MessageRequest &) {
             whileAsked();
             return IdOk;
         });
         ShowMessage({QStringLiteral("?"), QString(), MsgIcon::Question, MsgButtons::Ok});
         SetMessageBoxHandler({});
     }},
    {"a dialog run modally",
     [](const std::function<void()> &whileAsked) {
         QDialog dialog;
         QTimer::singleShot(0, &dialog, [&] {
             whileAsked();
             dialog.accept();
         });
         dialog.exec();
     }},
    {"a window made modal, shown and hidden",
     [](const std::function<void()> &whileAsked) {
         QDialog dialog;
         dialog.setWindowModality(Qt::ApplicationModal);
         dialog.show();
         whileAsked();
         dialog.hide();
     }},
    {"a modal window deleted while shown",
     [](const std::function<void()> &whileAsked) {
         auto dialog = std::make_unique<QDialog>();
         dialog->setWindowModality(Qt::ApplicationModal);
         dialog->show();
         whileAsked();
         dialog.reset();
     }},
    {"a question asked inside another",
     [](const std::function<void()> &whileAsked) {
         const TModalQuestion outer;
         QDialog dialog;
         QTimer::singleShot(0, &dialog, [&] {
             whileAsked();
             dialog.accept();
         });
         dialog.exec();
     }},
};

// Run time goes on with the clock, stands while the user is asked, however asked, and goes on after the answer.
TEST(RunTime, StandsWhileTheUserIsAskedByEveryRoad) {
    WatchQuestions();
    for (const AskingRoad &road : AskingRoads) {
        SCOPED_TRACE(road.name);
        VirtualClock clock(5000, 0);
        const uint32_t start = RunTicks();
        clock.Advance(300);
        road.ask([&] { clock.Advance(70000); });
        ASSERT_FALSE(ModalQuestionOpen());
        clock.Advance(200);
        EXPECT_EQ(RunTicksSince(start), 500u);
    }
}

// A run timer's step waits while the user is asked, and after the answer comes once what was left of its interval
// has passed; a step due with no question comes once, and the next an interval after it.
TEST(RunTimer, AStepWaitsForTheAnswerAndForTheRestOfItsInterval) {
    VirtualClock clock(5000, 0);
    TRunTimer timer;
    auto *look = timer.findChild<QTimer *>();
    ASSERT_NE(look, nullptr);
    int steps = 0;
    QObject::connect(&timer, &TRunTimer::timeout, [&] { ++steps; });
    const auto fire = [&] { QMetaObject::invokeMethod(look, "timeout"); };
    timer.start(1000);
    EXPECT_EQ(look->interval(), 1000);
    clock.Advance(400);
    {
        const TModalQuestion asking;
        clock.Advance(5000);
        fire();
        EXPECT_EQ(steps, 0) << "no step under the question";
        EXPECT_EQ(look->interval(), QuestionLookMs) << "it looks again for the answer";
    }
    fire();
    EXPECT_EQ(steps, 0) << "the rest of its interval is still to come";
    EXPECT_EQ(look->interval(), 600);
    clock.Advance(600);
    fire();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(look->interval(), 1000) << "the next an interval after it";
    EXPECT_TRUE(timer.isActive());
    timer.stop();
    EXPECT_FALSE(timer.isActive());
}

// What an event brought that waited for the answer is stamped with the moment it came; what is done at once, and the
// events a pass of ours handles inside what waited, with the present moment.
TEST(EventTime, WhatWaitedForTheAnswerKeepsTheMomentItCame) {
    const TDateTime came = EncodeDate(2024, 5, 17) + EncodeTime(13, 11, 5, 0);
    const TDateTime answered = EncodeDate(2024, 5, 17) + EncodeTime(13, 14, 40, 0);
    QObject context;
    std::optional<TDateTime> atOnce, kept, inAPass;
    std::optional<FixedNow> now(std::in_place, came);
    AfterQuestions(&context, [&] { atOnce = EventTime(); });
    EXPECT_EQ(atOnce, came);
    {
        const TModalQuestion asking;
        AfterQuestions(&context, [&] {
            kept = EventTime();
            QTimer::singleShot(0, &context, [&] { inAPass = EventTime(); });
            const HeldDeletions pass;
            QCoreApplication::processEvents();
        });
        now.emplace(answered);
    }
    ASSERT_FALSE(kept);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!kept && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(kept, came);
    EXPECT_EQ(inAPass, answered);
    EXPECT_EQ(EventTime(), answered);
}

} // namespace

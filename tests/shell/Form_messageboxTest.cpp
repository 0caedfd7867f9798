/*
 * Checks the message box and the `AskWithMesBox` call that shows it: what a new box shows and
 * where its buttons sit, which number each way of answering returns, and that `Form_MesBox` is
 * null again after every question. `WhenShown` queues an action before `Ask` is called, and the
 * action runs inside the box's modal loop. Batch control is switched on and off around a single
 * question, so no window has to be answered there.
 */
#include "shell/Form_messagebox.h"

#include "platform/MessageService.h"
#include "support/TestScope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs the action on the box once it is up in its modal loop.
void WhenShown(std::function<void(TForm_MesBox *)> action) {
    // A zero-delay timer fires only when an event loop runs, which here is the modal loop `Ask`
    // enters, so the box is already the active modal widget.
    QTimer::singleShot(0, &TestScope(), [action] {
        auto *box = qobject_cast<TForm_MesBox *>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda returns only from the lambda, so the action is skipped when
        // no box is up.
        ASSERT_NE(box, nullptr);
        action(box);
    });
}

// The answer is the number of the button chosen, 1 to 3.
int Ask() {
    return AskWithMesBox(QStringLiteral("Внимание!"), QStringLiteral("Файл найден в двух каталогах"),
                         QStringLiteral("1."), QStringLiteral("2."), QStringLiteral("Отмена"));
}

TEST(Form_MesBox, ShowsCaptionTextAndThreeButtonsWithoutACloseIcon) {
    TForm_MesBox box(QStringLiteral("Внимание!"), QStringLiteral("Текст\nвторая строка"), QStringLiteral("1."),
                     QStringLiteral("2."), QStringLiteral("Отмена"));
    EXPECT_EQ(box.windowTitle(), "Внимание!");
    EXPECT_EQ(box.StaticText1->text(), "Текст\nвторая строка");
    EXPECT_EQ(box.BitBtn1->text(), "1.");
    EXPECT_EQ(box.BitBtn2->text(), "2.");
    EXPECT_EQ(box.BitBtn3->text(), "Отмена");
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(box.size(), QSize(647, 225));
    const QPoint origin = box.Panel1->pos();
    // The buttons are laid out inside `Panel1`, so each geometry is shifted by the panel's
    // position to get window coordinates; the buttons then stand 180 pixels apart.
    EXPECT_EQ(box.BitBtn1->geometry().translated(origin).left(), 65);
    EXPECT_EQ(box.BitBtn2->geometry().translated(origin).left(), 245);
    EXPECT_EQ(box.BitBtn3->geometry().translated(origin).left(), 425);
}

TEST(Form_MesBox, AnswersByButtonAndThreeOnEscape) {
    const struct {
        const char *name;
        std::function<void(TForm_MesBox *)> action;
        int answer;
    } cases[] = {
        {"button 1", [](TForm_MesBox *box) { QTest::mouseClick(box->BitBtn1, Qt::LeftButton); }, 1},
        {"button 2", [](TForm_MesBox *box) { QTest::mouseClick(box->BitBtn2, Qt::LeftButton); }, 2},
        {"button 3", [](TForm_MesBox *box) { QTest::mouseClick(box->BitBtn3, Qt::LeftButton); }, 3},
        {"Esc", [](TForm_MesBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, 3},
        {"closed by the window system", [](TForm_MesBox *box) { box->close(); }, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The action is queued before `Ask` starts its modal loop; otherwise the modal loop would
        // never see it.
        WhenShown(c.action);
        EXPECT_EQ(Ask(), c.answer);
        EXPECT_EQ(Form_MesBox, nullptr);
    }
}

TEST(Form_MesBox, ANewQuestionReplacesAnOlderBox) {
    QPointer<TForm_MesBox> older = new TForm_MesBox(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1"),
                                                    QStringLiteral("2"), QStringLiteral("3"));
    // The older box is made the current one; `QPointer` becomes null once the new question deletes
    // it.
    Form_MesBox = older;
    WhenShown([](TForm_MesBox *box) { box->BitBtn2Click(); });
    EXPECT_EQ(Ask(), 2);
    EXPECT_TRUE(older.isNull());
    EXPECT_EQ(Form_MesBox, nullptr);
}

TEST(Form_MesBox, OpensNoWindowWhileBatchControlRuns) {
    SetBatchMessageSink([](const MessageRequest &) { return int(IdOk); });
    bool opened = false;
    // The timer's context dies with this object, so the lambda holding a reference to `opened`
    // cannot fire after the test ends.
    QObject scope; // ends the check below with the test
    QTimer::singleShot(0, &scope, [&opened] {
        if (auto *box = QApplication::activeModalWidget()) {
            opened = true;
            box->close();
        }
    });
    // The answer is 3 even though the sink returns `IdOk`.
    EXPECT_EQ(Ask(), 3);
    // Without a modal loop the timer has not fired yet; this runs it, and it finds no modal
    // widget.
    QCoreApplication::processEvents();
    SetBatchMessageSink(nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(Form_MesBox, nullptr);
}

} // namespace

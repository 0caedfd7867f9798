#include "MainFixture.h"
#include "SavedRecordDamage.h"

#include "chart/ChartlibChart.h"

#include "chart/Chart.h"
#include "engine/EngineBuffers.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "views/Fgraph.h"
#include "views/GraphXRange.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <iostream>
#include <random>

// The main window in demonstration mode driven like a user who clicks at random: menu items, tool
// buttons, the status bar's choice lists, the window menu, Start, Pause and Stop, keys, closing windows
// and letting time pass. Every message box stays up for a random time on the virtual clock (the timers
// tick meanwhile) and is answered with Yes, No, Cancel or Esc. After each action the program must still
// answer and every open window must agree with the registries, the menus and the settings.
//
// R9_RANDOM_SEED and R9_RANDOM_ACTIONS run one seed for any number of actions, R9_RANDOM_LOG prints the
// actions taken, R9_RANDOM_PROGRESS the progress every hundred actions (scripts/random-actions).

namespace {

// Seeds run in every test run, with the number of actions each. A seed that once found a fault stays
// here as its regression case.
struct FixedRun {
    uint32_t seed;
    int actions;
};
constexpr FixedRun FixedRuns[] = {
    {1, 70},
    {2, 70},
    // A refused maximum frequency whose box stayed up past the close of the choice list, while the
    // choice still ran inside the list's own click: the return went into the deleted list.
    {7, 150},
};

class RandomActionsTest : public MainWindowTest {
protected:
    void SetUp() override {
        installed = WindowFactories;
        MainWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        SetMessageBoxHandler([this](const MessageRequest &request) { return AnswerBox(request); });
        // The save dialog of a recording, which Stop offers while the demo still runs, is cancelled.
        SetChartDialogs({[](QWidget *, const TSaveDialogRequest &) { return QString(); }, {}, {}});
    }
    void TearDown() override {
        SetChartDialogs({});
        MainWindowTest::TearDown();
        WindowFactories = installed;
    }

    // Runs `count` actions from `seed`; false at the first finding (a test failure says which).
    bool Run(uint32_t seed, int count) {
        random.seed(seed);
        log.clear();
        QElapsedTimer clock;
        clock.start();
        OpenWindow();
        for (int i = 0; i < count; ++i) {
            const Action &action = actions()[Pick(int(actions().size()))];
            log << QString::number(i) + ": " + QLatin1String(action.name);
            action.run(*this);
            Settle();
            if (!form().isVisible())
                OpenWindow();
            const QString finding = Check();
            if (!finding.isEmpty()) {
                ADD_FAILURE() << "seed " << seed << ", action " << i << " (" << action.name
                              << "): " << finding.toStdString() << "\n" << log.join('\n').toStdString();
                return false;
            }
            ++done;
            // Progress of a long run: the time taken and the windows open, every hundred actions.
            if (qEnvironmentVariableIsSet("R9_RANDOM_PROGRESS") && done % 100 == 0)
                std::cout << "seed " << seed << ": " << done << " actions, " << clock.elapsed() / 1000 << " s, "
                          << form().MdiChildren().size() << " windows open" << std::endl;
        }
        window->StopMeasurement(QString(), false);
        if (qEnvironmentVariableIsSet("R9_RANDOM_LOG"))
            std::cout << log.join('\n').toStdString() << std::endl;
        return true;
    }

    int done = 0;
    TWindowFactories installed;

private:
    struct Action {
        const char *name;
        std::function<void(RandomActionsTest &)> run;
    };

    TMainForm &form() { return *window; }

    int Pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random); }

    void OpenWindow() {
        window.reset();
        // The analysis buffers are made at start for the emulator's blocks.
        FreeAnalysisBuffers();
        Start({QStringLiteral("/demo")});
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        mainSize = window->size();
    }

    // Time passes as the user waits: the clock moves and the program's timers tick as they would.
    void PassTime(uint32_t ms) {
        for (uint32_t step = 0; step < ms; step += 250) {
            clock.Advance(250);
            ticks += 250;
            if (ticks % 500 == 0) {
                if (window->Timer1->isActive())
                    window->Timer1Timer();
                if (window->ListCloseTimer->isActive())
                    window->ListCloseTick();
            }
        }
    }

    // Lets queued work run (the emulator's blocks, queued choices, deferred deletions).
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A message box: up for a random time, then one of the answers its buttons allow or Esc.
    int AnswerBox(const MessageRequest &request) {
        messages.push_back(request);
        ++boxDepth;
        if (boxDepth == 1 && window) {
            // The box's own event loop: the timers tick in it, and what they delete goes at once.
            const uint32_t shown = uint32_t(Pick(9)) * 250;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [this, shown, &loop] {
                PassTime(shown);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                loop.quit();
            });
            loop.exec();
        }
        --boxDepth;
        std::vector<int> answers;
        switch (request.buttons) {
        case MsgButtons::Ok:
            answers = {IdOk};
            break;
        case MsgButtons::OkCancel:
            answers = {IdOk, IdCancel};
            break;
        case MsgButtons::YesNo:
            answers = {IdYes, IdNo};
            break;
        case MsgButtons::YesNoCancel:
            answers = {IdYes, IdNo, IdCancel};
            break;
        case MsgButtons::RetryCancel:
            answers = {IdRetry, IdCancel};
            break;
        case MsgButtons::AbortRetryIgnore:
            answers = {IdAbort, IdRetry, IdIgnore};
            break;
        }
        // Esc gives the box's cancelling answer: Cancel where there is one, else No, else the only one.
        const int esc = std::find(answers.begin(), answers.end(), IdCancel) != answers.end() ? IdCancel
                        : request.buttons == MsgButtons::YesNo                                ? IdNo
                                                                                              : answers.front();
        answers.push_back(esc);
        const int answer = answers[std::size_t(Pick(int(answers.size())))];
        log << QStringLiteral("   box \"") + request.text.left(40) + QStringLiteral("\" -> ") + QString::number(answer);
        return answer;
    }

    // A modal window other than a message box (the about box) is closed with Esc after a while.
    void CloseModalLater() {
        QTimer::singleShot(0, window.get(), [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                PassTime(uint32_t(Pick(5)) * 250);
                QTest::keyClick(modal, Qt::Key_Escape);
                if (modal->isVisible())
                    modal->close();
            }
        });
    }

    void TriggerFrom(QMenu *menu) {
        QList<QAction *> items;
        for (QAction *item : menu->actions()) {
            if (item->menu())
                items << item->menu()->actions();
            else if (!item->isSeparator() && item->isEnabled() && item->isVisible())
                items << item;
        }
        if (items.isEmpty())
            return;
        QAction *item = items[Pick(int(items.size()))];
        log << QStringLiteral("   ") + menu->objectName() + QStringLiteral(" / ") + item->text();
        CloseModalLater();
        item->trigger();
    }

    void ClickButton() {
        QList<QToolButton *> buttons;
        for (QToolButton *button : {form().Button_Start, form().Button_Stop, form().Button_Break, form().Button_SaveData,
                                    form().Button_PlayData, form().Button_Protocol, form().Button_Exit, form().Button_Gen,
                                    form().Button_Power, form().TlB_Tech, form().Button_Result, form().Button_Spectr,
                                    form().Button_Reflect, form().Button_MTTS, form().Button_SST, form().Button_TimeDiag})
            if (button->isEnabled() && button->isVisible())
                buttons << button;
        // Another page of the tool bar (the cursors, the scale) hides every one of them.
        if (buttons.isEmpty())
            return;
        QToolButton *button = buttons[Pick(int(buttons.size()))];
        log << QStringLiteral("   ") + button->objectName();
        CloseModalLater();
        button->click();
    }

    // A click on panel 0, 1 or 2 of the status bar and, when a list opens, a choice by mouse or key.
    void ChooseFromStatusBar() {
        const int panel = Pick(3);
        const QRect cell = form().StatusBar2->PanelRect(panel);
        form().StatusBar2Click(cell.center());
        log << QStringLiteral("   panel ") + QString::number(panel);
        QListWidget *list = form().LB1;
        if (!list || list->count() == 0)
            return;
        const int row = Pick(list->count());
        log << QStringLiteral("   row ") + QString::number(row) + ' ' + list->item(row)->text();
        switch (Pick(3)) {
        case 0:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            break;
        case 1:
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key_Return);
            break;
        default:
            QTest::keyClick(list, Qt::Key_Escape);
        }
    }

    void PressKey() {
        const std::pair<int, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_F1, {}},  {Qt::Key_F2, Qt::ControlModifier}, {Qt::Key_F2, Qt::ShiftModifier},
            {Qt::Key_F3, {}},  {Qt::Key_F3, Qt::ControlModifier}, {Qt::Key_F4, {}},
            {Qt::Key_F5, {}},  {Qt::Key_F6, {}},                   {Qt::Key_F9, {}},
            {Qt::Key_F10, {}},
        };
        const auto &[key, modifiers] = keys[Pick(int(std::size(keys)))];
        log << QStringLiteral("   key ") + QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString();
        CloseModalLater();
        QTest::keyClick(&form(), Qt::Key(key), modifiers);
    }

    void CloseActiveWindow() {
        if (QMdiSubWindow *sub = form().MdiArea->activeSubWindow())
            sub->close();
    }

    static const std::vector<Action> &actions() {
        static const std::vector<Action> table = {
            {"control menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Control); }},
            {"settings menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Settings); }},
            {"signals menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Param); }},
            {"options menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Options); }},
            {"window menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Window); }},
            {"help menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Help); }},
            {"spectrum menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Spectr); }},
            {"reflectogram menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Rnd); }},
            {"MTTS menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_MTTS); }},
            {"selective menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_SST); }},
            {"results menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_Result); }},
            {"diagram menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_TimeDiag); }},
            {"tool bar menu", [](RandomActionsTest &t) { t.TriggerFrom(t.form().Menu_ControlBar); }},
            {"tool button", [](RandomActionsTest &t) { t.ClickButton(); }},
            {"Start", [](RandomActionsTest &t) { t.form().Button_Start->click(); }},
            {"Pause", [](RandomActionsTest &t) { t.form().Button_Stop->click(); }},
            {"Stop", [](RandomActionsTest &t) { t.form().Button_Break->click(); }},
            {"status bar", [](RandomActionsTest &t) { t.ChooseFromStatusBar(); }},
            {"status bar", [](RandomActionsTest &t) { t.ChooseFromStatusBar(); }},
            {"key", [](RandomActionsTest &t) { t.PressKey(); }},
            {"close window", [](RandomActionsTest &t) { t.CloseActiveWindow(); }},
            {"wait", [](RandomActionsTest &t) { t.PassTime(uint32_t(t.Pick(8) + 1) * 250); }},
        };
        return table;
    }

    // The program still answers: a queued call runs.
    bool Responsive() {
        bool answered = false;
        QMetaObject::invokeMethod(window.get(), [&answered] { answered = true; }, Qt::QueuedConnection);
        for (int i = 0; i < 10 && !answered; ++i)
            QCoreApplication::processEvents();
        return answered;
    }

    QString Check() {
        if (!Responsive())
            return QStringLiteral("the program does not answer");
        TMainForm &f = form();
        if (QApplication::activeModalWidget())
            return QStringLiteral("a modal window stayed open");
        // Run controls agree with each other and with the link.
        const bool idle = f.Button_Start->isEnabled();
        if (idle == f.Button_Break->isEnabled() || idle == f.Button_Stop->isEnabled())
            return QStringLiteral("Start, Pause and Stop disagree");
        if (idle == (Emulator != nullptr) || idle == MeasurementRunning)
            return QStringLiteral("the run controls disagree with the link");
        if (f.findChild<QAction *>(QStringLiteral("N_Start"))->isEnabled() != idle)
            return QStringLiteral("the Start menu item disagrees with its button");
        if (f.Button_Stop->isChecked() != f.findChild<QAction *>(QStringLiteral("N_Stop"))->isChecked())
            return QStringLiteral("the Pause menu item disagrees with its button");
        // The choice list exists only for a panel, and the frequency panel shows the settings.
        if (f.LB1 && (f.ActiveListPanel < 0 || f.ActiveListPanel > 2))
            return QStringLiteral("a choice list without a panel");
        const QString frequency = QString::number(double(DeviceSettings->MaxFrequency)) + ' ' + LoadStr(415);
        if (!f.LB1 && f.StatusBar2->PanelText(1) != frequency)
            return QStringLiteral("panel 1 shows ") + f.StatusBar2->PanelText(1) + QStringLiteral(", the settings ") +
                   frequency;
        // Every registered window is in the client area under its Tag and has its window-menu item.
        QList<int> tags;
        for (QAction *item : f.WindowMenuItems())
            tags << item->property("Tag").toInt();
        for (QWidget *child : f.MdiChildren()) {
            const int tag = WindowTag(child);
            if (WindowByTag(tag) != child)
                return QStringLiteral("a window that no registry slot holds, Tag ") + QString::number(tag);
            if (tags.count(tag) != 1)
                return QStringLiteral("window-menu items for Tag ") + QString::number(tag) + ": " +
                       QString::number(tags.count(tag));
        }
        if (tags.size() != f.MdiChildren().size())
            return QStringLiteral("window-menu items without a window");
        // Each graph window shows its kind over the range of the current settings.
        for (int kind = 0; kind < GraphWindowCount; ++kind) {
            auto *graph = qobject_cast<TForm_Graphic *>(GraphWindows[std::size_t(kind)].data());
            if (!GraphWindows[std::size_t(kind)])
                continue;
            if (!graph || graph->Kind() != kind)
                return QStringLiteral("graph slot ") + QString::number(kind) + QStringLiteral(" holds another window");
            const TDefaultXRange range = DefaultXRange(kind, *DeviceSettings);
            if (graph->FullXMax != range.XMax || graph->FullXMin != range.XMin)
                return QStringLiteral("graph ") + QString::number(kind) + QStringLiteral(" keeps the range ") +
                       QString::number(graph->FullXMin) + ".." + QString::number(graph->FullXMax) +
                       QStringLiteral(" of other settings (") + QString::number(range.XMin) + ".." +
                       QString::number(range.XMax) + ')';
        }
        if (f.size() != mainSize)
            return QStringLiteral("the main window changed its size");
        // Whatever the actions left in force, a save now writes a file its own load reads whole.
        if (const QStringList damage = SavedRecordDamage(); !damage.isEmpty())
            return QStringLiteral("a save now writes a file its load calls damaged: ") +
                   damage.join(QStringLiteral("; "));
        return {};
    }

    VirtualClock clock{300000, 0};
    std::mt19937 random;
    uint32_t ticks = 0;
    int boxDepth = 0;
    QSize mainSize;
    QStringList log;
};

TEST_F(RandomActionsTest, FixedSeeds) {
    ASSERT_TRUE(installed.Graph) << "the program registers no graph windows";
    const QByteArray seed = qgetenv("R9_RANDOM_SEED");
    if (!seed.isEmpty()) {
        const int count = qEnvironmentVariableIsSet("R9_RANDOM_ACTIONS") ? qEnvironmentVariableIntValue("R9_RANDOM_ACTIONS")
                                                                           : 1000;
        Run(uint32_t(seed.toULong()), count);
    } else {
        for (const FixedRun &run : FixedRuns)
            if (!Run(run.seed, run.actions))
                break;
    }
    std::cout << done << " random actions without a finding" << std::endl;
}

} // namespace

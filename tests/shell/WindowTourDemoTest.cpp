#include "DemoFixture.h"
#include "support/ScreenOfSize.h"
#include "support/Screenshot.h"

#include "protocols/Form_scn.h"
#include "settings/window/Form_SetDev.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/playback/Play_form.h"
#include "views/Fgraph.h"
#include "views/Scalelabel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <set>

// A tour of every window the main window's menus, keys and buttons open, in demonstration mode, on a small
// and a large screen: each lies on the screen (an MDI child inside the client area) and shows its texts
// whole. R9_SCREENSHOTS keeps a picture of each.

namespace {

struct TourScreen {
    int width, height;
};

// The size a control needs to show its text whole. A push or tool button: its text and icon (its size hint
// adds margins, and for a push button the style's least width of any button, which a smaller button does not
// cut); a label, check box or radio button: its size hint, or for a label that
// wraps its height at its width; an edit, spin edit or list: the height of its size hint; never less than
// its least size.
QSize SizeForText(const QWidget &w) {
    const auto *button = qobject_cast<const QAbstractButton *>(&w);
    if (!button || qobject_cast<const QCheckBox *>(&w) || qobject_cast<const QRadioButton *>(&w)) {
        const auto *label = qobject_cast<const QLabel *>(&w);
        const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
        if (label && label->wordWrap())
            return QSize(least.width(), std::max(least.height(), w.heightForWidth(w.width())));
        // An edit or list may be narrower than it would like; its text's line must fit its height.
        const bool textAcross = label || button;
        return least.expandedTo(QSize(textAcross ? w.sizeHint().width() : 0, w.sizeHint().height()));
    }
    const auto *tool = qobject_cast<const QToolButton *>(&w);
    const bool showsIcon = !button->icon().isNull() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly);
    const bool showsText = !(tool && showsIcon && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
    const QSize text = showsText ? button->fontMetrics().size(Qt::TextShowMnemonic, button->text()) : QSize(0, 0);
    const QSize icon = showsIcon ? button->iconSize() : QSize(0, 0);
    return QSize(text.width() + icon.width(), std::max(text.height(), icon.height())).expandedTo(w.minimumSize());
}

// The first of the control's parents, up to the window, that does not hold it whole: the control, or the
// band or panel it lies in, sticks out of it there and is cut.
const QWidget *CuttingAncestor(QWidget &window, const QWidget &control) {
    for (const QWidget *p = control.parentWidget(); p; p = p->parentWidget()) {
        if (!p->rect().contains(QRect(control.mapTo(p, QPoint(0, 0)), control.size())))
            return p;
        if (p == &window)
            break;
    }
    return nullptr;
}

// Every text a window shows cut: a label, button, edit, spin edit or list narrower or lower than its text,
// one that sticks out of its parent or of a parent of that (a band pushed out of its bar), a tool bar that hides
// buttons behind its extension.
QStringList CutTexts(QWidget &window) {
    const auto isText = [](const QWidget *w) {
        return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
               qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
               qobject_cast<const QComboBox *>(w);
    };
    QStringList cut;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        // What does not fit a tool bar goes behind its extension, out of sight.
        if (auto *bar = qobject_cast<QToolBar *>(w))
            for (QAction *action : bar->actions())
                if (QWidget *hidden = bar->widgetForAction(action);
                    hidden && action->isVisible() && !hidden->isVisible())
                    cut << QStringLiteral("a tool bar hides \"%1\"")
                               .arg(action->text().isEmpty() ? hidden->toolTip() : action->text());
        // The parts a control is built from (a spin box's edit, a combo box's button) take its size.
        bool part = false, scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != &window; p = p->parentWidget()) {
            part = part || isText(p);
            // Inside a scroll area a control lies outside its viewport by design.
            scrolled = scrolled || p->objectName() == QLatin1String("qt_scrollarea_viewport");
        }
        // Qt's own parts of a tool bar are no controls of the window.
        if (!isText(w) || part || w->objectName() == QLatin1String("qt_toolbar_ext_button"))
            continue;
        auto *label = qobject_cast<QLabel *>(w);
        auto *button = qobject_cast<QAbstractButton *>(w);
        const QString text = label ? label->text() : button ? button->text() : QString();
        const QString name = QStringLiteral("%1 \"%2\"")
                                 .arg(QString::fromLatin1(w->metaObject()->className()),
                                      w->objectName().isEmpty() ? text.left(40) : w->objectName());
        const QSize needed = SizeForText(*w);
        if (w->height() < needed.height() || w->width() < needed.width())
            cut << QStringLiteral("%1: %2x%3, needs %4x%5")
                       .arg(name)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(needed.width())
                       .arg(needed.height());
        else if (const QWidget *cutter = scrolled ? nullptr : CuttingAncestor(window, *w))
            cut << name + QStringLiteral(" sticks out of ") +
                       (cutter == w->parentWidget() ? QStringLiteral("its parent") : cutter->objectName());
    }
    return cut;
}

// Watches for modal windows while it lives: each one that opens is looked at by `look`, then given the
// next name when it is a file dialog and a name is queued, or else closed as by Esc.
class ModalCloser : public QObject {
public:
    explicit ModalCloser(std::function<void(QWidget &)> look) : look_(std::move(look)) {
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, &ModalCloser::Answer);
        poll_.start();
    }
    QStringList names; // typed into the next file dialogs, one each

private:
    void Answer() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || seen_.count(modal))
            return;
        seen_.insert(modal);
        // A window that just became visible is laid out once its show has been handled.
        QCoreApplication::processEvents();
        look_(*modal);
        auto *files = qobject_cast<QFileDialog *>(modal);
        if (files && !names.isEmpty()) {
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(names.takeFirst());
            static_cast<QDialog *>(files)->accept();
            // A name the dialog refuses (an open dialog's missing file) leaves it open: it is cancelled.
            if (files->isVisible())
                files->reject();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }

    std::function<void(QWidget &)> look_;
    std::set<QWidget *> seen_;
    QTimer poll_;
};

class WindowTourTest : public DemoWindowTest, public ::testing::WithParamInterface<TourScreen> {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories = installed;
        answer = IdNo;
    }
    void TearDown() override {
        DemoWindowTest::TearDown();
        WritableDeviceSettings() = DefaultDeviceSettings();
    }

    // True when this process runs on the screen of the test; otherwise the test runs in a child process on
    // an offscreen screen of that size, and its result is this test's.
    bool OnTheScreen() { return OnScreenOfSize(QSize(GetParam().width, GetParam().height)); }

    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QString Size() const { return QStringLiteral("%1x%2").arg(GetParam().width).arg(GetParam().height); }

    // One window seen on the tour: it lies within `bounds` and shows its texts whole.
    void Look(const QString &stop, QWidget &window, const QRect &bounds, const QRect &place) {
        const QString name = stop + QStringLiteral(" / ") +
                             (window.windowTitle().isEmpty() ? QString::fromLatin1(window.metaObject()->className())
                                                             : window.windowTitle());
        toured << name;
        EXPECT_FALSE(window.windowTitle().isEmpty()) << name.toStdString() << " has no caption";
        EXPECT_TRUE(bounds.contains(place))
            << name.toStdString() << ": at " << place.x() << ',' << place.y() << ' ' << place.width() << 'x'
            << place.height() << ", the screen " << bounds.width() << 'x' << bounds.height();
        // Qt lays out its own file dialog; what the program gives it is where it opens.
        const QStringList cut = qobject_cast<QFileDialog *>(&window) ? QStringList() : CutTexts(window);
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
        SaveScreenshot(window, Shot(stop));
    }
    QString Shot(const QString &stop) {
        return Size() + '_' + QString::number(shots++) + '_' + QString(stop).replace('/', '_').replace(' ', '_');
    }

    QRect Screen() const { return window->screen()->availableGeometry(); }

    // Runs one stop of the tour: `open` is what the user does; every window it opened or brought up is
    // looked at, then closed again.
    void Visit(const QString &stop, const std::function<void(TMainForm &)> &open, const QStringList &names = {}) {
        TMainForm &form = *window;
        const QList<QMdiSubWindow *> before = form.MdiArea->subWindowList();
        std::set<QWidget *> shownBefore;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shownBefore.insert(w);
        int modals = 0;
        {
            ModalCloser closer([&](QWidget &modal) {
                ++modals;
                Look(stop, modal, Screen(), modal.frameGeometry());
            });
            closer.names = names;
            open(form);
            Settle();
        }
        int seen = modals;
        const QRect area = form.MdiArea->viewport()->rect();
        QList<QMdiSubWindow *> children;
        for (QMdiSubWindow *sub : form.MdiArea->subWindowList())
            if (!before.contains(sub) || sub == form.MdiArea->activeSubWindow()) {
                ++seen;
                children << sub;
                Look(stop, *sub, area, sub->geometry());
                SaveScreenshot(form, Shot(stop));
            }
        // The same windows after each arrangement of the Окна menu, and maximised.
        if (!children.isEmpty()) {
            for (const char *arrangement : {"NCascade", "N_TileVert", "N_TileHorz", "NRollDn", "NArrange", "NRollUp"}) {
                Item(arrangement)(form);
                Settle();
                for (QMdiSubWindow *sub : children)
                    Look(stop + QStringLiteral(" / ") + QLatin1String(arrangement), *sub, area, sub->geometry());
                SaveScreenshot(form, Shot(stop + QStringLiteral(" / ") + QLatin1String(arrangement)));
            }
            for (QMdiSubWindow *sub : children) {
                sub->showMaximized();
                Settle();
                Look(stop + QStringLiteral(" / развёрнуто"), *sub, area, sub->geometry());
                SaveScreenshot(form, Shot(stop + QStringLiteral(" / развёрнуто")));
                sub->showNormal();
                Settle();
            }
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !shownBefore.count(w) && !qobject_cast<QMenu *>(w)) {
                ++seen;
                Look(stop, *w, Screen(), w->frameGeometry());
                w->close();
            }
        EXPECT_GT(seen, 0) << stop.toStdString() << " opened no window";
        form.NCloseClick();
        Settle();
    }

    static std::function<void(TMainForm &)> Item(const char *name) {
        return [name](TMainForm &form) { form.findChild<QAction *>(QLatin1String(name))->trigger(); };
    }
    static std::function<void(TMainForm &)> Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        return [key, modifiers](TMainForm &form) { QTest::keyClick(&form, key, modifiers); };
    }
    static std::function<void(TMainForm &)> Button(QToolButton *TMainForm::*button) {
        return [button](TMainForm &form) { (form.*button)->click(); };
    }

    QStringList toured;
    int shots = 0;
};

TEST_P(WindowTourTest, EveryWindowLiesOnTheScreenAndShowsItsTextsWhole) {
    if (!OnTheScreen())
        return;
    ASSERT_TRUE(installed.Graph && installed.SetDev && installed.MeasPar) << "the program registers no windows";
    FreeAnalysisBuffers();
    TMainForm &form = Start({QStringLiteral("/demo")});
    form.show();
    Settle();
    Look(QStringLiteral("Главное окно"), form, Screen(), form.frameGeometry());

    const std::pair<const char *, std::function<void(TMainForm &)>> stops[] = {
        {"Сценарий", Item("N_Scenar")},
        {"Сценарий: автоповтор",
         [](TMainForm &f) {
             f.N_ScenarClick();
             ScenarioWindow()->N2->trigger();
         }},
        {"Загрузить конфигурацию", Item("N_LoadConfig")},
        {"F3", Key(Qt::Key_F3)},
        {"Сохранить конфигурацию", Item("N_SaveConfig")},
        {"Ctrl+F3", Key(Qt::Key_F3, Qt::ControlModifier)},
        {"Просмотр результатов", Item("NPlayData")},
        {"Общие", Item("N_CommonCtrl")},
        {"Генератор", Item("N_Gen")},
        {"Измеритель", Item("N_Meter")},
        {"Мастер частоты", Item("N_masterF")},
        {"Мастер уровня", Item("N_masterL")},
        {"Мирвак", Item("N_Mirvak")},
        {"SYNC", Item("N_Sync")},
        {"F4", Key(Qt::Key_F4)},
        {"F5", Key(Qt::Key_F5)},
        {"F6", Key(Qt::Key_F6)},
        {"F7", Key(Qt::Key_F7)},
        {"F8", Key(Qt::Key_F8)},
        {"F9", Key(Qt::Key_F9)},
        {"Генератор (кнопка)", Button(&TMainForm::Button_Gen)},
        {"Редактор масок", Item("N_Masks")},
        {"Редактор взвешивающей характеристики", Item("N_Weight")},
        {"Шум: настройка параметров", Item("N_ParamNoise")},
        {"Sin: настройка параметров", Item("N_ParamSin")},
        {"МЧС: настройка параметров", Item("N_ParamMtts")},
        {"Sin2: настройка параметров", Item("N_ParamSin2")},
        {"ПСС: настройка параметров", Item("N_ParamPrbs")},
        {"Мирвак: настройка параметров", Item("N_ParamMirvak")},
        {"SYNC: настройка параметров", Item("N_ParamSync")},
        {"Сохранение", Item("N_SaveOpt")},
        {"Дополнительно", Item("N_AnyOpt")},
        {"Ctrl+F2", Key(Qt::Key_F2, Qt::ControlModifier)},
        {"Shift+F2", Key(Qt::Key_F2, Qt::ShiftModifier)},
        {"Содержание", Item("N_Help")},
        {"F1", Key(Qt::Key_F1)},
        {"О приборе", Item("N_Device")},
        {"О программе", Item("N_About")},
        {"Питание", Button(&TMainForm::Button_Power)},
        // The service button shows in technology mode only.
        {"Сервис", [](TMainForm &f) { f.TlB_TechClick(); }},
        {"Текстовые сообщения", [](TMainForm &f) { f.ShowTextMessageWindow(); }},
    };
    for (const auto &[stop, open] : stops)
        Visit(QString::fromUtf8(stop), open);

    // The views: every item of every view menu.
    for (QMenu *menu :
         {form.Menu_Result, form.Menu_Spectr, form.Menu_Rnd, form.Menu_MTTS, form.Menu_SST, form.Menu_TimeDiag})
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                Visit(menu->objectName() + QStringLiteral(" / ") + item->text(),
                      [item](TMainForm &) { item->trigger(); });

    // A graph window's colour items: a curve's colour and a mask's style.
    const auto graph = [](TMainForm &f) {
        f.CurrentIndex = 1;
        return qobject_cast<TForm_Graphic *>(f.ShowGraphWindow());
    };
    Visit(QStringLiteral("Сел.уровни: цвет кривой"), [&](TMainForm &f) { graph(f)->ShowSeriesColourDialog(0); });
    Visit(QStringLiteral("Сел.уровни: цвет маски"), [&](TMainForm &f) { graph(f)->ShowMaskColourDialog(0); });

    // A configuration saved through its dialog asks which states it keeps.
    StateCfgDialogAnswer = {};
    form.DirCfgFile = dir.path(QStringLiteral("Config/"));
    Visit(QStringLiteral("Сохранить конфигурацию: состояния"), Item("N_SaveConfig"), {QStringLiteral("tour")});

    // The scenario window with that configuration as its row, and the pause message the row's pause asks for.
    Visit(QStringLiteral("Сценарий: строка и пауза"),
          [](TMainForm &f) {
              f.N_ScenarClick();
              TForm_Scenario *scenario = ScenarioWindow();
              scenario->Tlb_AddCfgClick();
              ASSERT_EQ(scenario->GridRowCount(), 3) << "the configuration was not added";
              scenario->FlagBox(ColPause, 1)->click();
          },
          {QStringLiteral("tour")});

    // What a measurement under way opens: the protocol's comment, a value window of a parameter row, and the
    // save dialog of a recording that its Stop offers.
    Item("NSaveData")(form);
    form.Button_Start->click();
    ASSERT_TRUE(MeasurementRunning);
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    RunBlocks(3);
    Visit(QStringLiteral("Протокол"), [](TMainForm &f) {
        CommentDialogAnswer = {};
        f.Button_Protocol->click();
    });
    Visit(QStringLiteral("Окно значения"),
          [](TMainForm &) { ShowParamScaleLabel(QStringLiteral("Sin: Сигнал,дБм0"), 1, 0); });
    // The main window with each generator chosen in the settings window, the measurement running: the
    // summaries grow their bands, and every band stays in view.
    Item("N_Gen")(form);
    Settle();
    auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
    ASSERT_NE(settings, nullptr) << "no settings window";
    for (QPushButton *generator : {settings->Button_SIN2, settings->Button_MTTS, settings->Button_RND,
                                   settings->Button_NOISE, settings->Button_SIN}) {
        generator->click();
        RunBlocks(3);
        Settle();
        Look(QStringLiteral("Главное окно: ") + generator->text(), form, Screen(), form.frameGeometry());
    }
    form.NCloseClick();
    Settle();
    answer = IdYes;
    form.DirDataFile = dir.path(QStringLiteral("Data/"));
    Visit(QStringLiteral("Стоп: запись результатов"), Button(&TMainForm::Button_Break), {QStringLiteral("tour")});
    // The recording played back: its bar, closed and with its options open.
    Visit(QStringLiteral("Просмотр результатов: запись"), Item("NPlayData"), {QStringLiteral("tour.idx")});
    Visit(QStringLiteral("Просмотр результатов: варианты"),
          [](TMainForm &f) {
              Item("NPlayData")(f);
              Settle();
              auto *bar = f.findChild<TPlayForm *>();
              ASSERT_NE(bar, nullptr) << "no playback bar";
              bar->Button1->click();
          },
          {QStringLiteral("tour.idx")});

    std::cout << "Windows toured at " << Size().toStdString() << ":\n  "
              << toured.join(QStringLiteral("\n  ")).toStdString() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowTourTest, ::testing::Values(TourScreen{1024, 768}, TourScreen{1600, 1000}),
                         [](const ::testing::TestParamInfo<TourScreen> &info) {
                             return std::to_string(info.param.width) + 'x' + std::to_string(info.param.height);
                         });

} // namespace

// The settings window in demonstration mode: the user opens "Настройки прибора", switches the generator
// from SIN to MTTS and back, and the emulator and the engine follow.

#include "MainFixture.h"
#include "support/LayoutFaults.h"
#include "support/Screenshot.h"

#include "engine/EngineBuffers.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "platform/Clock.h"
#include "settings/SettingsWindowView.h"
#include "settings/window/Form_SetDev.h"
#include "shell/WindowRegistries.h"
#include "support/PackedValue.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <chrono>

namespace {

class SettingsDemoTest : public MainWindowTest {
protected:
    void SetUp() override {
        installed = WindowFactories;
        MainWindowTest::SetUp();
        WindowFactories.SetDev = installed.SetDev;
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        WindowFactories = installed;
    }

    // Pumps until `count` more blocks went through the main window's handler.
    void RunBlocks(int count) {
        const int until = blocks + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (blocks < until && std::chrono::steady_clock::now() < deadline)
            PumpMessages();
        ASSERT_GE(blocks, until);
    }

    TWindowFactories installed;
    int blocks = 0;
};

TEST_F(SettingsDemoTest, GeneratorChosenInTheSettingsWindowReachesTheEngine) {
    ASSERT_TRUE(installed.SetDev) << "the program registers no settings window";
    VirtualClock fast(200000, 0);
    FreeAnalysisBuffers();
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    form.resize(1400, 900);
    form.show();
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    const auto deliver = Emulator->OnAdcArray;
    Emulator->OnAdcArray = [&](TEmulator *sender, const int16_t *block, uint32_t n, uint32_t t) {
        deliver(sender, block, n, t);
        ++blocks;
    };

    QAction *item = form.findChild<QAction *>(QStringLiteral("N_Gen"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto *window = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Настройки прибора"));
    EXPECT_EQ(window->PageControl1->currentWidget(), window->TabSheet_Gen);
    EXPECT_EQ(SettingsWindowView(), window);

    window->Button_SIN->click();
    RunBlocks(8);
    EXPECT_EQ(EmuGenMode, EmuGenSin);
    EXPECT_EQ(SignalKind, 1);
    EXPECT_EQ(ValueOf(DeviceSettings->Sin.State), 2) << "the next block marks the started generator as running";
    EXPECT_EQ(window->Button_SIN->palette().color(QPalette::Active, QPalette::ButtonText), QColor(50, 205, 50));

    window->Button_MTTS->click();
    EXPECT_EQ(ValueOf(DeviceSettings->Mtts.State), 1);
    EXPECT_EQ(ValueOf(DeviceSettings->Sin.State), 0);
    RunBlocks(8);
    EXPECT_EQ(EmuGenMode, EmuGenMtts);
    EXPECT_EQ(SignalKind, 3);
    EXPECT_EQ(ValueOf(DeviceSettings->Mtts.State), 2);
    form.MdiArea->tileSubWindows();
    SaveScreenshot(form, QStringLiteral("settings_demo_mtts"));

    window->Button_SIN->click();
    RunBlocks(8);
    EXPECT_EQ(EmuGenMode, EmuGenSin);
    EXPECT_EQ(SignalKind, 1);
    EXPECT_EQ(ValueOf(DeviceSettings->Mtts.State), 0);

    // Stop blocks every generator and the window shows it.
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(ValueOf(DeviceSettings->Sin.State), 0);
    EXPECT_NE(window->Button_SIN->palette().color(QPalette::Active, QPalette::ButtonText), QColor(50, 205, 50));
}

// On a first start (the main window at its first size, 1024x700) the settings window opens fitted into
// the main window's area; a page that does not fit scrolls, and no control on any page is drawn smaller
// than its text, also in a window made smaller still. The selective page's Start and Stop are reached.
TEST_F(SettingsDemoTest, EveryPageScrollsRatherThanSquashItsControls) {
    ASSERT_TRUE(installed.SetDev) << "the program registers no settings window";
    TMainForm &form = Start(); // at its first size, as wide as a narrower screen lets it be
    form.show();
    ASSERT_EQ(form.height(), 700);
    form.findChild<QAction *>(QStringLiteral("N_CommonCtrl"))->trigger();
    auto *window = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
    ASSERT_NE(window, nullptr);
    QMdiSubWindow *frame = form.SubWindowOf(window);
    ASSERT_NE(frame, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.MdiArea->viewport()->rect().contains(frame->geometry()));

    const QSize sizes[] = {frame->size(), QSize(520, 360)};
    for (const QSize &size : sizes) {
        frame->resize(size);
        for (int index = 0; index < window->PageControl1->count(); ++index) {
            QWidget *page = window->PageControl1->widget(index);
            window->PageControl1->setCurrentIndex(index);
            QCoreApplication::processEvents();
            const std::string where = page->objectName().toStdString() + " at " + std::to_string(size.width()) + 'x' +
                                      std::to_string(size.height());
            const QStringList squashed = SquashedControls(*page);
            EXPECT_TRUE(squashed.isEmpty()) << where << ": " << squashed.join(QStringLiteral("; ")).toStdString();
            if (size == sizes[0])
                SaveScreenshot(form, QStringLiteral("settings_first_start_") + page->objectName());
        }
    }

    // The selective page's Start and Stop lie below the small window's edge: the page scrolls to them.
    window->PageControl1->setCurrentWidget(window->TabSheet_Mirvak);
    QCoreApplication::processEvents();
    auto *scroll = window->TabSheet_Mirvak->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    for (const char *name : {"Btn_Mirvak_Start", "Btn_Mirvak_Stop"}) {
        auto *button = window->TabSheet_Mirvak->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        scroll->ensureWidgetVisible(button);
        QCoreApplication::processEvents();
        const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << name;
    }
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
}

} // namespace

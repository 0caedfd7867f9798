#include "ControlBarChecks.h"
#include "MainFixture.h"
#include "SimulatedInstrument.h"
#include "support/QStringPrinting.h"
#include "support/ScreenOfSize.h"
#include "support/Screenshot.h"

#include "link/InstrumentIdent.h"
#include "shell/StatusBar2.h"

#include <QApplication>
#include <QToolBar>

namespace {

// What of a band or panel is cut: each shown control of the control bar's bands narrower than its
// contents or pushed out of its band, and each status panel narrower than its text.
QStringList CutContents(TMainForm &form) {
    QStringList cut = CutBandControls(form);
    TStatusBar2 &bar = *form.StatusBar2;
    for (int panel : {0, 1, 2})
        if (bar.PanelRect(panel).width() < bar.FittedWidth(bar.PanelText(panel)))
            cut << QStringLiteral("status panel %1").arg(panel);
    return cut;
}

class BandsSimTest : public MainWindowTest {};

// The first power reading of a measurement gives "Питание" its plug or battery; its band and every other
// band grow with what they show, so that the measurement time beside it and the counters stay whole, and
// the bands of the row move aside for it.
TEST_F(BandsSimTest, NoBandIsCutOnceThePowerIsRead) {
    Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start();
    form.resize(1024, 700);
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(CutContents(form), QStringList());
    ASSERT_TRUE(form.Button_Power->icon().isNull());
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !form.Button_Power->icon().isNull(); }));
    ASSERT_TRUE(WaitUntil([&] { return form.Panel_Time->text() != QStringLiteral("00:00:00"); }));
    // The bands make room once the grown texts are laid out, which a busy machine may come to later.
    EXPECT_TRUE(WaitUntil([&] { return CutContents(form).isEmpty(); })) << CutContents(form).join(u'\n').toStdString();
    SaveScreenshot(form, QStringLiteral("bands_after_power_reading"));
    const QRect power = form.StatusBar2->PanelRect(4);
    EXPECT_GE(power.width(), form.ImageLists.ImageList_Power.Image(form.PowerWatch.BatteryIcon).width() + 2);
    // The bands of the row stand apart.
    const QList<QToolBar *> bands = form.ControlBar1->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
    for (QToolBar *a : bands)
        for (QToolBar *b : bands)
            if (a != b && a->isVisible() && b->isVisible())
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " on " << b->objectName().toStdString();
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// In technology mode the fault band holds "Сервис" and the link's counters beside the power button and the
// running time: after a measurement on the instrument, every generator's and meter mode's summary still
// leaves every band inside the bar and within reach at 1024 pixels.
TEST_F(BandsSimTest, EverySummaryLeavesTheCountersInsideTheBarInTechnologyMode) {
    if (!OnScreenOfSize({1024, 768}))
        return;
    Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start({QStringLiteral("/technology")});
    form.show();
    QApplication::processEvents();
    form.resize(1024, 768);
    QApplication::processEvents();
    ASSERT_EQ(form.ControlBar1->width(), 1024);
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_TRUE(form.TlB_Tech->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return form.Panel_Time->text() != QStringLiteral("00:00:00"); }));
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    QApplication::processEvents();
    ForEachSummary([&](const std::string &summary) {
        const QStringList cut = CutBands(form);
        EXPECT_TRUE(cut.isEmpty()) << summary << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
    });
    SaveScreenshot(form, QStringLiteral("bands_technology_counters"));
}

} // namespace

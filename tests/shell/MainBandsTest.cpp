#include "ControlBarChecks.h"
#include "MainFixture.h"
#include "support/ScreenOfSize.h"
#include "support/Screenshot.h"

#include "engine/EngineBuffers.h"
#include "shell/SummaryButton.h"

#include <QApplication>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace {

struct BarCase {
    const char *name;
    QStringList arguments;
};

class ControlBarTest : public MainWindowTest, public ::testing::WithParamInterface<BarCase> {
protected:
    TMainForm &StartAt(int width, int height) {
        FreeAnalysisBuffers();
        TMainForm &form = Start(GetParam().arguments);
        form.show();
        QApplication::processEvents();
        form.resize(width, height);
        QApplication::processEvents();
        EXPECT_EQ(form.ControlBar1->width(), width);
        return form;
    }
};

std::map<QString, QRect> BandPlaces(const TMainForm &form) {
    std::map<QString, QRect> places;
    for (QWidget *band : std::initializer_list<QWidget *>{form.ToolBar_Menu, form.PageControl1, form.ToolBar_SelfGen,
                                                          form.ToolBar_SelfMeter, form.ToolBar_Error})
        places[band->objectName()] = band->geometry();
    places[QStringLiteral("bar")] = form.ControlBar1->geometry();
    return places;
}

// On the smallest screen the program is made for, every generator's and meter mode's summary leaves each
// band of the control bar inside it, whole and within reach: a band that has no room left in its row goes
// to a row below, and comes back once the room is there again (a shorter summary, a wider window).
TEST_P(ControlBarTest, EverySummaryLeavesEveryBandInsideTheBar) {
    if (!OnScreenOfSize({1280, 800}))
        return;
    TMainForm &form = StartAt(1024, 768);
    ASSERT_EQ(CutBands(form), QStringList());
    ASSERT_EQ(form.TlB_Tech->isVisible(), TechnologyMode);
    const std::map<QString, QRect> first = BandPlaces(form);
    const QString generator = form.ToolButton1->text();
    const QString meter = form.ToolButton20->text();
    int grown = 0;
    ForEachSummary([&](const std::string &summary) {
        const QStringList cut = CutBands(form);
        EXPECT_TRUE(cut.isEmpty()) << summary << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
        grown += form.ControlBar1->height() > first.at(QStringLiteral("bar")).height();
    });
    EXPECT_GT(grown, 0) << "no summary needed another row: the case shows nothing";
    SaveScreenshot(form, QStringLiteral("bands_grown_") + QLatin1String(GetParam().name));
    // The widest summaries at other widths of the window, and back.
    for (int width : {1280, 1100, 1024}) {
        form.resize(width, 768);
        QApplication::processEvents();
        EXPECT_EQ(CutBands(form), QStringList()) << width;
    }
    ConnectionView()->SetGeneratorSummary(generator, 0);
    ConnectionView()->SetMeterSummary(meter);
    QApplication::processEvents();
    EXPECT_EQ(BandPlaces(form), first) << "the bands do not come back to their places";
}

// A summary wider than the whole bar ends in "…" and shows whole in its hint; its text, which the
// printouts read, stays whole.
TEST_P(ControlBarTest, ASummaryWiderThanTheBarIsCutShortAndShownWholeInItsHint) {
    if (!OnScreenOfSize({1024, 768}))
        return;
    TMainForm &form = StartAt(1024, 768);
    const QString whole = QStringLiteral("600.00 Ом (низ.)\\") + QString(200, u'Ш');
    ConnectionView()->SetGeneratorSummary(whole, 1);
    ConnectionView()->SetMeterSummary(whole);
    QApplication::processEvents();
    SaveScreenshot(form, QStringLiteral("bands_summary_cut_") + QLatin1String(GetParam().name));
    EXPECT_EQ(CutBands(form), QStringList());
    for (QToolButton *button : {form.ToolButton1, form.ToolButton20}) {
        auto *summary = dynamic_cast<TSummaryButton *>(button);
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->text(), whole);
        EXPECT_TRUE(summary->ShownText().endsWith(u'…')) << summary->ShownText().toStdString();
        EXPECT_TRUE(whole.startsWith(summary->ShownText().chopped(1)));
        EXPECT_LE(summary->fontMetrics().horizontalAdvance(summary->ShownText()), summary->width());
        EXPECT_EQ(summary->HintText(), whole);
    }
    // A summary that fits again shows whole, and its hint is the button's own.
    ConnectionView()->SetGeneratorSummary(QStringLiteral("600.00 Ом\\SIN\\0.00 дБм0\\1.02 кГц"), 1);
    QApplication::processEvents();
    auto *summary = dynamic_cast<TSummaryButton *>(form.ToolButton1);
    EXPECT_EQ(summary->ShownText(), summary->text());
    EXPECT_EQ(summary->HintText(), QStringLiteral("Генератор"));
    EXPECT_EQ(CutBands(form), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Demo, ControlBarTest,
                         ::testing::Values(BarCase{"demo", {QStringLiteral("/demo")}},
                                           BarCase{"technology", {QStringLiteral("/demo"), QStringLiteral("/technology")}}),
                         [](const ::testing::TestParamInfo<BarCase> &info) { return std::string(info.param.name); });

} // namespace

/*
 * Checks that the MTTS impedance protocol files the same curves that its graph windows show. The
 * fixture adds the program's own graph-window factory on top of the demo setup. The test switches
 * on analysis and protocol output for the R, X and |Z| rows and settles the simulated instrument
 * on 1 kOhm with 10 nF. It then opens the three graph windows, waits until each has drawn more
 * than 50 points, and snapshots them. Finally it files the protocol and compares the data page's
 * tables with the snapshots, point by point.
 */
#include "DemoFixture.h"
#include "FiledCurves.h"
#include "MttsImpedanceRun.h"

#include "engine/ResultArrays.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "protocols/Form_cmt.h"
#include "shell/WindowRegistries.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The MTTS impedance meter on the simulated instrument with the program's own graph windows.
class MttsProtocolTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        // Without the program's graph factory, ShowGraphWindow would produce no TForm_Graphic for
        // OpenGraphWindow to find.
        WindowFactories.Graph = installed.Graph;
    }
};

// The protocol of the MTTS impedance meter files the curves its graph windows show: the data page's tables of
// R, X and |Z| of 1 kOhm with 10 nF across hold every line of the windows, frequency and value, as the page writes
// numbers.
TEST_F(MttsProtocolTest, TheProtocolFilesTheMttsImpedanceTheGraphsShow) {
    SimInstrument &sim = Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start();
    // Clears any messages from start-up, so the empty check before filing only sees messages
    // raised by the measurement and the protocol.
    messages.clear();
    form.resize(1600, 1000);
    form.show();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    std::vector<int32_t> kinds;
    const MttsImpedanceSetup setup{{"t3-135-m10-640-r2", 3, 135, -10, 256, 2}, 240, MttsCalibration::None};
    ASSERT_NO_FATAL_FAILURE(StartMttsImpedance(form, sim, setup, kinds, messages));
    const struct {
        int kind;
        const char *caption;
    } curves[] = {{14, "МЧС: R"}, {15, "МЧС: X"}, {8, "МЧС: Z"}};
    const ParameterTable mtts = ParameterTableOf(3);
    std::vector<std::pair<ParamDescriptor *, ParamSettings>> changed;
    for (const auto &curve : curves) {
        ParamDescriptor *row = std::find_if(mtts.Rows, mtts.Rows + mtts.RowCount,
                                            [&](const ParamDescriptor &r) { return r.GraphKind == curve.kind; });
        ASSERT_NE(row, mtts.Rows + mtts.RowCount) << curve.kind;
        // Keeps each row's original settings, so they can be put back once the protocol is filed.
        changed.emplace_back(row, row->Settings);
        WritableRowSettings(*row).Analyse = 1;
        WritableRowSettings(*row).Protocol = 1;
    }
    // The windows stay as opened whatever kind the blocks are taken for.
    const int16_t arrange = ProgramSettings.AutoWindowChange;
    WritableProgramSettings().AutoWindowChange = 0;
    ASSERT_TRUE(Settle(sim, kinds, {1000, 10e-9}));
    for (const auto &curve : curves) {
        form.CurrentIndex = curve.kind;
        ASSERT_NE(form.ShowGraphWindow(), nullptr) << curve.kind;
    }
    kinds.clear();
    // Clearing the kinds first means the wait counts only blocks that arrive after the windows are
    // open, so each window gets fresh data.
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 3; }, 60));
    std::vector<std::vector<std::pair<double, double>>> shown;
    for (const auto &curve : curves) {
        const TForm_Graphic *graph = OpenGraphWindow(curve.kind);
        ASSERT_NE(graph, nullptr) << curve.kind;
        ASSERT_TRUE(WaitUntil([&] { return Shown(*graph).size() > 50; }, 60))
            << curve.kind << ' ' << ResultArrays.Resistance[5] << ' ' << graph->Series()->Count();
    }
    for (const auto &curve : curves)
        shown.push_back(Shown(*OpenGraphWindow(curve.kind)));
    // Answers the comment dialog automatically, so the Protocol button does not block waiting for
    // the user.
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
    form.Button_Protocol->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    const QString folder = dir.path(QStringLiteral("Протоколы/"));
    StopAndFileProtocolInto(form, folder);
    // Settings are restored before the checks on the filed page, so a failing check there does not
    // leave analysis switched on.
    for (const auto &[row, settings] : changed)
        WritableRowSettings(*row) = settings;
    WritableProgramSettings().AutoWindowChange = arrange;
    const QString page = FiledDataPage(folder);
    ASSERT_FALSE(page.isEmpty()) << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
    for (std::size_t c = 0; c < std::size(curves); ++c) {
        const auto filed = FiledCurve(page, QString::fromUtf8(curves[c].caption));
        ASSERT_GT(shown[c].size(), 50u) << curves[c].caption;
        ASSERT_EQ(filed.size(), shown[c].size()) << curves[c].caption;
        for (std::size_t i = 0; i < filed.size(); ++i) {
            // The frequency must match to 0.1% of the shown value, for example within 0.1 at 100
            // kHz.
            EXPECT_NEAR(filed[i].first, shown[c][i].first, 1e-3 * shown[c][i].first) << curves[c].caption;
            // The extra 0.01 lets values near zero pass. A shown X of 2.5 gives a tolerance of
            // 0.0025 + 0.01 = 0.0125.
            EXPECT_NEAR(filed[i].second, shown[c][i].second, 1e-3 * std::fabs(shown[c][i].second) + 0.01)
                << curves[c].caption << ' ' << shown[c][i].first << " kHz";
        }
    }
}

} // namespace

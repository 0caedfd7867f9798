/*
 * Each test sets the engine's global state (SignalKind, EngineBuffers, device settings, the
 * GraphSources providers) and then opens a TForm_Graphic of one graph kind through the fixture's
 * Open. Most tests then call RedrawGraph and check the chart's series, axes and value table.
 * Export tests replace the file dialog with SetChartDialogs and the message boxes with
 * SetMessageBoxHandler; those that install a handler restore it by passing an empty one. Other
 * tests cover what R9.ini stores, the wheel, how cells map to points, how cell clicks bind points
 * to time diagrams, and how the echo tables fit on the screens in ProgramScreens.
 */
#include "GraphWindowFixture.h"

#include "chart/Chart.h"
#include "chart/ChartlibChart.h"
#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/NoiseMeasurement.h"
#include "engine/TimeSeries.h"
#include "engine/catalogue/GraphKindTable.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/Cp1251.h"
#include "platform/FileErrorText.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "support/FileDialogUser.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrinting.h"
#include "support/ScreenOfSize.h"
#include "support/ScreenSizes.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"
#include "views/Fgraph.h"
#include "views/GraphHost.h"
#include "views/GraphSources.h"

#include "support/TempProgramDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

TEST_F(GraphWindow, OscillogramDrawsAtMostTwoPointsPerPixelAndHidesItsTable) {
    SignalKind = 1;
    Analyse(0, 1);
    for (int i = 0; i < 2048; ++i) {
        // Each sample is 1000/2560 apart, so the 2048 samples span 2048 × 0.390625 = 800, which is
        // the bottom axis maximum checked below.
        EngineBuffers.SampleTimeAxis[i] = float(i) * 1000.0f / 2560;
        EngineBuffers.SampleVolts[i] = float(std::sin(i * 0.05));
    }
    TForm_Graphic &w = Open(0);
    EXPECT_EQ(w.windowTitle(), "Осциллограмма");
    w.RedrawGraph();
    EXPECT_TRUE(w.Table1->isHidden());
    EXPECT_TRUE(w.HasValue());
    const int pixels = w.Chart1->ChartWidth();
    ASSERT_GT(pixels, 100);
    // The series is thinned to at most two points per pixel column, plus two, yet keeps more than
    // one per column.
    EXPECT_LE(w.Series()->Count(), 2 * pixels + 2);
    EXPECT_GT(w.Series()->Count(), pixels);
    EXPECT_DOUBLE_EQ(w.Chart1->BottomAxis().Maximum(), 800);
}

TEST_F(GraphWindow, SpectrumFillsItsTableAndColoursTheBandAndTheTone) {
    SignalKind = 1;
    EngineBuffers.ToneBin1 = 120;
    FillSpectrum(1024);
    TForm_Graphic &w = Open(1);
    w.RedrawGraph();
    ASSERT_FALSE(w.Table1->isHidden());
    const TGraphValueTable &t = w.ValueTable();
    // The 1023 points fill the table one column pair after another, six pairs across: 1028 / 6 =
    // 171 data rows, plus the caption row, 172 in all.
    EXPECT_EQ(t.RowCount(), (1023 + 5) / 6 + 1);
    EXPECT_EQ(t.Cell(0, 0), "кГц");
    // The first x is one display step of 1.25, not 0.
    EXPECT_EQ(t.Cell(0, 1), "1.25"); // the spectra skip display point 0
    EXPECT_EQ(t.Cell(1, 1), FormatValue(EngineBuffers.PowerSpectrum[1]));
    const int rows = t.RowCount() - 1;
    // Column pair two starts where pair one's rows run out, so its first value is point 1 + rows.
    EXPECT_EQ(t.Cell(3, 1), FormatValue(EngineBuffers.PowerSpectrum[1 + rows]));
    EXPECT_TRUE(w.HasValue());

    const TChartSeries &s = *w.Series();
    bool band = false, tone = false, plain = false;
    for (int i = 0; i < s.Count(); ++i) {
        const QColor c = s.ValueColor(i);
        band = band || c == QColor(255, 0, 0);
        tone = tone || c == QColor(0, 0, 255);
        plain = plain || c == QColor(0xFF, 0xCB, 0xC0);
    }
    EXPECT_TRUE(band && tone && plain);
    // One display step beyond the last point.
    EXPECT_NEAR(s.XValue(s.Count() - 1), 2 * 1023 * 1.25 - 1022 * 1.25 - 0.625, 1e-3);
    SaveScreenshot(w, QStringLiteral("graph_spectrum"));
}

TEST_F(GraphWindow, SpectrumTableStaysHiddenBelowItsMinimumStep) {
    SignalKind = 1;
    // With the minimum step raised to 8 and the step index set to 4, the table is expected to stay
    // hidden after a redraw.
    SpectrumTableMinStep = 8;
    WritableDeviceSettings().SpectrumStepIndex = 4;
    FillSpectrum(256);
    TForm_Graphic &w = Open(1);
    w.RedrawGraph();
    EXPECT_TRUE(w.Table1->isHidden());
}

TEST_F(GraphWindow, PhasogramIsShownOnlyWhileNoiseIsMeasured) {
    Analyse(17, 5);
    // Settings that call for a phasogram, so that the table has room for the curve.
    WritableDeviceSettings().Phasogram = 1;
    // These settings make the table size come from the planned phasogram (see the test that sizes
    // it by the settings) rather than from the 13 points of the last block.
    WritableDeviceSettings().AdcSize = 32768;
    WritableDeviceSettings().PhasogramRef = 2560.0f / 3000;
    EngineBuffers.NoiseCurveLength = 13;
    for (int i = 0; i < 13; ++i) {
        // The x values run 0, 30, …, 360, so the bottom axis maximum is 360. Row 2 of the table
        // then holds point 1: x 30 and value −41.
        EngineBuffers.NoiseCurves[4][i] = 30.0f * float(i);
        EngineBuffers.NoiseCurves[1][i] = -40.0f - float(i);
    }
    SignalKind = 5;
    TForm_Graphic &w = Open(17);
    w.RedrawGraph();
    EXPECT_DOUBLE_EQ(w.Chart1->BottomAxis().Maximum(), 360);
    EXPECT_EQ(w.ValueTable().Cell(0, 2), "30.00");
    EXPECT_EQ(w.ValueTable().Cell(1, 2), "-41.00");
    EXPECT_TRUE(w.HasValue());

    // Once the signal kind is no longer the noise one, a redraw clears the series and the cells
    // and reports no value.
    SignalKind = 1;
    w.RedrawGraph();
    EXPECT_EQ(w.ValueTable().Cell(1, 2), "");
    EXPECT_EQ(w.Series()->Count(), 0);
    EXPECT_FALSE(w.HasValue()); // "Не измеряется"
}

TEST_F(GraphWindow, SelectiveLevelsPackTheirTableAndMarkTheMeasuredToneWithinTheList) {
    Analyse(21, 6);
    static const float x[] = {100, 110, 120, 130};
    // 110 kHz sits at −300, the floor. The table leaves it out, so three x/value pairs fill
    // columns 0–5 of row 1 and column 6 stays empty.
    static const float y[] = {-20, -300, -35, -50};
    GraphSources.Selective = [](int kind) -> std::optional<TCurveArrays> {
        if (kind != 21)
            return std::nullopt;
        return TCurveArrays{x, y, 4};
    };
    // Between two bins the search answers -1; the window keeps its reads inside the list.
    GraphSources.SelectiveFindBin = [](float) { return -1; };
    // The frequency row is found by its caption, including the trailing newline, and given the
    // measured value 105.
    const ParameterTable mirvak = ParameterTableOf(6);
    for (int32_t i = 0; i < mirvak.RowCount; ++i)
        if (QString::fromUtf8(mirvak.Rows[i].Caption) == "Частота,кГц\n")
            mirvak.Rows[i].Result.Value = 105;
    WritableDeviceSettings().Mirvak.SubMode = 1;
    WritableDeviceSettings().Mirvak.B = 10;
    WritableDeviceSettings().Mirvak.Fc1 = 100;
    WritableDeviceSettings().Mirvak.FcN = 130;
    SignalKind = 6;
    TForm_Graphic &w = Open(21);
    w.RedrawGraph();
    const TGraphValueTable &t = w.ValueTable();
    EXPECT_EQ(t.Cell(0, 1), "100.00");
    EXPECT_EQ(t.Cell(2, 1), "120.00");
    EXPECT_EQ(t.Cell(5, 1), "-50.00");
    EXPECT_EQ(t.Cell(6, 1), "");
    EXPECT_TRUE(w.HasValue());

    // Without its holder the window keeps what it shows.
    GraphSources.Selective = {};
    // The count is taken before the redraw so that the series can be compared with what was shown
    // while the holder was there.
    const int shown = w.Series()->Count();
    w.RedrawGraph();
    EXPECT_EQ(w.Series()->Count(), shown);
    EXPECT_EQ(t.Cell(0, 1), "100.00");
}

TEST_F(GraphWindow, DefaultXRangeKeepsAZoomInsideTheFullRange) {
    SignalKind = 1;
    FillSpectrum(1024);
    TForm_Graphic &w = Open(1);
    // This zoom lies inside the full range, so resetting the default range leaves it as it is.
    w.Chart1->BottomAxis().SetMinMax(200, 300);
    w.SetDefaultXRange(false);
    EXPECT_DOUBLE_EQ(w.Chart1->BottomAxis().Minimum(), 200);
    // At a sample rate of 500 the full range ends at 250. The 200–300 zoom now sticks out, so the
    // axis goes back to the full 0–250.
    WritableDeviceSettings().SampleRate = 500;
    w.SetDefaultXRange(false);
    EXPECT_DOUBLE_EQ(w.Chart1->BottomAxis().Maximum(), 250);
    EXPECT_DOUBLE_EQ(w.Chart1->BottomAxis().Minimum(), 0);
}

TEST_F(GraphWindow, WheelShiftsTheLeftAxisByWholeSteps) {
    SignalKind = 1;
    FillSpectrum(1024);
    TForm_Graphic &w = Open(1);
    w.RedrawGraph();
    TChartAxis &left = w.Chart1->LeftAxis();
    left.SetMinMax(-100, -20);
    w.Chart1->Repaint();
    const double before = left.Minimum();
    const double span = left.Maximum() - left.Minimum();
    // 240 is two notches of 120. The axis moves down by whole steps and keeps its span.
    w.MouseWheel(240);
    EXPECT_LT(left.Minimum(), before);
    EXPECT_NEAR(left.Maximum() - left.Minimum(), span, 1e-9);
    const double afterTwo = before - left.Minimum();
    left.SetMinMax(-100, -20);
    w.Chart1->Repaint();
    // From the same start, one notch moves half as far as two.
    w.MouseWheel(120);
    EXPECT_NEAR(before - left.Minimum(), afterTwo / 2, 1e-9);
    w.MouseWheel(60); // less than a notch moves nothing
    EXPECT_NEAR(before - left.Minimum(), afterTwo / 2, 1e-9);
}

TEST_F(GraphWindow, TableExportsAsTextAndAsHtmlAndACancelWritesNothing) {
    SignalKind = 1;
    FillSpectrum(400);
    TForm_Graphic &w = Open(1);
    w.RedrawGraph();
    QString answer;
    TChartDialogs dialogs;
    dialogs.askSaveFileName = [&answer](QWidget *, const TSaveDialogRequest &) { return answer; };
    SetChartDialogs(dialogs);

    answer = dir.path("spectrum.txt");
    w.N_TableSaveClick();
    const QByteArray text = dir.read("spectrum.txt");
    EXPECT_TRUE(text.startsWith(ToCp1251(QStringLiteral("==Сел.уровни\n==кГц дБм0 \n1.25 "))));
    // The table has two header lines and then one line per point: 400 points minus the skipped
    // point 0 leaves 399.
    EXPECT_EQ(text.count('\n'), 2 + 399);

    answer = dir.path("spectrum.html");
    w.N_TableSaveClick();
    const QByteArray html = dir.read("spectrum.html");
    EXPECT_TRUE(
        html.startsWith("<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">"));
    EXPECT_TRUE(html.contains(ToCp1251(QStringLiteral("Сел.уровни"))));
    EXPECT_EQ(html.count("<p></p>"), 2); // 399 points in rows of five: 80 rows, three tables

    // An empty answer stands for a cancelled dialog.
    answer.clear();
    pauses.clear();
    w.N_TableSaveClick();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    // Even on cancel the window pauses (true) before the dialog and resumes (false) after it.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

// A table without points is told before any file dialog and writes no file; so is one whose points are
// gone when the dialog closes.
TEST_F(GraphWindow, ATableWithoutPointsIsToldAndWritesNoFile) {
    std::vector<MessageRequest> messages;
    SetMessageBoxHandler([&messages](const MessageRequest &request) {
        messages.push_back(request);
        return int(IdOk);
    });
    int offered = 0;
    TChartDialogs dialogs;
    dialogs.askSaveFileName = [this, &offered](QWidget *, const TSaveDialogRequest &) {
        ++offered;
        return dir.path("table.txt");
    };
    SetChartDialogs(dialogs);
    // Each case is a kind that opens and has its row but has nothing to export: no points, or no
    // provider for its curve.
    const struct {
        const char *name;
        int signalKind, kind, points;
    } cases[] = {{"spectrum without points", 1, 1, 0},
                 {"reflections without their holder", 4, 3, 400},
                 {"selective curve without its holder", 6, 21, 400}};
    // The engine registers the echo table's provider at start; taken away, the reflectograms have no holder
    // (as after an earlier test of this fixture, whose end clears every provider).
    GraphSources.Reflections = {};
    for (const auto &c : cases) {
        SignalKind = c.signalKind;
        FillSpectrum(c.points);
        TForm_Graphic &w = Open(c.kind);
        ASSERT_NE(w.FindKindParam(), nullptr) << c.name;
        messages.clear();
        pauses.clear();
        offered = 0;
        w.N_TableSaveClick();
        // The message comes before any file name is asked for, and the pause still opens and
        // closes around it.
        EXPECT_EQ(offered, 0) << c.name;
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text, QStringLiteral("Нет данных!")) << c.name;
        EXPECT_EQ(messages[0].caption, QStringLiteral("Внимание!")) << c.name;
        EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << c.name;
    }

    SignalKind = 1;
    FillSpectrum(400);
    TForm_Graphic &w = Open(1);
    // The spectrum is emptied while the dialog is open, so the check for points has to be repeated
    // once the dialog has closed.
    dialogs.askSaveFileName = [this](QWidget *, const TSaveDialogRequest &) {
        FillSpectrum(0);
        return dir.path("table.txt");
    };
    SetChartDialogs(dialogs);
    messages.clear();
    w.N_TableSaveClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Нет данных!"));
    SetMessageBoxHandler({});
    // No file named table was written by any case.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("table")).isEmpty());
}

// Qt's real dialog: the type chosen gives the bare name its extension, and the extension decides text or
// HTML. The report folder is kept once a table is written there, and not after a write that failed.
TEST_F(GraphWindow, TheTypeChosenInTheRealDialogDecidesTheTableExport) {
    SignalKind = 1;
    FillSpectrum(400);
    TForm_Graphic &w = Open(1);
    w.RedrawGraph();
    QDir().mkpath(dir.path("Report"));
    QString maskFolder = dir.path("Masks/");
    QString reportFolder = dir.path("Report/");
    // The window reads and updates these folders through pointers, so the test sees any change in
    // reportFolder.
    GraphHost.DirMaskFile = [&maskFolder] { return &maskFolder; };
    GraphHost.DirReport = [&reportFolder] { return &reportFolder; };
    const struct {
        const char *type, *file;
        QByteArray start;
    } cases[] = {{"*.txt", "Report/spectrum.txt", ToCp1251(QStringLiteral("==Сел.уровни\n==кГц дБм0 \n1.25 "))},
                 {"*.html", "Report/spectrum.html", QByteArray("<HTML><HEAD><META")}};
    for (const auto &c : cases) {
        // The dialog user types the bare name "spectrum" and picks the given type. The extension
        // comes from that type and decides whether the file is text or HTML.
        FileDialogUser user({QStringLiteral("spectrum")}, {}, {QString::fromLatin1(c.type)});
        w.N_TableSaveClick();
        EXPECT_EQ(user.offered, 1) << c.file;
        // The type box offers exactly these two filters, text first.
        EXPECT_EQ(user.typeBox,
                  (QStringList{QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("Файл (*.html)")}));
        const QByteArray bytes = dir.read(QString::fromLatin1(c.file));
        EXPECT_TRUE(bytes.startsWith(c.start)) << c.file << ": " << bytes.left(60).toStdString();
    }
    EXPECT_EQ(QDir(dir.path("Report")).entryList(QDir::Files).size(), 2);

    // The folder is set again before the failing write, so the check below sees only what that
    // write did to it.
    reportFolder = dir.path("Report/");
    TChartDialogs standIn;
    // The folder "missing" does not exist, so this write fails. The message it raises is answered
    // OK.
    standIn.askSaveFileName = [this](QWidget *, const TSaveDialogRequest &) { return dir.path("missing/t.txt"); };
    SetChartDialogs(standIn);
    SetMessageBoxHandler([](const MessageRequest &) { return int(IdOk); });
    w.N_TableSaveClick();
    SetMessageBoxHandler({});
    EXPECT_EQ(reportFolder, dir.path("Report/"));
}

// A table export over an older file that it does not fit beside (a file-size limit) leaves the older file
// whole and names it in the message.
TEST_F(GraphWindow, ATableExportThatDoesNotFitKeepsTheOlderFile) {
    SignalKind = 1;
    FillSpectrum(400);
    TForm_Graphic &w = Open(1);
    w.RedrawGraph();
    TChartDialogs dialogs;
    dialogs.askSaveFileName = [this](QWidget *, const TSaveDialogRequest &) { return dir.path("spectrum.txt"); };
    SetChartDialogs(dialogs);
    std::vector<QString> messages;
    SetMessageBoxHandler([&messages](const MessageRequest &request) {
        messages.push_back(request.text);
        // Every message box is answered Yes, so any question asked lets the export go ahead.
        return int(IdYes);
    });
    dir.write("spectrum.txt", "older table");
    {
        // The limit holds only inside this block, so only this export runs into EFBIG.
        const FileSizeLimit limit(1000);
        w.N_TableSaveClick();
    }
    SetMessageBoxHandler({});
    EXPECT_EQ(dir.read("spectrum.txt"), "older table");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              QStringLiteral("Не могу открыть файл ") + dir.path("spectrum.txt") + u'\n' + FileErrorText(EFBIG));
    // Apart from the older table, no file is left in the folder, hidden files included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("spectrum.txt")});
}

TEST_F(GraphWindow, StylesAndRangesComeBackFromR9Ini) {
    SignalKind = 1;
    FillSpectrum(1024);
    {
        TForm_Graphic &w = Open(1);
        w.Chart1->SetBackColor(QColor(0x10, 0x20, 0x30));
        w.BandColour = 0x00FF00;
        w.Chart1->LeftAxis().SetMinMax(-70, 5);
        w.Chart1->BottomAxis().SetMinMax(100, 400);
        // Closing the window writes its look to R9.ini under the kind's caption.
        window.reset();
    }
    const QByteArray ini = dir.read("R9.ini");
    EXPECT_TRUE(ini.contains(ToCp1251(QStringLiteral("[Сел.уровни]"))));
    // 0x10, 0x20, 0x30 are stored as 0x302010 = 3153936: blue in the high byte and red in the low
    // byte.
    EXPECT_TRUE(ini.contains("Chart_BackColor=3153936"));
    TForm_Graphic &w = Open(1);
    EXPECT_EQ(w.Chart1->BackColor(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(w.BandColour, 0x00FF00);
    EXPECT_DOUBLE_EQ(w.Chart1->LeftAxis().Minimum(), -70);
    EXPECT_DOUBLE_EQ(w.Chart1->BottomAxis().Minimum(), 100);
    EXPECT_DOUBLE_EQ(w.Chart1->BottomAxis().Maximum(), 400);
}

// A phasogram window opened before the first NOISE block has room in its table for the whole phasogram
// the settings call for, not for the two points the last block left.
TEST_F(GraphWindow, ThePhasogramTableIsSizedByTheSettingsNotByTheLastBlock) {
    WritableDeviceSettings().Phasogram = 1;
    WritableDeviceSettings().AdcSize = 32768;
    WritableDeviceSettings().PhasogramRef = 2560.0f / 3000;
    EngineBuffers.NoiseCurveLength = 2;
    // The arguments match the settings above: ADC size 32768 and reference 2560/3000.
    const int32_t points = PlanPhasogram(2560, 32768, 100, 200, 2560.0f / 3000).Points;
    ASSERT_GT(points, 300);
    TForm_Graphic &w = Open(16);
    const int pairs = GraphKindTable[16].ColCount / 2;
    // The rows are the planned points divided over the kind's column pairs and rounded up, plus
    // the caption row.
    EXPECT_EQ(w.ValueTable().RowCount(), (points + pairs - 1) / pairs + 1);
    EXPECT_EQ(EngineBuffers.NoiseCurveLength, 2) << "opening a window changed the engine's state";
}

// The cell under a press: its point, and whether it is the point's x (1) or value (2) cell.
TEST_F(GraphWindow, CellsMapToTheirPoints) {
    SignalKind = 1;
    FillSpectrum(1024);
    TForm_Graphic &w = Open(1);
    w.RedrawGraph();
    const int rows = w.ValueTable().RowCount() - 1;
    struct Case {
        int column, row, count, result, index;
    };
    // Each case gives the result and point index for a cell. Row 0 (captions), column −1 and a row
    // beyond count give 0 and −1. Column 0 of row 1 is point 0's x cell (1) and column 1 its value
    // cell (2). Column 3 of row 2 is the second pair's value cell for its second point, rows + 1.
    const Case cases[] = {{0, 0, 1023, 0, -1}, {-1, 1, 1023, 0, -1},      {0, 1, 1023, 1, 0},
                          {1, 1, 1023, 2, 0},  {3, 2, 1023, 2, rows + 1}, {1, 5, 3, 0, -1}};
    for (const Case &c : cases) {
        int32_t index = -1;
        EXPECT_EQ(w.CellToPoint(c.column, c.row, index, 2, c.count), c.result) << c.column << "," << c.row;
        EXPECT_EQ(index, c.index) << c.column << "," << c.row;
    }
}

class GraphWindowOnScreen : public GraphWindow, public ::testing::WithParamInterface<QSize> {};

// The echo tables show every column with its caption whole beside the chart, at the window's size, on the
// screens the program is made for.
TEST_P(GraphWindowOnScreen, TheEchoTablesShowEveryCaptionWhole) {
    // Sizes this machine's screen cannot provide are passed over.
    if (!OnScreenOfSize(GetParam()))
        return;
    for (int kind : {3, 4}) {
        SCOPED_TRACE(kind);
        TForm_Graphic &w = Open(kind);
        // Column widths are only measured once the table is shown and its viewport has a width.
        ASSERT_TRUE(WaitUntil([&w] { return w.Table1->isVisible() && w.Table1->viewport()->width() > 0; }));
        const QHeaderView *header = w.Table1->horizontalHeader();
        const QFontMetrics metrics(header->font());
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < w.Table1->model()->columnCount(); ++column) {
            const QString caption = w.Table1->model()->headerData(column, Qt::Horizontal).toString();
            // Each column must end inside the viewport, so no horizontal scrolling is needed to
            // see it.
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                      w.Table1->viewport()->width())
                << caption.toStdString();
            // Each caption, with the header margin on both sides, must fit its section.
            EXPECT_LE(metrics.horizontalAdvance(caption) + 2 * margin, header->sectionSize(column))
                << caption.toStdString();
        }
        SaveScreenshot(w, ScreenShotName(QStringLiteral("echo_table_%1").arg(kind), GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GraphWindowOnScreen, ::testing::ValuesIn(ProgramScreens), ScreenCaseName);

// The echoes, the master characteristics and the selective-mode curves open no views from their cells.
TEST_F(GraphWindow, TablesWithoutCellViewsDisableTheirItems) {
    for (int kind : {3, 4, 18, 19, 21, 36}) {
        TForm_Graphic &w = Open(kind);
        // A Shift-click on the table prepares the cell menu, whose two views must then be
        // disabled.
        w.Table1MouseDown(Qt::LeftButton, {5, 5}, Qt::ShiftModifier);
        EXPECT_FALSE(w.NTextWin->isEnabled()) << kind;
        EXPECT_FALSE(w.NTimeDiag->isEnabled()) << kind;
    }
}

// A time diagram takes a point of a curve only where the curve's row has a parameter identity (100 and up): a
// deleted line switches its row's analysis off only for rows below 100, so a point of a row without one would be
// left analysed. The echo curves are the only ones whose rows have none and whose points have a unit: with the
// echoes in their tables, a Ctrl-click and the table menu's export bind nothing, where the spectrum's bind.
TEST_F(GraphWindow, OnlyCurvesWithAParameterIdentityExportPointsToATimeDiagram) {
    // Eight reflection rows give the echo tables points that can be clicked.
    const float delay[ReflectionRowCount] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float distance[ReflectionRowCount] = {100, 200, 300, 400, 500, 600, 700, 800};
    const float percent[ReflectionRowCount] = {50, 40, 30, 20, 10, 5, 2, 1};
    const float level[ReflectionRowCount] = {-6, -8, -10, -14, -20, -26, -34, -40};
    GraphSources.Reflections = [&] { return TReflectionRows{delay, distance, percent, level}; };
    FillSpectrum(400);
    // Time series bound by any case are released at the end, even after a failed assertion.
    const auto released = qScopeGuard([] { ReleaseAllTimeSeries(); });
    const struct {
        int kind, signalKind;
        bool binds;
    } cases[] = {{1, 1, true}, {3, 4, false}, {4, 4, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case starts with no time series, so the binding counted is only its own.
        ReleaseAllTimeSeries();
        SignalKind = c.signalKind;
        Analyse(c.kind, c.signalKind);
        TForm_Graphic &w = Open(c.kind);
        w.RedrawGraph();
        const ParamDescriptor *row = w.FindKindParam();
        ASSERT_NE(row, nullptr);
        ASSERT_GE(row->UnitGroup, 0) << "a point of the curve has a unit to be drawn in";
        EXPECT_EQ(row->ParamId >= 100, c.binds) << "the curve's row has a parameter identity";
        QModelIndex cell;
        const QAbstractItemModel *model = w.Table1->model();
        // The first cell that maps to a point is used. ValueTable rows are one past the model's
        // because of the caption row.
        for (int r = 0; r < model->rowCount() && !cell.isValid(); ++r)
            for (int column = 1; column < model->columnCount() && !cell.isValid(); ++column)
                if (w.ValueTable().PointOfCell(column, r + 1) >= 0)
                    cell = model->index(r, column);
        ASSERT_TRUE(cell.isValid()) << "the table shows the curve's points";
        w.Table1->scrollTo(cell);
        const QPoint at = w.Table1->visualRect(cell).center();
        // The Ctrl-click and the menu export act on the same point, so a kind that binds ends up
        // with exactly one series.
        QTest::mouseClick(w.Table1->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        w.NTimeDiagClick();
        int bound = 0;
        for (const std::unique_ptr<TimeSeries> &series : TimeSeriesSlots)
            if (series) {
                ++bound;
                EXPECT_EQ(series->ParamId, row->ParamId);
                EXPECT_EQ(series->GraphKind, c.kind);
            }
        EXPECT_EQ(bound, c.binds ? 1 : 0) << "the Ctrl-click and the menu's export take one point, once";
    }
}

// The selective levels' marks: none on the floor, the frequency to three decimals in the "X value" style.
TEST_F(GraphWindow, SelectiveLevelMarksLeaveTheFloorOut) {
    TForm_Graphic &w = Open(21);
    TChartSeries &s = *w.Series();
    s.Clear();
    s.AddXY(12.34567, -40);
    // −200 is the floor for the selective levels, so this point gets no mark in either style.
    s.AddXY(13.5, -200);
    s.SetMarks(true, TChartSeries::MarksXValue);
    // The X-value style rounds the frequency to three decimals: 12.34567 becomes 12.346.
    EXPECT_EQ(s.MarkText(0), QStringLiteral("12.346"));
    EXPECT_EQ(s.MarkText(1), QString());
    s.SetMarks(true, TChartSeries::MarksValue);
    EXPECT_EQ(s.MarkText(0), FormatValue(-40));
    EXPECT_EQ(s.MarkText(1), QString());
    // A spectrum window given the same floor value still marks it.
    TForm_Graphic &other = Open(1);
    other.Series()->Clear();
    other.Series()->AddXY(13.5, -200);
    other.Series()->SetMarks(true, TChartSeries::MarksValue);
    EXPECT_EQ(other.Series()->MarkText(0), FormatValue(-200)) << "only the selective levels leave the floor out";
}

} // namespace

namespace {

TEST_F(GraphWindow, AFirstOpeningShowsTheDefaultLook) {
    SignalKind = 5;
    // On a first opening nothing is stored yet, so every value comes from the defaults.
    TForm_Graphic &w = Open(0);
    EXPECT_EQ(w.Chart1->BackColor(), QColor(Qt::white));
    EXPECT_EQ(w.Series()->LineWidth(), 3);
    EXPECT_FALSE(w.Series()->PointerVisible());
    EXPECT_EQ(w.CursorColours[0], 0x0000FF);
    EXPECT_EQ(w.CursorColours[1], 0xFF0000);
    EXPECT_EQ(w.MaskColours[0], 0xFFFF00);
    EXPECT_EQ(w.MaskColours[1], 0x808000);
    EXPECT_EQ(w.MaskWidths[0], 1);
    EXPECT_EQ(w.CursorSet.Cursors[0], nullptr);
    // The left axis steps by the parameter's increment.
    ASSERT_NE(w.FindKindParam(), nullptr);
    EXPECT_DOUBLE_EQ(w.Chart1->LeftAxis().Increment(), w.FindKindParam()->Increment);
}

// A stored bottom range wider than the kind's on both sides comes back as the kind's range; while a
// peer analyser is linked the window always starts at the kind's full range.
TEST_F(GraphWindow, TheStoredBottomRangeGivesWayToTheKindsRange) {
    SignalKind = 1;
    FillSpectrum(1024);
    // The range is stored by closing the window and is read back on the second opening.
    const auto reopenWith = [this](double minimum, double maximum) -> TForm_Graphic & {
        Open(1).Chart1->BottomAxis().SetMinMax(minimum, maximum);
        window.reset();
        return Open(1);
    };
    // −100–2000 is wider than the kind's 0–1280 on both sides, so the kind's range replaces it.
    TChartAxis *bottom = &reopenWith(-100, 2000).Chart1->BottomAxis();
    EXPECT_DOUBLE_EQ(bottom->Minimum(), 0);
    EXPECT_DOUBLE_EQ(bottom->Maximum(), 1280);
    // This range is wider only on the left, so it comes back as stored.
    bottom = &reopenWith(-100, 400).Chart1->BottomAxis();
    EXPECT_DOUBLE_EQ(bottom->Minimum(), -100);
    EXPECT_DOUBLE_EQ(bottom->Maximum(), 400);

    // With a peer analyser linked, even a stored range inside the kind's range gives way to the
    // full 0–1280.
    WritableDeviceSettings().PeerConnectState = 1;
    bottom = &reopenWith(100, 400).Chart1->BottomAxis();
    EXPECT_DOUBLE_EQ(bottom->Minimum(), 0);
    EXPECT_DOUBLE_EQ(bottom->Maximum(), 1280);
}

} // namespace

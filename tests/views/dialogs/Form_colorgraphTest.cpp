/*
 * Checks the colour dialog that edits a graph series and its owner window. The fixture builds the
 * parameter catalogue, sets a sample rate and ADC size, allocates analysis buffers and opens a
 * graph window of a given kind. It also swaps the swatch colour picker for one that returns the
 * test's chosen colour. Each test builds a TForm_Color on an owner, sets its Series, calls Setup
 * with a kind and checks which swatches and width controls are enabled. It then applies the edits
 * with BitBtn1Click and reads them back from the series and the owner.
 */
#include "views/Form_colorgraph.h"

#include "chart/ChartSeries.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "support/Screenshot.h"
#include "views/Fgraph.h"
#include "views/Form_timediagr.h"
#include "views/masks/ColourSwatch.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

class GraphColourDialog : public ::testing::Test {
protected:
    void SetUp() override {
        BuildParamCatalogue();
        // The copy is restored in TearDown, so the sample rate and ADC size written below do not
        // carry into later tests.
        saved = *DeviceSettings;
        WritableDeviceSettings().SampleRate = 2560;
        WritableDeviceSettings().AdcSize = 2048;
        // A non-positive result means no buffers for these sizes, and the fatal assertion skips
        // the test body.
        ASSERT_GT(AllocAnalysisBuffers(false), 0);
        // Swatch clicks call AskColour, so no modal picker opens: each click takes whatever the
        // test put into chosen. The lambda captures this, so TearDown clears it.
        TColourSwatch::AskColour = [this](QWidget *, const QColor &) { return chosen; };
    }
    void TearDown() override {
        window.reset();
        TColourSwatch::AskColour = {};
        WritableDeviceSettings() = saved;
    }

    TForm_Graphic &Open(int kind) {
        window = std::make_unique<TForm_Graphic>(kind);
        // The unique_ptr owns the window, so Qt must not delete it on close as well, or reset
        // would delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return *window;
    }

    TDeviceSettings saved{};
    std::unique_ptr<TForm_Graphic> window;
    QColor chosen;
};

// The spectrum offers the band and the recognised signal, whose colours go back to its window.
TEST_F(GraphColourDialog, SpectrumHasThreeSwatches) {
    TForm_Graphic &graph = Open(1);
    graph.BandColour = 0x0000FF;
    graph.ToneColour = 0xFF0000;
    TForm_Color dialog(&graph);
    // The dialog edits whichever series it is handed, separately from the owner passed to Setup.
    dialog.Series = graph.Series();
    dialog.Setup(1, &graph);
    EXPECT_EQ(dialog.IsTimeDiagram, TForm_Color::OwnerKind::GraphWindow);
    for (QWidget *swatch : {static_cast<QWidget *>(dialog.Shape1), static_cast<QWidget *>(dialog.Shape2),
                            static_cast<QWidget *>(dialog.Shape3)})
        EXPECT_TRUE(swatch->isEnabled());
    EXPECT_EQ(dialog.Shape2->Colour(), 0x0000FF);
    EXPECT_EQ(dialog.Shape3->Colour(), 0xFF0000);
    // Kind 1 gives the three swatches but no width; the dialog reads the band and tone colours
    // from the window.
    EXPECT_FALSE(dialog.CSEdit_Width->isEnabled());
    dialog.show();
    SaveScreenshot(dialog, QStringLiteral("graph_colour_dialog"));

    const int widthBefore = graph.Series()->LineWidth();
    chosen = QColor(0, 0x80, 0);
    QTest::mouseClick(dialog.Shape2, Qt::LeftButton);
    dialog.BitBtn1Click();
    // Green 0x80 sits in the middle byte whatever the byte order, so the band becomes 0x008000;
    // the tone is kept because only Shape2 was clicked.
    EXPECT_EQ(graph.BandColour, 0x008000);
    EXPECT_EQ(graph.ToneColour, 0xFF0000);
    // With the width control disabled, applying leaves the series' width and pen as they were.
    EXPECT_EQ(graph.Series()->LineWidth(), widthBefore);
    EXPECT_TRUE(graph.Series()->PenVisible());
}

// A plain graph offers one swatch and its width; width 0 hides the line and shows markers of size 3.
TEST_F(GraphColourDialog, WidthZeroShowsThePointsOnly) {
    TForm_Graphic &graph = Open(5);
    TChartSeries &series = *graph.Series();
    series.SetLineWidth(2);
    TForm_Color dialog(&graph);
    dialog.Series = &series;
    dialog.Setup(5, &graph);
    EXPECT_TRUE(dialog.Shape1->isEnabled());
    EXPECT_FALSE(dialog.Shape2->isEnabled());
    EXPECT_FALSE(dialog.Shape3->isEnabled());
    EXPECT_TRUE(dialog.CSEdit_Width->isEnabled());
    EXPECT_EQ(dialog.CSEdit_Width->value(), 2);

    chosen = QColor(0x11, 0x22, 0x33);
    QTest::mouseClick(dialog.Shape1, Qt::LeftButton);
    dialog.CSEdit_Width->setValue(0);
    dialog.CBox_Marker->setChecked(false);
    // As the checks below show, index 6 of the point list gives the star pointer, and RadioButton6
    // gives marks showing X values.
    dialog.Point_ComboBox->setCurrentIndex(6);
    dialog.CBox_Mark->setChecked(true);
    dialog.RadioButton6->setChecked(true);
    dialog.BitBtn1Click();

    EXPECT_EQ(series.Color(), QColor(0x11, 0x22, 0x33));
    // The tone colour is packed with red in the low byte: red 0x11, green 0x22 and blue 0x33 give
    // 0x332211.
    EXPECT_EQ(graph.ToneColour, 0x332211);
    // Width 0 hides the pen and turns the pointer on at size 3, even though CBox_Marker was
    // cleared.
    EXPECT_FALSE(series.PenVisible());
    EXPECT_TRUE(series.PointerVisible());
    EXPECT_EQ(series.PointerSize(), 3);
    EXPECT_EQ(series.Pointer(), TChartSeries::PointerStyle::Star);
    EXPECT_TRUE(series.MarksVisible());
    EXPECT_EQ(series.MarksStyleNumber(), TChartSeries::MarksXValue);
}

TEST_F(GraphColourDialog, TimeDiagramLineTakesItsWidthAndMarkerSize) {
    TForm_Graphic &graph = Open(5); // lends its series
    TChartSeries &series = *graph.Series();
    series.SetLineWidth(1);
    // The time diagram is the owner here; the graph window only lends the series.
    TForm_TimeDiagram diagram(0);
    TForm_Color dialog(&diagram);
    dialog.Series = &series;
    dialog.Setup(3, &diagram);
    EXPECT_EQ(dialog.IsTimeDiagram, TForm_Color::OwnerKind::TimeDiagram);
    EXPECT_TRUE(dialog.CSEdit_Width->isEnabled());
    EXPECT_EQ(dialog.CSEdit_Width->value(), 1);
    dialog.CSEdit_Width->setValue(4);
    dialog.CBox_Marker->setChecked(true);
    dialog.Point_ComboBox->setCurrentIndex(1);
    const int32_t tone = graph.ToneColour;
    dialog.BitBtn1Click();
    EXPECT_EQ(series.LineWidth(), 4);
    EXPECT_TRUE(series.PenVisible());
    // Width 4 is expected to give pointer size 5, and point index 1 the circle.
    EXPECT_EQ(series.PointerSize(), 5);
    EXPECT_EQ(series.Pointer(), TChartSeries::PointerStyle::Circle);
    EXPECT_EQ(graph.ToneColour, tone); // the graph window was not the owner
}

} // namespace

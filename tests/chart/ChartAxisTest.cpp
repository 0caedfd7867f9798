/*
 * Checks the chart axis wrapper against the plot it draws through: the pixel mapping and its
 * inverse, the limits SetMinMax keeps, the ticks and labels it hands the plot for an increment and
 * a value format, and automatic ranges taken from series. The conversions follow the last drawing,
 * so each test sets the axis, calls Repaint, and only then reads back the plot's tick vector and
 * labels or the axis's own conversions.
 */
#include "ChartFixture.h"
#include "support/AxisDecimals.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>
#include <set>

TEST_F(ChartFixture, CalcPosValueIsLinearOverThePlotRectangleAndCalcPosPointReversesIt) {
    chart.BottomAxis().SetMinMax(-50, 150);
    chart.LeftAxis().SetMinMax(-80, 20);
    chart.Repaint();
    const QRect r = chart.ChartRect();
    ASSERT_GT(r.width(), 100);
    ASSERT_GT(r.height(), 100);

    // the plot's own linear map: the minimum at the left (bottom) edge, the span over the width (height)
    for (double x : {-50.0, -12.5, 0.0, 77.7, 150.0}) {
        // With the range -50 to 150 the span is 200, so x = 0 lies a quarter of the width right of
        // the left edge.
        const double expected = r.left() + (x + 50) / 200 * r.width();
        EXPECT_NEAR(chart.BottomAxis().CalcPosValue(x), expected, 0.5) << x;
        // The round trip may miss by one pixel's worth of value, which is 200 divided by the
        // width.
        EXPECT_NEAR(chart.BottomAxis().CalcPosPoint(chart.BottomAxis().CalcPosValue(x)), x, 200.0 / r.width());
    }
    for (double y : {-80.0, -33.3, 0.0, 20.0}) {
        // Pixel rows grow downward, so -80 sits at r.bottom() and 20 at the top edge.
        const double expected = r.bottom() - (y + 80) / 100 * r.height();
        EXPECT_NEAR(chart.LeftAxis().CalcPosValue(y), expected, 0.5) << y;
        EXPECT_NEAR(chart.LeftAxis().CalcPosPoint(chart.LeftAxis().CalcPosValue(y)), y, 100.0 / r.height());
    }
    // Starting from a whole pixel, the round trip must land exactly on that pixel, not merely near
    // it.
    for (int pixel : {r.left(), r.center().x(), r.right()})
        EXPECT_EQ(chart.BottomAxis().CalcPosValue(chart.BottomAxis().CalcPosPoint(pixel)), pixel);
}

TEST_F(ChartFixture, PixelConversionsKeepTheScaleOfTheLastDrawing) {
    chart.BottomAxis().SetMinMax(0, 100);
    chart.Repaint();
    const QRect r = chart.ChartRect();
    chart.BottomAxis().SetMinMax(40, 60); // not drawn yet: the edges still show the old range
    EXPECT_NEAR(chart.BottomAxis().CalcPosPoint(r.left()), 0, 1e-9);
    EXPECT_NEAR(chart.BottomAxis().CalcPosPoint(r.left() + r.width()), 100, 1e-9);
    chart.Repaint();
    EXPECT_NEAR(chart.BottomAxis().CalcPosPoint(r.left()), 40, 1e-9);
    // A NaN value maps to the left edge rather than to an undefined pixel.
    EXPECT_EQ(chart.BottomAxis().CalcPosValue(std::numeric_limits<double>::quiet_NaN()), r.left());
}

TEST_F(ChartFixture, SetMinMaxSwapsReversedLimitsAndIgnoresNonFiniteOnes) {
    TChartAxis &axis = chart.LeftAxis();
    // Reversed limits are stored in order: 30 and -10 become minimum -10 and maximum 30.
    axis.SetMinMax(30, -10);
    EXPECT_EQ(axis.Minimum(), -10);
    EXPECT_EQ(axis.Maximum(), 30);
    // A NaN or infinite limit leaves both limits as they were, which the next two checks confirm.
    axis.SetMinMax(std::numeric_limits<double>::quiet_NaN(), 5);
    axis.SetMinMax(0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(axis.Minimum(), -10);
    EXPECT_EQ(axis.Maximum(), 30);
    axis.SetMaximum(-20); // below the minimum: the limits trade places
    EXPECT_EQ(axis.Minimum(), -20);
    EXPECT_EQ(axis.Maximum(), -10);

    // a range of one value is kept as given and still drawn
    axis.SetMinMax(0, 0);
    chart.Repaint();
    EXPECT_EQ(axis.Minimum(), 0);
    EXPECT_EQ(axis.Maximum(), 0);
    // The single value is drawn at the vertical centre of the plot.
    EXPECT_NEAR(axis.CalcPosValue(0), chart.ChartYCenter(), 1);
}

TEST_F(ChartFixture, TickLabelsFollowTheIncrementAndTheValueFormat) {
    TChartAxis &axis = chart.BottomAxis();
    // The spaces in the format act as group separators, so a million prints as "1 000 000".
    axis.SetValueFormat(QStringLiteral("# ### ##0.#"));
    axis.SetMinMax(0, 4000000);
    axis.SetIncrement(1000000);
    chart.Repaint();
    const QCPAxis *drawn = Plot().xAxis;
    EXPECT_EQ(drawn->tickVector(), (QVector<double>{0, 1000000, 2000000, 3000000, 4000000}));
    EXPECT_EQ(drawn->tickVectorLabels(), (QStringList{"0", "1 000 000", "2 000 000", "3 000 000", "4 000 000"}));
    const QFontMetrics metrics(drawn->tickLabelFont());
    // The axis reports the widest label as measured in the plot's own tick font.
    EXPECT_EQ(axis.MaxLabelsWidth(), metrics.horizontalAdvance(QStringLiteral("4 000 000")));

    // Each '#' after the point prints only the digits needed, so 0.5 shows one decimal and 0 shows
    // none.
    axis.SetValueFormat(QStringLiteral("###0.###"));
    axis.SetMinMax(0, 1);
    axis.SetIncrement(0.25);
    chart.Repaint();
    EXPECT_EQ(drawn->tickVectorLabels(), (QStringList{"0", "0.25", "0.5", "0.75", "1"}));
}

// Over one range drawn again and again, the ticks still follow every change of what they depend on.
TEST_F(ChartFixture, TicksOfAnUnchangedRangeFollowTheFormatTheIncrementAndTheWidth) {
    TChartAxis &axis = chart.BottomAxis();
    axis.SetMinMax(0, 8);
    axis.SetIncrement(1);
    axis.SetValueFormat(QStringLiteral("###0"));
    chart.Repaint();
    const QCPAxis *drawn = Plot().xAxis;
    // 0 to 8 by 1 gives nine ticks, both ends included.
    EXPECT_EQ(drawn->tickVector().size(), 9);
    axis.SetValueFormat(QStringLiteral("###0.0"));
    chart.Repaint();
    // A format change alone, with the range unchanged, must still relabel the ticks.
    EXPECT_EQ(drawn->tickVectorLabels().value(1), QStringLiteral("1.0"));
    axis.SetIncrement(2);
    chart.Repaint();
    EXPECT_EQ(drawn->tickVector(), (QVector<double>{0, 2, 4, 6, 8}));
    axis.SetIncrement(1);
    // At 120 pixels nine labels cannot fit, so fewer ticks are drawn even with the increment back
    // at 1.
    chart.resize(120, 300); // too narrow for nine labels
    chart.Repaint();
    EXPECT_LT(drawn->tickVector().size(), 9);
}

TEST_F(ChartFixture, AnIncrementTooSmallForTheAxisIsWidenedNotDrawnTickByTick) {
    TChartAxis &axis = chart.BottomAxis();
    axis.SetMinMax(0, 1e6);
    axis.SetIncrement(1e-3); // a billion labels
    chart.Repaint();
    const auto ticks = Plot().xAxis->tickVector();
    ASSERT_GE(ticks.size(), 2);
    // No more ticks than the plot is pixels wide.
    EXPECT_LE(ticks.size(), chart.ChartWidth());
    const double step = ticks[1] - ticks[0];
    // The widened step is the increment times a power of two: the log2 of their ratio is whole.
    EXPECT_NEAR(std::log2(step / 1e-3), std::round(std::log2(step / 1e-3)), 1e-9); // a power-of-two multiple

    for (double bad : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        axis.SetIncrement(bad);
        // Zero, negative and NaN increments are all stored as 0, and the axis still draws a
        // bounded number of ticks.
        EXPECT_EQ(axis.Increment(), 0);
        chart.Repaint();
        EXPECT_LE(Plot().xAxis->tickVector().size(), 20);
    }
}

// Increments held in single precision, as the catalogue holds its rows', step by the decimal they were
// written as: over every span from the whole range down to five increments, each label is the shortest
// decimal of its tick. A double increment that is no single-precision value steps by itself.
TEST_F(ChartFixture, ASinglePrecisionIncrementStepsByTheDecimalItStandsFor) {
    const QString fiveDecimals = QStringLiteral("###0.#####"), sixDecimals = QStringLiteral("###0.######");
    const struct {
        double increment;
        // The exact decimal each increment stands for, in millionths, against which every label is
        // checked: 0.1f counts as 100000.
        int64_t millionths;
        double lower, upper;
        const QString &format;
    } cases[] = {
        {0.1f, 100000, 0, 120000, fiveDecimals}, {0.001f, 1000, -100000, 100000, fiveDecimals},
        {0.2f, 200000, -180, 180, fiveDecimals}, {0.01f, 10000, 0, 100000, fiveDecimals},
        {0.05f, 50000, 0, 4000, fiveDecimals},   {0.25f, 250000, 0, 100, fiveDecimals},
        {1e-5f, 10, -100, 100, sixDecimals},     {1, 1000000, -1000000, 1000000, fiveDecimals},
        {0.1, 100000, 0, 120000, fiveDecimals},  {0.003, 3000, -5000, 5000, fiveDecimals},
    };
    TChartAxis &axis = chart.LeftAxis();
    for (const auto &c : cases) {
        axis.SetValueFormat(c.format);
        axis.SetIncrement(c.increment);
        std::set<int> powers;
        QStringList wrong;
        // The span halves from the full range down to five increments; 0 to 120000 by 0.1 gives 18
        // spans, each drawn at the low end and 37 percent into the room left.
        for (double span = c.upper - c.lower; span >= 5 * c.increment; span /= 2)
            for (const double at : {0.0, 0.37}) {
                const double lower = c.lower + at * (c.upper - c.lower - span);
                axis.SetMinMax(lower, lower + span);
                chart.Repaint();
                // Wrong labels are gathered over every span so that a failure lists them together.
                wrong << LabelsOffTheirTicks(*Plot().yAxis, c.millionths, powers);
            }
        EXPECT_TRUE(wrong.isEmpty()) << c.increment << ": " << wrong.size() << " labels, among them "
                                     << wrong.mid(0, 6).join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(powers.count(0) && *powers.rbegin() > 0) << c.increment;
    }
}

// Half an hour of a time-of-day axis with a one-second increment: the labels step by a whole clock
// interval and fall on round times.
TEST_F(ChartFixture, ATimeOfDayAxisStepsByClockIntervals) {
    TChartAxis &axis = chart.BottomAxis();
    // Time-of-day values count days, so one second is 1/86400.
    const double second = 1.0 / 86400;
    axis.SetValueFormat(QStringLiteral("hh:nn:ss"));
    // The range starts 7 seconds past midday of day 46000, so round times do not fall on its
    // edges.
    axis.SetMinMax(46000.5 + 7 * second, 46000.5 + 7 * second + 1800 * second);
    axis.SetIncrement(second);
    chart.Repaint();
    const auto ticks = Plot().xAxis->tickVector();
    ASSERT_GE(ticks.size(), 2);
    // The step in whole seconds; for 1800 seconds of range, steps from one minute to a quarter
    // hour are accepted.
    const double step = std::round((ticks[1] - ticks[0]) / second);
    EXPECT_TRUE(step == 60 || step == 120 || step == 300 || step == 600 || step == 900) << step;
    for (const QString &label : Plot().xAxis->tickVectorLabels())
        EXPECT_TRUE(label.endsWith(QStringLiteral(":00"))) << label.toStdString();
}

TEST_F(ChartFixture, AnAutomaticAxisFollowsTheActiveSeriesOfThatAxis) {
    TChartSeries *a = chart.AddSeries(TChartSeries::Style::Line);
    TChartSeries *b = chart.AddSeries(TChartSeries::Style::Line);
    a->AddXY(1, 5);
    // AddNull leaves a gap at x = 9, which the bottom axis's range does not take in.
    a->AddNull(9);
    a->AddXY(3, -2);
    b->AddXY(-4, 100);
    chart.LeftAxis().SetAutomatic(true);
    chart.BottomAxis().SetAutomatic(true);
    chart.Repaint();
    EXPECT_EQ(chart.BottomAxis().Minimum(), -4);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 3); // the gap at 9 is no value
    EXPECT_EQ(chart.LeftAxis().Maximum(), 100);
    // An inactive series no longer counts, so the left axis narrows to series a's -2 to 5.
    b->SetActive(false);
    chart.Repaint();
    EXPECT_EQ(chart.LeftAxis().Minimum(), -2);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 5);
    // Once moved to the right axis, b no longer widens the left axis, even when active again.
    b->SetVertAxis(chart.RightAxis());
    b->SetActive(true);
    chart.Repaint();
    EXPECT_EQ(chart.LeftAxis().Maximum(), 5);
}

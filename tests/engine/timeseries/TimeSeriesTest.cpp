/*
 * Tests how series are bound into the shared TimeSeriesSlots and how each frame appends to them.
 * Rows and graph points are bound with BindRowTimeSeries and BindParamTimeSeries, which count
 * references and report to the TimeSeriesViews callbacks. AppendTimeSeries and
 * AppendFrameToTimeSeries then add, move or drop points by frame source, rounded value, NowStamp
 * and DTIME_SIGNAL. The tests share global state (the slots, NowStamp, CurveValue and the view
 * callbacks), which the fixture resets around each test.
 */
#include "TimeSeriesFixture.h"

#include "chartlib/Chartlib.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "platform/NoValue.h"

#include <cmath>

namespace {

// A graph-point series under a test id of the SIN table's frequency response row, whose analysis is `analyse`;
// the value comes from `CurveValue`.
float CurveValue = 0;
// Every point series points at this one row, so each PointSeries call also sets Analyse for all
// series made before it.
constexpr int16_t CurveRowId = 111;
// Builds a series straight into the slot, bypassing binding. Move-assigning the unique_ptr
// destroys any series already there, so the returned reference is valid only until the slot is
// filled again.
TimeSeries &PointSeries(int32_t slot, int16_t paramId, uint8_t analyse) {
    ParamDescriptor &curveRow = TimeSeriesTest::Row(1, CurveRowId);
    WritableRowSettings(curveRow).Analyse = analyse;
    auto series = std::make_unique<TimeSeries>();
    series->ParamId = paramId;
    series->GraphKind = 1;
    series->PointIndex = 0;
    // The series' Row is the curve row, not a row with the series' ParamId, so tests can pick ids
    // freely.
    series->Row = TableRowKeyOf(&curveRow);
    series->RefCount = 1;
    TimeSeriesSlots[std::size_t(slot)] = std::move(series);
    return *TimeSeriesSlots[std::size_t(slot)];
}

// With no slot taken the first binding lands in slot 29. Binding the same row again raises
// RefCount to 2 instead of taking a second slot, and ShowSeries is called for both bindings.
TEST_F(TimeSeriesTest, BindingTakesTheHighestFreeSlotAndReusesTheSlotOfItsId) {
    std::vector<std::pair<int32_t, int32_t>> shown;
    TimeSeriesViews().ShowSeries = [&](int32_t unit, int32_t slot) { shown.push_back({unit, slot}); };
    ParamDescriptor &signal = DiagramRow(2);
    BindRowTimeSeries(TableRowKeyOf(&signal), false);
    ASSERT_TRUE(TimeSeriesSlots[29]);
    EXPECT_EQ(TimeSeriesSlots[29]->RefCount, 1);
    EXPECT_EQ(TimeSeriesSlots[29]->UnitCode, signal.UnitGroup);
    EXPECT_EQ(TimeSeriesSlots[29]->Caption, QStringLiteral("Сигнал,дБм0\n"));
    EXPECT_EQ(TimeSeriesSlots[29]->Row, TableRowKeyOf(&signal));
    BindRowTimeSeries(TableRowKeyOf(&signal), false);
    EXPECT_EQ(BoundCount(), 1);
    EXPECT_EQ(TimeSeriesSlots[29]->RefCount, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], std::make_pair(int32_t(signal.UnitGroup), 29));
    EXPECT_EQ(SettingsLoadState, 1);
}

// With every slot filled by PointSeries, the binding finds no free slot.
TEST_F(TimeSeriesTest, AThirtyFirstBindingShowsTooManyGraphsAndBindsNothing) {
    uint8_t analyse = 1;
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot)
        PointSeries(slot, int16_t(200 + slot), analyse);
    BindRowTimeSeries(TableRowKeyOf(&DiagramRow(2)), false);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], QStringLiteral("Много графиков"));
    // Dereferencing every slot also proves the failed binding freed none of them.
    for (const auto &series : TimeSeriesSlots)
        EXPECT_NE(series->ParamId, 2);
}

// While SettingsLoadState is 2 binding does nothing; it binds again once the state is back to 1.
TEST_F(TimeSeriesTest, BindingWaitsForTheSettingsLockAndRowsWithoutADiagramGetNone) {
    SettingsLoadState = 2;
    BindRowTimeSeries(TableRowKeyOf(&DiagramRow(2)), false);
    EXPECT_EQ(BoundCount(), 0);
    SettingsLoadState = 1;
    ParamDescriptor &quality = DiagramRow(0);
    quality.TimeDiagramAllowed = 0;
    BindRowTimeSeries(TableRowKeyOf(&quality), false);
    EXPECT_EQ(BoundCount(), 0);
    quality.TimeDiagramAllowed = 1;
    // An empty key, a key one past the last row of table 1 and a key of kind 8 all bind nothing,
    // even with the second argument true.
    BindRowTimeSeries({}, true);
    BindRowTimeSeries({1, ParamTableRowCounts[1]}, true);
    BindRowTimeSeries({8, 0}, true);
    EXPECT_EQ(BoundCount(), 0);
}

// After the row's TimeDiagram is cleared, a call with false keeps the series. Only a call with
// true releases it, and RemoveSeries then receives slot 29.
TEST_F(TimeSeriesTest, TurningTheRowOffReleasesItsSeriesAndItsLine) {
    std::vector<int32_t> removed;
    TimeSeriesViews().RemoveSeries = [&](int32_t, int32_t slot) { removed.push_back(slot); };
    ParamDescriptor &signal = DiagramRow(2);
    BindRowTimeSeries(TableRowKeyOf(&signal), true);
    WritableRowSettings(signal).TimeDiagram = 0;
    BindRowTimeSeries(TableRowKeyOf(&signal), false);
    EXPECT_EQ(BoundCount(), 1);
    BindRowTimeSeries(TableRowKeyOf(&signal), true);
    EXPECT_EQ(BoundCount(), 0);
    EXPECT_EQ(removed, std::vector<int32_t>{29});
}

// Binding the same point twice leaves RefCount at 1. Reading goes through CurvePointValue(1, 7),
// which gives 1 * 1000 + 7 = 1007.
TEST_F(TimeSeriesTest, AGraphPointIsBoundOnceAndReadThroughItsCurve) {
    TimeSeriesViews().CurvePointValue = [](int32_t kind, int32_t index) { return float(kind * 1000 + index); };
    ParamDescriptor &spectrum = Row(1, 2); // any row with a unit group serves
    WritableRowSettings(spectrum).Analyse = 1;
    BindParamTimeSeries(QStringLiteral("Спектр 1.000кГц"), 1, 7, TableRowKeyOf(&spectrum), false);
    BindParamTimeSeries(QStringLiteral("Спектр 1.000кГц"), 1, 7, TableRowKeyOf(&spectrum), false);
    ASSERT_EQ(BoundCount(), 1);
    const TimeSeries &series = *TimeSeriesSlots[29];
    EXPECT_EQ(series.RefCount, 1);
    EXPECT_EQ(SampledValue(series), 1007.0f);
    // Releasing with an empty caption still frees the series, so the release is matched by the
    // other arguments.
    BindParamTimeSeries(QString(), 1, 7, TableRowKeyOf(&spectrum), true);
    EXPECT_EQ(BoundCount(), 0);
    BindParamTimeSeries(QStringLiteral("x"), 1, 7, {}, false);
    EXPECT_EQ(BoundCount(), 0);
}

// A 500-character caption is cut to TimeSeriesCaptionLength.
TEST_F(TimeSeriesTest, CaptionsAreBoundedToTheirField) {
    ParamDescriptor &row = DiagramRow(2);
    BindParamTimeSeries(QString(500, QLatin1Char('x')), 1, 0, TableRowKeyOf(&row), false);
    ASSERT_TRUE(TimeSeriesSlots[29]);
    EXPECT_EQ(TimeSeriesSlots[29]->Caption.size(), TimeSeriesCaptionLength);
}

// Which frame sources a series takes: the random-event rows only meter frames, the others none of them,
// SYNC measurements every series.
TEST_F(TimeSeriesTest, FrameFilterBySource) {
    struct Case {
        int16_t paramId;
        int32_t source;
        bool taken;
    };
    // Each case puts a fresh series in slot 0, so its count starts at zero and one accepted frame
    // makes it 1.
    const Case cases[] = {{20, 1, false}, {20, 3, false}, {20, 2, true}, {20, 4, true},  {42, 1, false},
                          {42, 2, true},  {19, 2, true},  {27, 2, true}, {28, 2, false}, {18, 2, false},
                          {5, 1, true},   {5, 3, true},   {5, 2, false}, {5, 4, true},   {150, 2, false}};
    uint8_t analyse = 1;
    for (const Case &c : cases) {
        TimeSeries &series = PointSeries(0, c.paramId, analyse);
        AppendTimeSeries(series, c.source);
        EXPECT_EQ(series.Count(), c.taken ? 1 : 0) << "id " << c.paramId << " source " << c.source;
    }
}

TEST_F(TimeSeriesTest, ThreeEqualRoundedValuesMoveTheLastPointInsteadOfAddingOne) {
    uint8_t analyse = 1;
    TimeSeriesViews().CurvePointValue = [](int32_t, int32_t) { return CurveValue; };
    TimeSeries &series = PointSeries(0, 5, analyse);
    const float values[] = {1, 2, 3, 4};
    for (float v : values) {
        CurveValue = v;
        AppendTimeSeries(series, 1);
        // Stamps one second apart keep each append past the 0.1 s step, so only the values decide.
        NowStamp += Second;
    }
    ASSERT_EQ(series.Count(), 4);
    // 4.001 and 4.004 round to the 4.00 that is stored twice only after one more equal value.
    CurveValue = 4.001f;
    AppendTimeSeries(series, 1);
    EXPECT_EQ(series.Count(), 5);
    NowStamp += Second;
    CurveValue = 4.004f;
    // Cleared first, so the check below shows that moving the last point sets HasNewPoints.
    series.HasNewPoints = 0;
    AppendTimeSeries(series, 1);
    EXPECT_EQ(series.Count(), 5);
    EXPECT_DOUBLE_EQ(series.Points.back().Time, NowStamp);
    EXPECT_EQ(series.HasNewPoints, 1);
    EXPECT_EQ(RoundToPrecision(series.Points.back().Value), RoundToPrecision(4.0));
}

// The demo delivers about 20 frames a second: a stamp 0.1 s after the last would soon run ahead of the clock.
// Within the 0.1 s step the latest value replaces the last point's; no stamp is ever later than NowStamp.
TEST_F(TimeSeriesTest, StampsNeverRunAheadOfTheFrameTime) {
    uint8_t analyse = 1;
    TimeSeriesViews().CurvePointValue = [](int32_t, int32_t) { return CurveValue; };
    TimeSeries &series = PointSeries(0, 5, analyse);
    for (int frame = 0; frame < 200; ++frame) {
        // Frames 0.06 s apart over 200 frames span 11.94 s. A point is added only once 0.1 s has
        // passed since the last one, and the frames in between replace its value.
        NowStamp = Day + frame * 0.06 * Second;
        CurveValue = float(frame);
        AppendTimeSeries(series, 1);
        for (const TimePoint &point : series.Points)
            ASSERT_LE(point.Time, NowStamp);
    }
    // 100 points from 200 frames; the final value 199 shows the last frame's value replaced the
    // point's.
    EXPECT_EQ(series.Count(), 100);
    EXPECT_EQ(series.Points.back().Value, 199.0);
    for (int i = 1; i < series.Count(); ++i)
        EXPECT_GE(series.Points[std::size_t(i)].Time - series.Points[std::size_t(i - 1)].Time,
                  OneTenthSecond * (1 - 1e-9));
}

// With Analyse 0 the frames store NoValue. Ten appends a second apart leave three points, the last
// moved to the tenth frame's stamp.
TEST_F(TimeSeriesTest, AnUnsampledSeriesStoresGapsAndALongGapAsOneMovingPoint) {
    uint8_t analyse = 0;
    TimeSeries &series = PointSeries(0, 5, analyse);
    for (int frame = 0; frame < 10; ++frame) {
        AppendTimeSeries(series, 1);
        NowStamp += Second;
    }
    EXPECT_EQ(series.Count(), 3);
    for (const TimePoint &point : series.Points)
        EXPECT_EQ(point.Value, double(NoValue));
    EXPECT_DOUBLE_EQ(series.Points.back().Time, NowStamp - Second);
}

// 501 points spanning more than DTIME_SIGNAL lose exactly the oldest; 500 keep all however long.
TEST_F(TimeSeriesTest, TrimmingDropsOnePointPerAppendPastFiveHundred) {
    uint8_t analyse = 1;
    TimeSeriesViews().CurvePointValue = [](int32_t, int32_t) { return CurveValue; };
    DTIME_SIGNAL = 100 * Second;
    TimeSeries &series = PointSeries(0, 5, analyse);
    for (int frame = 0; frame < 500; ++frame) {
        CurveValue = float(frame);
        AppendTimeSeries(series, 1);
        NowStamp += Second;
    }
    EXPECT_EQ(series.Count(), 500);
    const double oldest = series.Points.front().Time;
    CurveValue = 500;
    AppendTimeSeries(series, 1);
    EXPECT_EQ(series.Count(), 500);
    EXPECT_GT(series.Points.front().Time, oldest);
    EXPECT_EQ(series.Points.front().Value, 1.0);

    // DTIME_SIGNAL is in days, so 1.0 is a day; 501 points spanning about 501 s are then all kept.
    DTIME_SIGNAL = 1.0;
    CurveValue = 501;
    NowStamp += Second;
    AppendTimeSeries(series, 1);
    EXPECT_EQ(series.Count(), 501);
}

TEST_F(TimeSeriesTest, AClearRequestEmptiesTheSeriesOfItsUnitAtTheNextFrame) {
    uint8_t analyse = 1;
    TimeSeries &a = PointSeries(0, 5, analyse);
    TimeSeries &b = PointSeries(1, 6, analyse);
    b.UnitCode = 3;
    // Appends one frame to every bound slot, here both a and b.
    AppendFrameToTimeSeries(1);
    NowStamp += Second;
    // A request with flag 1 empties at the next frame only the series whose UnitCode is 3, then
    // resets itself to flag 0 and unit -1.
    TimeSeriesClearRequest = {1, 3};
    AppendFrameToTimeSeries(1);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(TimeSeriesClearRequest.Flag, 0);
    EXPECT_EQ(TimeSeriesClearRequest.UnitCode, -1);
}

TEST_F(TimeSeriesTest, ReleasingAllFreesEverySlotWhateverItsBindings) {
    ParamDescriptor &signal = DiagramRow(2);
    BindRowTimeSeries(TableRowKeyOf(&signal), false);
    BindRowTimeSeries(TableRowKeyOf(&signal), false);
    uint8_t analyse = 1;
    PointSeries(3, 150, analyse);
    // Frees only the graph-point series in slot 3; the row's series with RefCount 2 stays until
    // ReleaseAllTimeSeries.
    ReleaseCurvePointTimeSeries();
    EXPECT_EQ(BoundCount(), 1);
    ReleaseAllTimeSeries();
    EXPECT_EQ(BoundCount(), 0);
}

} // namespace

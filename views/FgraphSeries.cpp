/*
 * Turns a graph window's current curve into chart points, colour marks and value-table cells, and
 * paints overlays after the chart draws. FillSeriesDecimated is the main path: it empties the
 * series, works out bin geometry from the chart's pixel width and bottom axis, and thins the curve
 * into points and gaps. It then colours the analysis band and tone intervals and fills the table,
 * keeping the series inactive until all of that is done. ResizeTable sizes the table rows ahead of
 * filling. Chart1AfterDraw draws the masks, and draws the not-measured caption while no fill has
 * found a value.
 */
#include "views/Fgraph.h"

#include "chart/Chart.h"
#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/NoiseMeasurement.h"
#include "engine/ResultSlots.h"
#include "engine/catalogue/GraphKindTable.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/NoValue.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"
#include "views/GraphHost.h"
#include "views/GraphSources.h"

#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QTableView>

#include <algorithm>
#include <cmath>

// The table lays out `pairs` x/y column pairs per row, so it needs ceil(n / pairs) rows plus one
// more. With ColCount 6, pairs is 3, and 100 points give 34 + 1 = 35 rows. Pairs is held at 1 or
// more, so a ColCount below 2 never divides by zero.
void TForm_Graphic::ResizeTable() {
    const TGraphKindRecord &record = GraphKindTable[kind_];
    const int pairs = std::max(record.ColCount / 2, 1);
    int32_t n = 1;
    bool show = true;
    // For kinds 18, 19 and the selective kinds, rows follow the curve held now. With no curve, the
    // table keeps room for one point.
    if (kind_ == 18 || kind_ == 19 || IsSelectiveKind(kind_)) {
        if (const auto curve = GraphCurve(kind_))
            n = curve->Count;
    } else if (kind_ == 16 || kind_ == 17 || kind_ == 37 || kind_ == 38) {
        // Sized for the phasogram the settings call for, not for the last block's curve, so that a window
        // opened before the first NOISE block shows every later point.
        const TDeviceSettings &s = *DeviceSettings;
        n = PlanPhasogram(s.SampleRate, std::min(int32_t(s.AdcSize), MaxBlockSize), s.BandF0, s.BandF1, s.PhasogramRef).Points;
    } else {
        // Spectra show their table only from step index SpectrumTableMinStep up. A hidden table
        // returns here with its rows untouched.
        const int32_t step = DeviceSettings->SpectrumStepIndex;
        show = step >= SpectrumTableMinStep;
        Table1->setVisible(show);
        if (!show)
            return;
        // For example, AdcSize 4096 and step 4 give 2048 / 4 - 1 = 511 points. Step 0 gives a
        // single point and never divides.
        n = step > 0 ? (DeviceSettings->AdcSize / 2) / step - 1 : 1;
        const int half = height() / 2;
        // The splitter gives the chart and the table half the window height each, and the second
        // part is never below 1.
        if (half > 0)
            Splitter1->setSizes({half, std::max(height() - half, 1)});
    }
    // The spectrum formula can give 0 or -1 when AdcSize / 2 is below the step, so n is raised to
    // 1.
    n = std::max(n, 1);
    Table1->setVisible(show);
    table_.SetRowCount(int((n + pairs - 1) / pairs) + 1);
    table_.ClearValues();
}

// The bin width comes from PixelBinWidth over the visible axis span, the full span and the chart's
// pixel width. The window width is used while the chart reports 0. HalfStep is set for kinds 1 and
// 2, for 16 and 17 when at least two phase points exist, and for the selective level kinds in
// submode 1. Every other kind keeps TBinGeometry's own value.
TBinGeometry TForm_Graphic::GetBinGeometry() const {
    TBinGeometry geometry;
    int width = Chart1->ChartWidth();
    if (width == 0)
        width = this->width();
    // The cast lets a const method reach the axis. Only reads of the axis follow.
    const TChartAxis &bottom = const_cast<TChart *>(Chart1)->BottomAxis();
    geometry.BinWidth = PixelBinWidth(bottom.Maximum() - bottom.Minimum(), FullXMax - FullXMin, width);
    geometry.FirstEdge = XMin;
    geometry.SecondEdge = XMin + geometry.BinWidth;
    if (kind_ == 1 || kind_ == 2) {
        geometry.HalfStep = 0.5 * DeviceSettings->PresentationStep;
    } else if (kind_ == 16 || kind_ == 17) {
        const float *phase = EngineBuffers.NoiseCurves[4];
        if (phase && EngineBuffers.NoiseCurveLength > 1)
            geometry.HalfStep = 0.5 * (phase[1] - phase[0]);
    } else if (IsSelectiveLevelKind(kind_) && DeviceSettings->Mirvak.SubMode == 1) {
        geometry.HalfStep = 0.5 * DeviceSettings->Mirvak.B;
    }
    return geometry;
}

void TForm_Graphic::FillSeriesDecimated(const float *x, const float *y, int32_t n) {
    // A curve that has no point now shows none, not the points it had before.
    if (n < 1 || !x || !y) {
        series_->Clear();
        return;
    }
    // The series stays inactive while it is rebuilt. Each point is added with the series' own
    // colour, which is read before the clear.
    series_->SetActive(false);
    const QColor colour = series_->Color();
    series_->Clear();
    const TBinGeometry geometry = GetBinGeometry();
    DecimateCurve(kind_, x, y, n, geometry, decimated_);
    // UpdateSeries lowers hasValue_ before each redraw and only this line raises it.
    // DrawNotMeasured therefore shows its caption when the thinning found no value.
    hasValue_ = hasValue_ || decimated_.HasValue;
    for (const TPlotPoint &point : decimated_.Points) {
        if (point.Gap)
            series_->AddNull(point.X);
        else
            series_->AddXY(point.X, point.Y, QString(), colour);
    }
    // Colouring runs after the points are in, because kind 21 outside submode 1 colours from the
    // series' first to last x value.
    MarkBandAndTones(geometry.BinWidth);
    FillValueTable(x, y, n);
    series_->SetActive(true);
}

namespace {

// The frequency of the display point that holds spectrum bin b.
float DisplayFrequency(int32_t bin) {
    // Rounds bin / step to the nearest display point and clamps it into the axis. With step 4 and
    // bin 10, 2.5 + 0.5 truncates to index 3. A step below 1 counts as 1.
    const int32_t step = std::max(int32_t(DeviceSettings->SpectrumStepIndex), 1);
    const int32_t index = int32_t(std::trunc(double(bin) / step + 0.5));
    const int32_t last = std::max<int32_t>(EngineBuffers.DisplayPointCount - 1, 0);
    return EngineBuffers.FrequencyAxis[std::clamp(index, 0, last)];
}

// The spectrum window can mark 255 tone intervals; a longer comb shows its first 255 lines.
constexpr int32_t MaxToneIntervals = 255;

} // namespace

// Kind 1 colours the band from BandF0 up to BandF1 plus one presentation step, then marks tone
// intervals by SignalKind. Kind 21 in submode 1 colours the band rounded to multiples of B. For
// example, Fc1 1030 and B 100 give trunc(10.8) * 100 = 1000, and FcN 1460 gives 1500 + 100 = 1600.
// It then marks the bins around the measured frequency.
void TForm_Graphic::MarkBandAndTones(double binWidth) {
    if (kind_ == 1) {
        series_->ColorRange(DeviceSettings->BandF0, double(DeviceSettings->BandF1) + DeviceSettings->PresentationStep,
                            WinColor(BandColour));
        if (!EngineBuffers.FrequencyAxis)
            return;
        const TEngineBuffers &b = EngineBuffers;
        const auto tone = [&](int32_t fromBin, int32_t toBin) {
            double from = DisplayFrequency(fromBin), to = DisplayFrequency(toBin);
            if (series_->SnapInterval(from, to))
                series_->ColorRange(from, to, WinColor(ToneColour));
        };
        // SignalKind 1 marks three bins around ToneBin1, and SignalKind 2 marks two single bins.
        // SignalKind 3 marks each comb line CombStart + j * CombSpacing with one bin either side.
        // Each interval is coloured only if SnapInterval accepts it.
        if (SignalKind == 1) {
            tone(b.ToneBin1 - 1, b.ToneBin1 + 1);
        } else if (SignalKind == 2) {
            tone(b.ToneBin1, b.ToneBin1);
            tone(b.ToneBin2, b.ToneBin2);
        } else if (SignalKind == 3) {
            for (int32_t j = 0; j < std::min(b.CombLineCount, MaxToneIntervals); ++j) {
                const int32_t line = b.CombStart + j * b.CombSpacing;
                tone(line - 1, line + 1);
            }
        }
        return;
    }
    if (kind_ != 21)
        return;
    const MirvakBlock &mirvak = DeviceSettings->Mirvak;
    if (mirvak.SubMode != 1) {
        if (series_->Count() > 0)
            series_->ColorRange(series_->XValue(0), series_->XValue(series_->Count() - 1), WinColor(ToneColour));
        return;
    }
    const double band = mirvak.B;
    if (band > 0) {
        const double from = std::trunc(mirvak.Fc1 / band + 0.5) * band;
        const double to = std::trunc(mirvak.FcN / band + 0.5) * band + band;
        series_->ColorRange(from, to, WinColor(BandColour));
    }
    // The frequency row is found in parameter table 6 by its caption text. Without that row, a
    // measured value, a curve or the bin search, only the band stays coloured.
    const ParameterTable mirvakRows = ParameterTableOf(6);
    const ParamDescriptor *frequencyRow = nullptr;
    for (int32_t i = 0; i < mirvakRows.RowCount && !frequencyRow; ++i)
        if (QString::fromUtf8(mirvakRows.Rows[i].Caption) == QStringLiteral("Частота,кГц\n"))
            frequencyRow = &mirvakRows.Rows[i];
    const auto curve = GraphCurve(21);
    if (!frequencyRow || frequencyRow->Result.Value == NoValue || !curve || curve->Count < 1 ||
        !GraphSources.SelectiveFindBin)
        return;
    // The bin search answers -1 between two bins; every neighbour read stays inside the list.
    const int32_t last = curve->Count - 1;
    const int32_t i = std::clamp(GraphSources.SelectiveFindBin(frequencyRow->Result.Value), 0, last);
    const float *f = curve->X;
    // The mark runs from the bin before to two bins after. If that span is under three pixel bins,
    // it becomes one bin width before f[i] to two after, so the mark stays visible. With binWidth
    // 10 and points 2 apart, 6 < 30 gives f[i] - 10 to f[i] + 20.
    double lo = f[std::max(i - 1, 0)], hi = f[std::min(i + 2, last)];
    if (3 * binWidth > hi - lo) {
        lo = f[i] - binWidth;
        hi = f[i] + 2 * binWidth;
    }
    series_->ColorRange(lo, hi, WinColor(ToneColour));
}

// A hidden table is left as it is. Kinds 3 and 4 list the reflections, taking level for 3 and
// percent for 4. Selective kinds use the packed table, where SelectiveGapValue marks gaps for
// level kinds and NoValue marks them otherwise. All other kinds get plain x/y pairs.
void TForm_Graphic::FillValueTable(const float *x, const float *y, int32_t n) {
    if (Table1->isHidden())
        return;
    if (kind_ == 3 || kind_ == 4) {
        if (!GraphSources.Reflections)
            return;
        if (const auto rows = GraphSources.Reflections(); rows && rows->Delay && rows->Distance)
            table_.FillEventTable(rows->Delay, rows->Distance, kind_ == 3 ? rows->Level : rows->Percent);
        return;
    }
    if (IsSelectiveKind(kind_))
        table_.FillPackedTable(x, y, IsSelectiveLevelKind(kind_) ? SelectiveGapValue : NoValue, n);
    else {
        table_.FillPairTable(x, y, n);
        // A value cell's ground shows its point's verdict against the window's mask, which can change
        // while the value stays.
        if (WindowMaskSlot >= 0)
            table_.RepaintValues();
    }
}

// Masks come first so the caption is painted over them.
void TForm_Graphic::Chart1AfterDraw(QPainter &painter, const QRect &chartRect) {
    DrawMasks(painter);
    DrawNotMeasured(painter, chartRect);
}

// The caption is centred in the chart rectangle. A rounded box a few pixels wider than the text is
// filled with the palette highlight, and the text rectangle is filled again under the text. Save
// and restore leave the painter as it was for later painting.
void TForm_Graphic::DrawNotMeasured(QPainter &painter, const QRect &chartRect) {
    if (hasValue_)
        return;
    const QString text = QStringLiteral("Не измеряется");
    const QFontMetrics metrics(painter.font());
    const int w = metrics.horizontalAdvance(text), h = metrics.height();
    const int xc = chartRect.center().x(), yc = chartRect.center().y();
    QPainterPath box;
    box.addRoundedRect(QRectF(QPointF(xc - w / 2 - 6, yc - h / 2 - 5), QPointF(xc + w / 2 + 5, yc + h / 2 + 5)), 5, 5);
    painter.save();
    painter.fillPath(box, palette().color(QPalette::Active, QPalette::Highlight));
    const QRect textRect(xc - w / 2 - 1, yc - h / 2, w, h);
    painter.fillRect(textRect, WinColor(0x800080));
    painter.setPen(WinColor(0x00FFFF));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

// With marks hidden, the text is left alone. Points below SelectiveFloorLevel get an empty mark.
// The x-value style shows x rounded to three decimals, and any other style keeps the chart's own
// text.
void TForm_Graphic::Series1GetMarkText(const TChartSeries &series, int index, QString &text) const {
    if (!series.MarksVisible())
        return;
    if (series.YValue(index) < SelectiveFloorLevel)
        text.clear();
    else if (series.MarksStyleNumber() == TChartSeries::MarksXValue)
        text = FormatPicture(RoundTo3Decimals(series.XValue(index)), u"0.###");
}

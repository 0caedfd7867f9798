/*
 * Computes tick steps and labels for a chart axis on top of QCustomPlot's ticker. getTickStep
 * starts from the axis's increment, read back as the decimal it was written as. It estimates how
 * many labels fit along the axis from their measured size and widens the step by a power of two
 * until they fit. Time-of-day axes instead take the first clock interval that is at least the
 * increment and fits. generate caches ticks, subticks and labels under every input they depend on,
 * and LabelWidth caches measured widths per font.
 */
#include "chart/ChartTicker.h"

#include "chart/AxisLabelFormat.h"
#include "chart/ChartAxis.h"

#include "platform/NumberFormat.h"

#include <cmath>

namespace {

// A time-of-day axis steps through whole clock intervals (seconds), so that its labels read as round times.
constexpr double ClockSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
// Time-of-day values are fractions of a day, so each clock step in seconds is divided by this.
constexpr double ClockSecondsPerDay = 86400;

// An increment held in single precision (the catalogue's are) stands for the decimal it was written as:
// 0.1f is 0.100000001490116..., whose ticks widened by 2^15 would read 3276.80005 instead of 3276.8.
double DecimalIncrement(double increment) {
    const float single = float(increment);
    // Only a double that converts to float unchanged goes through the text round trip. A value
    // with more precision than a float is kept as it is.
    return double(single) == increment ? TextToDouble(FloatToText(single), increment) : increment;
}

} // namespace

double ChartTicker::getTickStep(const QCPRange &range) {
    const double span = range.size();
    double step = DecimalIncrement(axis_.Increment());
    // The !(x > 0) tests also catch NaN. A zero, negative, NaN or infinite increment or span
    // leaves the step to the library.
    if (!(step > 0) || !std::isfinite(step) || !(span > 0) || !std::isfinite(span))
        return QCPAxisTicker::getTickStep(range);

    // room for the labels: their width across a horizontal axis, their height along a vertical one
    const QFontMetrics metrics(drawnAxis_.tickLabelFont());
    const bool horizontal = drawnAxis_.orientation() == Qt::Horizontal;
    const int length = horizontal ? drawnAxis_.axisRect()->width() : drawnAxis_.axisRect()->height();
    // A horizontal axis needs the wider of the labels at the two range ends plus 8 pixels. A
    // vertical one needs a line height plus 2.
    const int label = horizontal ? std::max(LabelWidth(getTickLabel(range.lower, {}, {}, 0)),
                                            LabelWidth(getTickLabel(range.upper, {}, {}, 0))) +
                                       8
                                 : metrics.height() + 2;
    // At least two ticks always fit, and the label size is floored at 1 so the division cannot be
    // by zero.
    const double fitting = std::max(2.0, double(length) / std::max(label, 1));
    const double ticks = span / step;
    if (IsTimeOfDayFormat(axis_.ValueFormat())) {
        // Example: increment one minute, span one day, 10 labels fitting. 7200 s gives 12 ticks,
        // too many, so 10800 s is returned and gives 8 ticks.
        for (double seconds : ClockSteps)
            if (seconds / ClockSecondsPerDay >= step && span / (seconds / ClockSecondsPerDay) <= fitting)
                return seconds / ClockSecondsPerDay;
        // When no clock interval fits, the step is one day.
        return ClockSteps[std::size(ClockSteps) - 1] / ClockSecondsPerDay;
    }
    if (ticks > fitting)
        step *= std::exp2(std::ceil(std::log2(ticks / fitting)));
    return step;
}

int ChartTicker::LabelWidth(const QString &label) {
    const QFont font = drawnAxis_.tickLabelFont();
    // Widths are cleared when the font changes or the cache passes 256 entries, so it cannot grow
    // without bound.
    if (font != widthsFont_ || labelWidths_.size() > 256) {
        labelWidths_.clear();
        widthsFont_ = font;
    }
    const auto known = labelWidths_.constFind(label);
    if (known != labelWidths_.cend())
        return *known;
    return labelWidths_[label] = QFontMetrics(font).horizontalAdvance(label);
}

void ChartTicker::generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                           QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) {
    const bool horizontal = drawnAxis_.orientation() == Qt::Horizontal;
    // Every input the library's output depends on is part of the key, including whether subticks
    // and labels were asked for. A later call that asks for more therefore regenerates.
    const Generated now{range.lower,
                        range.upper,
                        axis_.Increment(),
                        axis_.ValueFormat(),
                        horizontal ? drawnAxis_.axisRect()->width() : drawnAxis_.axisRect()->height(),
                        tickCount(),
                        tickOrigin(),
                        drawnAxis_.tickLabelFont(),
                        locale,
                        formatChar,
                        precision,
                        subTicks != nullptr,
                        tickLabels != nullptr};
    if (generated_ != now) {
        // The results are kept in the members, so that later calls with the same key can copy them
        // out.
        QCPAxisTicker::generate(range, locale, formatChar, precision, ticks_, subTicks ? &subTicks_ : nullptr,
                                tickLabels ? &labels_ : nullptr);
        generated_ = now;
    }
    ticks = ticks_;
    if (subTicks)
        *subTicks = subTicks_;
    if (tickLabels)
        *tickLabels = labels_;
}

QString ChartTicker::getTickLabel(double tick, const QLocale &, QChar, int) {
    // Locale, format character and precision are ignored; a label depends only on the tick and the
    // axis's value format.
    return FormatAxisLabel(tick, axis_.ValueFormat());
}

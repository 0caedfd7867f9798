#pragma once

#include <qcustomplot.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <set>

// A number of millionths of a unit as the shortest decimal that writes it: "-2097.152", "3276.8", "0".
inline QString MillionthsText(int64_t millionths) {
    const int64_t magnitude = millionths < 0 ? -millionths : millionths;
    QString fraction = QString::number(magnitude % 1000000).rightJustified(6, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return (millionths < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000000) +
           (fraction.isEmpty() ? QString() : u'.' + fraction);
}

// The faults of a drawn axis whose ticks are to step by a decimal increment (in whole millionths) times a
// power of two, and whose labels are to be the shortest decimal of their ticks: each label that is not, as
// "label for expected", or the step itself when it is no such multiple. The power stepped by joins powers.
inline QStringList LabelsOffTheirTicks(const QCPAxis &axis, int64_t incrementMillionths, std::set<int> &powers) {
    const QVector<double> ticks = axis.tickVector();
    const QStringList labels = axis.tickVectorLabels();
    if (ticks.size() < 2 || labels.size() != ticks.size())
        return {QStringLiteral("%1 ticks, %2 labels").arg(ticks.size()).arg(labels.size())};
    const double drawnStep = ticks[1] - ticks[0];
    const double power = std::log2(drawnStep / (double(incrementMillionths) / 1000000));
    const long whole = std::lround(power);
    if (!(std::abs(power - double(whole)) < 1e-6) || whole < 0 || whole > 40)
        return {QStringLiteral("a step of %1").arg(drawnStep, 0, 'g', 17)};
    powers.insert(int(whole));
    const int64_t stepMillionths = incrementMillionths << whole;
    const double step = double(stepMillionths) / 1000000;
    QStringList wrong;
    for (qsizetype i = 0; i < ticks.size(); ++i)
        if (const QString expected = MillionthsText(std::llround(ticks[i] / step) * stepMillionths);
            labels[i] != expected)
            wrong << labels[i] + QStringLiteral(" for ") + expected;
    return wrong;
}

#pragma once

#include "chart/ChartSeries.h"
#include "platform/Cp1251.h"
#include "protocols/Form_cmt.h"
#include "shell/Main.h"
#include "views/Fgraph.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

// The points a graph window draws (x, y), gaps left out; the chart draws a pixel's lowest and highest value at
// the same x, and both are one point here.
inline std::vector<std::pair<double, double>> Shown(const TForm_Graphic &graph) {
    std::vector<std::pair<double, double>> points;
    const TChartSeries &series = *graph.Series();
    for (int i = 0; i < series.Count(); ++i)
        if (!series.IsNull(i) && (points.empty() || series.XValue(i) != points.back().first))
            points.emplace_back(series.XValue(i), series.YValue(i));
    return points;
}

// The text of the one data page a protocol filed in `folder`; empty when there is not exactly one.
inline QString FiledDataPage(const QString &folder) {
    const QStringList data = QDir(folder).entryList({QStringLiteral("*_data_1.html")}, QDir::Files);
    QFile file(folder + (data.size() == 1 ? data[0] : QString()));
    if (data.size() != 1 || !file.open(QIODevice::ReadOnly))
        return {};
    return FromCp1251(file.readAll());
}

// The (x, y) pairs of the table a data page files after a curve's caption, as the page writes numbers, in the
// order of x; a pair without a value is left out, as the graph leaves it out.
inline std::vector<std::pair<double, double>> FiledCurve(const QString &page, const QString &caption) {
    std::vector<std::pair<double, double>> points;
    const qsizetype at = page.indexOf(QStringLiteral("<FONT COLOR=\"#0000FF\">") + caption + QStringLiteral("</FONT>"));
    if (at < 0)
        return points;
    qsizetype end = page.indexOf(QStringLiteral("<h5"), at + 1);
    if (end < 0)
        end = page.size();
    std::vector<QString> cells;
    const QRegularExpression cell(QStringLiteral("<td align=left[^>]*>([^<]*)</td>"));
    for (auto it = cell.globalMatch(page.mid(at, end - at)); it.hasNext();)
        cells.push_back(it.next().captured(1).trimmed());
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
        bool xOk = false, yOk = false;
        const double x = cells[i].toDouble(&xOk);
        const double y = cells[i + 1].toDouble(&yOk);
        if (xOk && yOk)
            points.emplace_back(x, y);
    }
    std::sort(points.begin(), points.end());
    return points;
}

// Stops the measurement without a question and files its protocol into `folder` (made if missing) through the
// comment dialog, as a user who chose that folder there: the data page then stands in `folder`.
inline void StopAndFileProtocolInto(TMainForm &form, const QString &folder) {
    QDir().mkpath(folder);
    CommentDialogAnswer = [folder](TForm_Cmt &dialog) {
        dialog.DirListChange(folder);
        dialog.BitBtn1->click();
    };
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    CommentDialogAnswer = {};
}

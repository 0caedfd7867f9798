/*
 * Reads weighting characteristic files. ReadWeightingFile takes the bounded bytes, and
 * ParseWeightingFile sorts every line into points or damaged lines without stopping at the first.
 * AcceptWeightingFile decides whether the result may be put in force and warns the user when it
 * may not. TakeWeightingFile chains these steps, so its caller gets points only after the read and
 * the acceptance both succeed.
 */
#include "engine/masks/WeightingFile.h"

#include "engine/masks/PointFileBytes.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QStringList>

TWeightingPoints ParseWeightingFile(const QByteArray &bytes) {
    TWeightingPoints points;
    const QStringList lines = FromCp1251(bytes).split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        // Comment lines are skipped before any reading, so a line holding "==" anywhere is never
        // damaged.
        if (IsPointFileComment(line))
            continue;
        float x = 0, y = 0;
        switch (ReadPointText(line, x, y)) {
        case PointLineRead::Blank:
            break;
        case PointLineRead::Point:
            points.X.push_back(x);
            points.Y.push_back(y);
            break;
        case PointLineRead::Damaged:
            // Removing '\r' keeps a CR LF file's line end out of the text the message shows.
            points.Damaged.push_back({n + 1, QString(line).remove(QLatin1Char('\r'))});
            break;
        }
    }
    return points;
}

std::optional<TWeightingPoints> ReadWeightingFile(const QString &path, QString *why) {
    QByteArray bytes;
    QString failure = ReadPointFileBytes(path, bytes);
    // why is written on success too, so the caller then sees an empty text.
    if (why)
        *why = failure;
    if (!failure.isEmpty())
        return std::nullopt;
    return ParseWeightingFile(bytes);
}

bool AcceptWeightingFile(const QString &path, const TWeightingPoints &points) {
    if (points.Damaged.empty() && !points.X.empty())
        return true;
    // Damage decides the message first, so a file that has damaged lines and no point is reported
    // as damaged.
    const QString why = points.Damaged.empty() ? QStringLiteral("в нем нет ни одной точки")
                                               : QStringLiteral("строки, которые не читаются как два числа");
    ShowMessage({QStringLiteral("Файл '") + path +
                     QStringLiteral("' не является файлом взвешивающей характеристики (") + why +
                     QStringLiteral(") и не загружен!"),
                 LoadStr(5), MsgIcon::Warning, MsgButtons::Ok, 0, 0, DamagedLineTexts(points.Damaged)});
    return false;
}

std::optional<TWeightingPoints> TakeWeightingFile(const QString &path) {
    QString why;
    auto points = ReadWeightingFile(path, &why);
    if (!points) {
        ShowMessage({LoadStr(413) + QLatin1Char(' ') + path + QLatin1Char('\n') + why, LoadStr(7), MsgIcon::Warning,
                     MsgButtons::Ok});
        return std::nullopt;
    }
    if (!AcceptWeightingFile(path, *points))
        return std::nullopt;
    return points;
}

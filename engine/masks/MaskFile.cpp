#include "engine/masks/MaskFile.h"

#include "engine/masks/PointFileBytes.h"
#include "engine/masks/PointLine.h"
#include "engine/masks/ScanFloat.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <string>

namespace {

bool Descending(const std::vector<TMaskPoint> &points) {
    bool strictlyDown = false;
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].x > points[i - 1].x)
            return false;
        strictlyDown = strictlyDown || points[i].x < points[i - 1].x;
    }
    return strictlyDown;
}

} // namespace

TMaskFileContents ParseMaskPoints(const QByteArray &bytes) {
    TMaskFileContents contents;
    const QStringList lines = FromCp1251(bytes).split(QLatin1Char('\n'));
    // The line is named by its number and its text, so that the user finds it whatever it holds.
    const auto refuse = [&contents, &lines](int n, const QString &why) {
        contents.Points.clear();
        contents.Error = QStringLiteral("строка %1: ").arg(n + 1) + why + QStringLiteral(": «") +
                         ShownLineText(lines[n]) + QStringLiteral("»");
        return contents;
    };
    for (int n = 0; n < lines.size(); ++n) {
        const QString &text = lines[n];
        if (IsPointFileComment(text))
            continue;
        const std::string line = text.toStdString();
        size_t pos = 0;
        float x = 0, y = 0;
        const NumberRead first = ReadNumber(line, pos, x);
        const NumberRead second = first == NumberRead::Read ? ReadNumber(line, pos, y) : NumberRead::Missing;
        if (first == NumberRead::OutOfRange || second == NumberRead::OutOfRange)
            return refuse(n, QStringLiteral("число вне допустимого диапазона"));
        // A line of the table writer may lack a number where the graph had no value (masks saved so stand in
        // users' folders); anything else that is no number ("1,5", a word) would silently drop a point, so the
        // file is not taken as a mask.
        if (line.find_first_not_of(" \t\r\n\v\f", pos) != std::string::npos)
            return refuse(n, QStringLiteral("не число"));
        if (second == NumberRead::Read)
            contents.Points.push_back({double(x), double(y)});
    }
    // A file of comments and blank lines alone holds no curve to judge against.
    if (contents.Points.empty())
        contents.Error = QStringLiteral("в нем нет ни одной точки");
    if (Descending(contents.Points))
        std::reverse(contents.Points.begin(), contents.Points.end());
    return contents;
}

TMaskFileContents ReadMaskPoints(const QString &path) {
    QByteArray bytes;
    if (QString why = ReadPointFileBytes(path, bytes); !why.isEmpty())
        return {{}, why};
    return ParseMaskPoints(bytes);
}

QByteArray CombinedMaskSetText(const QString &path, const std::vector<TMaskPoint> &points) {
    QString text = QStringLiteral("==Маска ") + path + QStringLiteral(" \n");
    text += QStringLiteral("==ед.изм1==ед.изм2 \n");
    for (const TMaskPoint &p : points)
        text += QStringLiteral("   ") + DoubleToText(p.x, 6) + QStringLiteral("    ") + DoubleToText(p.y, 6) +
                QLatin1Char('\n');
    text += QString(21, QLatin1Char('=')) + QLatin1Char('\n');
    // The path in the header tells the file apart by each of its characters, those windows-1251 lacks too.
    return ToCp1251Escaped(text);
}

bool WriteCombinedMaskSet(const QString &path, const std::vector<TMaskPoint> &points) {
    return WriteFileAtomically(path, CombinedMaskSetText(path, points));
}

/*
 * Gives every reader of point files the same line rules. These are which lines are comments, how
 * other lines read as blank, point or damaged through ReadNumber, and how damaged lines are cut
 * down for messages.
 */
#include "engine/masks/PointLine.h"

#include "engine/masks/ScanFloat.h"

#include <string>

namespace {

// The blanks around the numbers of a point, as the scanner of the numbers skips them.
constexpr const char *PointLineBlanks = " \t\r\n\v\f";
constexpr std::size_t ShownDamagedLines = 10;
constexpr qsizetype ShownLineLength = 80;

} // namespace

bool IsPointFileComment(const QString &line) {
    return line.contains(QStringLiteral("=="));
}

template <typename Number> PointLineRead ReadPointText(const QString &line, Number &x, Number &y) {
    // Lines of blanks alone, such as a lone '\r' from a CR LF file, are blank rather than damaged.
    if (line.trimmed().isEmpty())
        return PointLineRead::Blank;
    const std::string text = line.toStdString();
    std::size_t pos = 0;
    Number first = 0, second = 0;
    // Both numbers must read, and only blanks may follow them, so "7" and "1 2 3" are damaged. x
    // and y are left untouched unless the line is a point.
    if (ReadNumber(text, pos, first) != NumberRead::Read || ReadNumber(text, pos, second) != NumberRead::Read ||
        text.find_first_not_of(PointLineBlanks, pos) != std::string::npos)
        return PointLineRead::Damaged;
    x = first;
    y = second;
    return PointLineRead::Point;
}

template PointLineRead ReadPointText<float>(const QString &, float &, float &);
template PointLineRead ReadPointText<double>(const QString &, double &, double &);

QString ShownLineText(const QString &line) {
    const QString text = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
    return text.size() > ShownLineLength ? text.left(ShownLineLength) + QStringLiteral("...") : text;
}

QStringList DamagedLineTexts(const std::vector<TDamagedLine> &lines) {
    QStringList texts;
    // At most ten lines are named; with 13 damaged lines, a final line tells of the 3 more.
    for (std::size_t i = 0; i < lines.size() && i < ShownDamagedLines; ++i)
        texts << QStringLiteral("строка %1: ").arg(lines[i].Number) + ShownLineText(lines[i].Text);
    if (lines.size() > ShownDamagedLines)
        texts << QStringLiteral("и еще строк: %1").arg(lines.size() - ShownDamagedLines);
    return texts;
}

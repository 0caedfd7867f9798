/*
 * Converts between a mask file's bytes and the editor's two-column table. ParseMaskEditFile splits
 * windows-1251 text into comment lines and rows. CheckMaskRows checks the table before a save and
 * normalises it in place. MaskCommentLines and MaskEditFileText then build the bytes to write.
 * MaskCommentUnfit and MaskPathWithExtension prepare the save's comment check and its file name.
 */
#include "engine/masks/MaskEditFile.h"

#include "chartlib/Chartlib.h"
#include "platform/Cp1251.h"
#include "platform/NumberFormat.h"
#include "platform/StringTable.h"

#include <QFileInfo>

#include <charconv>
#include <optional>

TMaskEditContents ParseMaskEditFile(const QByteArray &bytes) {
    TMaskEditContents contents;
    QStringList lines = FromCp1251(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not a line of its own
    for (int n = 0; n < lines.size(); ++n) {
        QString &line = lines[n];
        // A CR LF file leaves '\r' on each line; chopping it here keeps it out of the comment and
        // out of a damaged row's text, since line is a reference into lines.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (IsPointFileComment(line)) {
            contents.Comment.append(line);
            continue;
        }
        double x = 0, y = 0;
        switch (ReadPointText(line, x, y)) {
        case PointLineRead::Blank:
            break;
        case PointLineRead::Point:
            // Cells show the parsed values rewritten, not the file's text, so a line "1.5  -3"
            // shows as 1.50000 and -3.00000.
            contents.Rows.push_back({MaskCellText(x), MaskCellText(y)});
            break;
        case PointLineRead::Damaged:
            contents.Rows.push_back({line.trimmed(), QString()});
            // n counts from 0, while TDamagedLine numbers lines from 1.
            contents.Damaged.push_back({n + 1, line});
            break;
        }
    }
    return contents;
}

QString MaskCellText(double value) {
    return DoubleToText(value, 5);
}

namespace {

TMaskCheck Failure(const QString &message, int row, int column) {
    return {false, message, row, column};
}

// A number in a message: up to 15 significant digits, an exponent only from 1e15 on (5000.1, -40000,
// 250000000).
QString GeneralText(double value) {
    // 32 characters exceed the longest 15-digit general form (sign, 15 digits, point, 'e' and a
    // signed three-digit exponent, 22 characters), so result.ptr marks the end of the text.
    std::array<char, 32> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString RangeMessage(double value, const char *axis, float min, float max) {
    return QStringLiteral("Значение ") + GeneralText(value) + QString::fromUtf8(axis) +
           QStringLiteral(" вне разрешенного диапазона [") + GeneralText(min) + QLatin1Char(',') + GeneralText(max) +
           QLatin1Char(']');
}

} // namespace

TMaskCheck CheckMaskRows(std::vector<TMaskRow> &rows, const TMaskKind &kind) {
    // With fewer than two rows, the cell named is the last row, or row -1 for an empty table.
    if (rows.size() < 2)
        return Failure(LoadStr(422), int(rows.size()) - 1, 0);
    std::vector<double> xs;
    for (int row = 0; row < int(rows.size()); ++row) {
        for (int column = 0; column < 2; ++column) {
            QString &cell = rows[row][column];
            cell = CommaToDecimalSeparator(cell);
            const std::optional<double> value = ParseDouble(cell);
            if (!value)
                return Failure(LoadStr(421), row, column);
            const bool isX = column == 0;
            const float min = isX ? kind.XMin : kind.YMin;
            const float max = isX ? kind.XMax : kind.YMax;
            // Writing !(value >= min) rather than value < min also fails a NaN, which compares
            // false with both bounds.
            if (*value > max || !(*value >= min))
                return Failure(RangeMessage(*value, isX ? " по оси Х" : " по оси Y", min, max), row, column);
            if (isX)
                xs.push_back(*value);
        }
    }
    // The direction comes from the first two x values; equal first values count as descending. For
    // example, x values 1, 1, 2 then fail at row 2.
    const bool ascending = xs[1] > xs[0];
    for (size_t row = 2; row < xs.size(); ++row)
        if (ascending ? xs[row - 1] > xs[row] : xs[row - 1] < xs[row])
            return Failure(LoadStr(423), int(row), 0);
    return {};
}

QStringList MaskCommentLines(const QStringList &lines) {
    QStringList result;
    for (const QString &line : lines)
        result.append(line.startsWith(QStringLiteral("==")) ? line : QStringLiteral("==") + line);
    return result;
}

QByteArray MaskEditFileText(const QStringList &comment, const std::vector<TMaskRow> &rows) {
    QString text;
    for (const QString &line : comment)
        text += line + QStringLiteral("\r\n");
    for (const TMaskRow &row : rows)
        text += row[0] + QStringLiteral("   ") + row[1] + QStringLiteral("\r\n");
    return ToCp1251(text);
}

QString MaskCommentUnfit(const QStringList &comment) {
    std::vector<TTextToStore> texts;
    for (int i = 0; i < comment.size(); ++i)
        texts.push_back({QStringLiteral("строка комментария %1").arg(i + 1), comment[i]});
    return Cp1251Refusal(QStringLiteral("файл маски"), texts);
}

QString MaskPathWithExtension(const QString &path, const TMaskKind &kind) {
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    // The pattern's first character is dropped before appending. A path with any suffix, even one
    // not of this kind, is returned unchanged.
    return path + QString::fromUtf8(kind.Pattern).mid(1);
}

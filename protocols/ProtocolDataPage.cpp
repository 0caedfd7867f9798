/*
 * Writes the current entry's section of the protocol's data page: an anchor, a heading that links
 * to the same anchor on the settings page, an optional note, the results table and, for own
 * results only, each marked row's curve. Curve records are read in sequence from the holder's
 * curve block through one shared position, so the rows must be walked in the order the snapshot
 * wrote them. Each curve's picture is turned from its palette bits into an indexed image, saved as
 * a JPEG beside the pages and linked by a relative path. All lines are gathered first and appended
 * to the page in one call.
 */
#include "protocols/ProtocolDataPage.h"

#include "chart/GraphTableText.h"
#include "chart/HtmlText.h"
#include "chart/ResultsTableHtml.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/GraphKindTable.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "protocols/ProtocolState.h"
#include "settings/remote/RemoteWire.h"
#include "state/MainGlobals.h"

#include <QFileInfo>
#include <QImage>

namespace {

constexpr int JpegQuality = 90;

// Allocates all count floats up front; ReadCurveRecord checks count against the bytes left first,
// so a count read from the block cannot force an allocation larger than the block.
std::vector<float> ReadFloats(TRemoteReader &reader, int32_t count) {
    std::vector<float> values(static_cast<std::size_t>(count));
    for (float &v : values)
        v = reader.F32();
    return values;
}

// The picture as an image of its palette colours; a null image when its bits do not fill its size.
QImage PictureImage(const TSnapshotPicture &picture) {
    // The bits must be exactly RowBytes() times Height, so PixelAt never reads past them; with
    // RowBytes() 100 and Height 50 that is 5000 bytes, and 4999 or 5001 gives a null image.
    if (picture.Width <= 0 || picture.Height <= 0 ||
        picture.Bits.size() != std::size_t(picture.RowBytes()) * std::size_t(picture.Height))
        return {};
    QImage image(picture.Width, picture.Height, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(picture.Palette.begin(), picture.Palette.end()));
    // Pixels are copied one by one through PixelAt, since the picture's rows follow RowBytes() and
    // not the image's own scanline stride.
    for (int32_t y = 0; y < picture.Height; ++y) {
        uchar *line = image.scanLine(y);
        for (int32_t x = 0; x < picture.Width; ++x)
            line[x] = picture.PixelAt(x, y);
    }
    return image;
}

} // namespace

std::optional<TCurveRecord> ReadCurveRecord(const TProtocolSnapshot &holder, int32_t &position) {
    const std::vector<uint8_t> &block = holder.Curves;
    // The length is clamped to INT32_MAX because the reader takes a 32-bit size; position is
    // written back only on success, so a failed read leaves the caller's position where it was.
    TRemoteReader reader(block.data(), int32_t(std::min<std::size_t>(block.size(), INT32_MAX)), position);
    TCurveRecord record;
    record.GraphKind = int16_t(reader.W16());
    record.N = reader.I32();
    // A kind outside the table is rejected here, because it later indexes GraphKindTable and the
    // holder's Pictures.
    if (!reader.Ok() || record.GraphKind < 0 || record.GraphKind >= GraphKindCount)
        return std::nullopt;
    if (record.N > 0) {
        record.Columns = reader.I32();
        if (!reader.Ok() || (record.Columns != 2 && record.Columns != 3))
            return std::nullopt;
        // The arrays and the marks flag must fit in what is left before anything is allocated for them.
        const int64_t arrays = int64_t(record.N) * record.Columns * int64_t(sizeof(float));
        if (arrays + 1 > reader.Left())
            return std::nullopt;
        record.X = ReadFloats(reader, record.N);
        if (record.Columns == 3)
            record.Second = ReadFloats(reader, record.N);
        record.Y = ReadFloats(reader, record.N);
        // A nonzero flag byte means N mark bytes follow, one per point; a zero flag leaves Marks
        // empty.
        if (reader.B() != 0) {
            const QByteArray marks = reader.Bytes(record.N);
            if (!reader.Ok())
                return std::nullopt;
            record.Marks.assign(marks.begin(), marks.end());
        }
    }
    position = reader.Position();
    return record;
}

// Dots and colons are dropped and spaces, commas and both slashes become underscores, so the only
// dot in the name is the one before "jpg" and the name cannot reach into another folder.
QString GraphPictureName(const char *caption) {
    QString name = ProtocolStampText + QString::number(InstanceNumber) + ProtocolAnchorSuffix + QLatin1Char('_') +
                   QString::fromUtf8(caption).remove(QLatin1Char('\n'));
    name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(','), QLatin1Char('_'));
    name.remove(QLatin1Char('.')).remove(QLatin1Char(':'));
    // Both separators: a browser reads a backslash in a link as a slash.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + QStringLiteral(".jpg");
}

void WriteGraphPicture(QStringList &lines, const TProtocolSnapshot &holder, const ParamDescriptor &row) {
    if (row.GraphKind < 0 || row.GraphKind >= GraphKindCount)
        return;
    const std::unique_ptr<TSnapshotPicture> &picture = holder.Pictures[std::size_t(row.GraphKind)];
    if (!picture)
        return;
    const QImage image = PictureImage(*picture);
    if (image.isNull())
        return;
    const QString name = GraphPictureName(row.Caption);
    // Every protocol page sits in one folder, so a picture saved beside the frameset page is found
    // by the data page's relative ".\" link.
    const QString path = QFileInfo(ProtocolFilePaths[FramesetPage]).path() + QLatin1Char('/') + name;
    // When the save fails nothing is appended, so the page never links to a missing file.
    if (!SaveProtocolPicture(image, path, JpegQuality))
        return;
    lines << QStringLiteral("<h5 align=center><FONT COLOR=\"#0000FF\">") +
                 HtmlEscaped(GraphText(GraphKindTable[row.GraphKind].Caption)) + QStringLiteral("</FONT></h5>\n");
    lines << QStringLiteral("<P align=center><IMG SRC=\".\\") + HtmlEscaped(name) +
                 QStringLiteral("\" BORDER=1></P>\n");
}

void WriteCurveSections(QStringList &lines, const ParamDescriptor *rows, const TProtocolSnapshot &holder, int count) {
    // Only rows for which HasProtocolCurve holds have a record, and each record follows the
    // previous one in the block, so one position runs through all rows.
    int32_t position = 0;
    for (int i = 0; rows && i < count; ++i) {
        const ParamDescriptor &row = rows[i];
        if (!HasProtocolCurve(row))
            continue;
        const std::optional<TCurveRecord> record = ReadCurveRecord(holder, position);
        if (!record || record->GraphKind != row.GraphKind) {
            DebugLog(QStringLiteral("Протокол: кривые записи не соответствуют строкам параметров"));
            return;
        }
        const TCurveRecord &r = *record;
        WriteMaskTablesHtml(lines, row, MaskNameList, r.N, r.GraphKind, r.Columns, r.X.data(),
                            r.Second.empty() ? nullptr : r.Second.data(), r.Y.data(),
                            r.Marks.empty() ? nullptr : r.Marks.data());
        WriteGraphPicture(lines, holder, row);
    }
}

void WriteDataSection(const TProtocolSnapshot &holder, const ParamDescriptor *rows, int count, int remote) {
    const QString &stamp = ProtocolPageStamp;
    QStringList lines;
    // This anchor has the same name that the contents row and the settings page use for the entry,
    // so links from either land here.
    lines << QStringLiteral("<A NAME=\"") + stamp + QStringLiteral("\"></A>\n");
    lines << QStringLiteral("<H5 align=left><FONT COLOR=\"#0000FF\">") + ProtocolEntryTitle +
                 QStringLiteral("&nbsp&nbsp&nbsp&nbsp</FONT>\n");
    lines << QStringLiteral("<A href=\".\\") + ProtocolFileNames[SettingsPage] + QLatin1Char('#') + stamp +
                 QStringLiteral("\">\n") +
                 QStringLiteral("<FONT COLOR=\"#78CEEB\"><NOBR>Настройки прибора</NOBR></FONT></A></H5>\n");
    if (!remote && !holder.Note.isEmpty())
        lines << QStringLiteral("<P><FONT COLOR=\"#FF0000\">") + HtmlEscaped(holder.Note) +
                     QStringLiteral("</FONT></P>\n");
    WriteResultsTableHtml(lines, rows, count, remote, MaskNameList, ProtocolKindName);
    // For a remote entry the holder's curve block is not read at all.
    if (!remote)
        WriteCurveSections(lines, rows, holder, count);
    AppendToProtocolPage(DataPage, lines);
}

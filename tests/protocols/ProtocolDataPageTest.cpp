/*
 * Tests the writing of a protocol's data page: the results table, curve point tables, JPEG
 * pictures saved beside the page, the links between pages, and reading the snapshot's curve block.
 * The helpers build inputs by hand. CurveBlock lays out curve records byte by byte as the reader
 * expects them, Row gives a parameter descriptor ready for the protocol, Picture gives a striped
 * two-colour snapshot, and Jpeg encodes that picture again so a saved file can be compared byte
 * for byte. Each test writes through the ProtocolPagesTest fixture and checks the page text and
 * files in its Folder.
 */
#include "protocols/ProtocolDataPage.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "protocols/ProtocolSettingsPage.h"

#include "chart/ResultsTableHtml.h"
#include "engine/PrbsMeasurement.h"
#include "engine/catalogue/GraphKindTable.h"
#include "engine/catalogue/ParamDescriptor.h"

#include "platform/MessageService.h"
#include "protocols/ProtocolPagesFixture.h"
#include "protocols/ProtocolPictures.h"
#include "protocols/ProtocolState.h"
#include "support/FileSizeLimit.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <cstring>
#include <vector>

namespace {

// The curve block as the snapshot lays it out, written here byte by byte.
class CurveBlock {
public:
    // Appends the value's bytes in host order through memcpy and returns the block, so calls
    // chain; Put(int16_t(1)) adds two bytes and Put(0.0f) four.
    template <typename T> CurveBlock &Put(T value) {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        Bytes.insert(Bytes.end(), std::begin(bytes), std::end(bytes));
        return *this;
    }
    // Lays out one record as int16 kind, int32 point count, then only for a nonempty curve an
    // int32 column count, the float columns, a uint8 marks flag and the marks. Curve(3, {1,2},
    // {3,4}, {}, {5,6}) therefore takes 2+4+4+6*4+1 = 35 bytes, and an empty curve takes 6.
    CurveBlock &Curve(int16_t kind, const std::vector<float> &x, const std::vector<float> &y,
                      const std::vector<uint8_t> &marks = {}, const std::vector<float> &second = {}) {
        Put(kind).Put(int32_t(x.size()));
        if (x.empty())
            return *this;
        // Columns go in the order x, second, y, and an empty second adds no bytes. The reader
        // takes the second column from between x and y.
        Put(int32_t(second.empty() ? 2 : 3));
        for (const auto *column : {&x, &second, &y})
            for (float v : *column)
                Put(v);
        // Only a flag is written, never a mark count, so the reader must take one mark per point;
        // the damaged block below, with the flag set and one mark for two points, is refused.
        Put(uint8_t(marks.empty() ? 0 : 1));
        Bytes.insert(Bytes.end(), marks.begin(), marks.end());
        return *this;
    }
    std::vector<uint8_t> Bytes;
};

// The row has no mask slot and no mask names, is marked for analysis and protocol, and carries an
// unjudged result with no value. Its graph kind is -1 unless one is given.
ParamDescriptor Row(const char *caption, int8_t graphKind = -1) {
    ParamDescriptor row{};
    row.Caption = caption;
    row.GraphKind = graphKind;
    row.MaskSlot = -1;
    WritableRowSettings(row).Analyse = 1;
    WritableRowSettings(row).Protocol = 1;
    WritableRowSettings(row).LowerMaskName = -1;
    WritableRowSettings(row).UpperMaskName = -1;
    row.Result = {NoValue, NoValue, ParamNotJudged, {}};
    return row;
}

// Index 0 is white and index 1 opaque blue in QRgb order. Each byte holds two pixels: even x in
// the high nibble (0x10), odd x in the low one (0x01). Pixel (5, 4) gives (5+4)%40 = 9 < 20, so
// index 1, which the data-page test expects as blue.
std::unique_ptr<TSnapshotPicture> Picture(int width, int height) {
    auto picture = std::make_unique<TSnapshotPicture>();
    picture->Width = width;
    picture->Height = height;
    picture->Palette[0] = 0xFFFFFFFF;
    picture->Palette[1] = 0xFF0000FF;
    // Broad diagonal stripes of the second colour on the first.
    picture->Bits.assign(std::size_t(picture->RowBytes()) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 40 < 20)
                picture->Bits[std::size_t(y * picture->RowBytes() + x / 2)] |= uint8_t(x % 2 ? 0x01 : 0x10);
    return picture;
}

// The picture painted pixel by pixel from its palette and encoded at a JPEG quality.
QByteArray Jpeg(const TSnapshotPicture &picture, int quality) {
    // Each pixel is painted from the palette through PixelAt into an RGB32 image, then saved as
    // JPG at the given quality into memory. Two qualities give different bytes, so a saved file
    // equal to this output was encoded at the same quality.
    QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            image.setPixel(x, y, picture.Palette[picture.PixelAt(x, y)]);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// Lines are joined with no separator because each written line already ends in its own "\n", as
// the expected fragments show.
QString Html(const QStringList &lines) {
    return lines.join(QString());
}

using ProtocolDataPage = ProtocolPagesTest;

TEST_F(ProtocolDataPage, ResultsTableShowsVerdictsNormsMarginsAndMaskNames) {
    // The first list entry holds two names separated by ';'. A lower mask named by index 0 is
    // shown as its first name followed by "...", and index 1 shows "Верх.9sf".
    WritableMaskNameList() = {QStringLiteral("Низ.9sf;Второй.9sf;"), QStringLiteral("Верх.9sf")};
    std::vector<ParamDescriptor> rows = {Row("Качество,дБ\n"), Row("Отметка соответ.\n"), Row("Сигнал,дБм0\n"),
                                         Row("Шум,дБм0\n"),    Row("Кнс,%\n", 29),        Row("Скрытый\n")};
    // A result is value, margin and verdict. A passed verdict with a value prints the value as
    // "12.50", and a bare failed verdict prints "Ненорма" in lightpink.
    rows[0].Result = {12.5f, NoValue, ParamPassed, {}};
    rows[1].Result = {NoValue, NoValue, ParamFailed, {}};
    ParamDescriptor &level = rows[2];
    // All three columns are allowed, but only the lower norm is applied. The expected row shows
    // the value -45.50 in lightpink, the applied norm as ">=-40.00", the unapplied upper norm as
    // yellow "&nbsp", and the margin -5.50.
    level.LowerNormAllowed = level.UpperNormAllowed = level.MarginAllowed = 1;
    WritableRowSettings(level).ApplyLower = 1;
    WritableRowSettings(level).LowerNorm = -40;
    WritableRowSettings(level).UpperNorm = 10; // allowed, not applied: yellow and empty
    WritableRowSettings(level).ComputeMargin = 1;
    level.Result = {-45.5f, -5.5f, ParamFailed, {}};
    // A row that allows no norms gets three empty gainsboro cells in place of norm, norm and
    // margin.
    rows[3].Result = {-70, NoValue, ParamPassed, {}}; // no norms allowed: gainsboro
    ParamDescriptor &curve = rows[4];
    // With text norms the applied limits are shown as mask names ("&gt Низ.9sf...", "&lt
    // Верх.9sf") and the empty value as "&nbsp".
    curve.TextNorms = 1;
    curve.MaskSlot = 33;
    curve.LowerNormAllowed = curve.UpperNormAllowed = 1;
    WritableRowSettings(curve).ApplyLower = WritableRowSettings(curve).ApplyUpper = 1;
    WritableRowSettings(curve).LowerMaskName = 0;
    WritableRowSettings(curve).UpperMaskName = 1;
    curve.Result = {NoValue, NoValue, ParamNotJudged, {}}; // no mask in the slot: not judged
    // Protocol is 0 here, so this row is left out of a table for the own or remote entry; the last
    // call, with -1, still lists it.
    WritableRowSettings(rows[5]).Protocol = 0;

    QStringList lines;
    // The fourth argument picks the heading. With 0 the heading is the own device's and carries
    // the kind name in NOBR, with 1 it is the remote device's, and with -1 there is no heading at
    // all, so the text starts at "<table".
    WriteResultsTableHtml(lines, rows.data(), int(rows.size()), 0, MaskNameList, QStringLiteral("SIN"));
    const QString own = Html(lines);
    EXPECT_TRUE(own.startsWith("<h5 align=center><NOBR><FONT COLOR=\"#0000FF\">Результаты измерения:  </FONT>"
                               "<FONT COLOR=\"#008000\">SIN</NOBR></FONT></h5>\n<table align=center border=\"1\""));
    EXPECT_TRUE(own.contains("<tr><td align=left>Качество,дБ\n</td>\n<td align=center width=\"15%\">12.50</td>\n"));
    EXPECT_TRUE(own.contains("<td align=center bgcolor=\"lightpink\" width=\"15%\">Ненорма</td>\n"));
    EXPECT_TRUE(own.contains("<tr><td align=left>Сигнал,дБм0\n</td>\n"
                             "<td align=center bgcolor=\"lightpink\" width=\"15%\">-45.50</td>\n"
                             "<td align=center width=\"15%\">>=-40.00</td>\n"
                             "<td align=center bgcolor=\"yellow\" width=\"15%\">&nbsp</td>\n"
                             "<td align=center width=\"15%\">-5.50</td></tr>\n"));
    EXPECT_TRUE(own.contains("<tr><td align=left>Шум,дБм0\n</td>\n<td align=center width=\"15%\">-70.00</td>\n"
                             "<td align=center bgcolor=\"gainsboro\" width=\"15%\"></td>\n"
                             "<td align=center bgcolor=\"gainsboro\" width=\"15%\"></td>\n"
                             "<td align=center bgcolor=\"gainsboro\" width=\"15%\"></td></tr>\n"));
    EXPECT_TRUE(own.contains("<td align=center width=\"15%\">&nbsp</td>\n<td align=center width=\"15%\">&gt "
                             "Низ.9sf...</td>\n<td align=center width=\"15%\">&lt Верх.9sf</td>\n"));
    EXPECT_FALSE(own.contains("Скрытый"));

    lines.clear();
    WriteResultsTableHtml(lines, rows.data(), int(rows.size()), 1, MaskNameList, QStringLiteral("ПСС"));
    EXPECT_TRUE(Html(lines).startsWith("<h5 align=center><FONT COLOR=\"#0000FF\">Результаты измерения от удаленного "
                                       "прибора:  </FONT><FONT COLOR=\"#008000\">ПСС</FONT></h5>\n"));
    lines.clear();
    WriteResultsTableHtml(lines, rows.data(), int(rows.size()), -1, MaskNameList);
    EXPECT_TRUE(Html(lines).startsWith("<table"));
    EXPECT_TRUE(Html(lines).contains("Скрытый"));
}

TEST_F(ProtocolDataPage, OwnSectionHoldsCurveTablesAndPicturesThatExist) {
    // Two rows of the reflectogram's graph kind share its window's picture; the spectrum has no picture.
    std::vector<ParamDescriptor> rows = {Row("Качество,дБ\n"), Row("Отметка соответ.\n"), Row("Рефлектограмма,%\n", 4),
                                         Row("Спектр,дБм0\n", 1), Row("Рефлекс/2,дБ\n", 4)};
    rows[0].Result = {-3.5f, NoValue, ParamFailed, {}};
    rows[1].Result = {NoValue, NoValue, ParamFailed, {}};
    TProtocolSnapshot holder;
    // The records pair with the rows of graph kinds 4, 1 and 4 in turn. In the expected cells the
    // point with mark 0 (y 12.25) and the one with mark 255 (y -20) are lightpink, a NoValue y is
    // "&nbsp", and the empty third record makes no table.
    holder.Curves = CurveBlock()
                        .Curve(4, {1.5f, 3}, {70, 12.25f}, {1, 0}, {150, 300})
                        .Curve(1, {0.5f, 1, 1.5f}, {-10, -20, NoValue}, {1, 255, 1})
                        .Curve(4, {}, {})
                        .Bytes;
    // Pictures are indexed by graph kind. Both kind-4 rows save this one picture under their own
    // names, and kind 1 has none, so no spectrum file is named.
    holder.Pictures[4] = Picture(320, 200);
    WriteDataSection(holder, rows.data(), int(rows.size()), 0);

    const QString html = Sections(DataPage);
    KeepPage(DataPage);
    EXPECT_TRUE(html.startsWith(
        "<A NAME=\"15.03.13_10:22:05__1\"></A>\n<H5 align=left><FONT COLOR=\"#0000FF\"><NOBR>15.03.13 10:22:05 </NOBR> "
        "<NOBR>SIN/2_Г_И_симм/1024 кГц</NOBR>&nbsp&nbsp&nbsp&nbsp</FONT>\n<A href=\".\\150313 102205 _sett_1.html"
        "#15.03.13_10:22:05__1\">\n<FONT COLOR=\"#78CEEB\"><NOBR>Настройки прибора</NOBR></FONT></A></H5>\n"));
    // Three-column table with its failed point, two-column table with its failed point and blank.
    EXPECT_TRUE(html.contains("<td align=left width=\"33%\">300.00</td>\n"
                              "<td align=left bgcolor=\"lightpink\" width=\"33%\">12.25</td>\n"));
    EXPECT_TRUE(html.contains("<td align=left bgcolor=\"lightpink\" width=\"8.25%\">-20.00</td>\n"));
    EXPECT_TRUE(html.contains("<td align=left width=\"8.25%\">&nbsp</td>\n"));
    // One results table and two point tables: the third record has no points and adds no table.
    EXPECT_EQ(html.count("<table align=center"), 1 + 2); // results, two point tables (the empty curve has none)

    const QString caption = GraphText(GraphKindTable[4].Caption);
    // The expected names join the date, the time, entry index 1 and the caption. Its '/' and ','
    // become '_' and its newline is dropped, so "Рефлекс/2,дБ\n" gives "Рефлекс_2_дБ".
    for (const char *name : {"150313_102205_1_Рефлектограмма_%.jpg", "150313_102205_1_Рефлекс_2_дБ.jpg"}) {
        const QString file = QString::fromUtf8(name);
        EXPECT_TRUE(html.contains("<h5 align=center><FONT COLOR=\"#0000FF\">" + caption +
                                  "</FONT></h5>\n"
                                  "<P align=center><IMG SRC=\".\\" +
                                  file + "\" BORDER=1></P>\n"))
            << name;
        QImageReader reader(Folder.path(file));
        EXPECT_EQ(reader.format(), "jpeg") << name;
        const QImage image = reader.read();
        ASSERT_EQ(image.size(), QSize(320, 200)) << name;
        const QColor pixel = image.pixelColor(5, 4);
        EXPECT_TRUE(pixel.blue() > 200 && pixel.red() < 60) << name; // the palette's second colour
        // The saved file equals the picture encoded at quality 90, so a change of quality in the
        // writer fails here.
        EXPECT_EQ(Folder.read(file), Jpeg(*holder.Pictures[4], 90)) << name;
    }
    EXPECT_NE(Jpeg(*holder.Pictures[4], 90), Jpeg(*holder.Pictures[4], 75));
    EXPECT_FALSE(html.contains("Спектр,дБм0.jpg"));
}

// The filing carries with a data page exactly the pictures it shows: each picture an entry saves (a later
// entry of the same second, a caption the page escapes) is found in the page under its spelling there and
// bears the name the protocol gives its pictures; a reference that leads out of the page's folder names
// none.
TEST_F(ProtocolDataPage, ThePicturesAPageShowsAreThoseItsEntriesSaved) {
    // The caption holds '&', '<' and '>', which the page must escape.
    std::vector<ParamDescriptor> rows = {Row("Качество,дБ\n"), Row("Отметка соответ.\n"), Row("A&B<C>,%\n", 4)};
    TProtocolSnapshot holder;
    holder.Curves = CurveBlock().Curve(4, {1}, {2}).Bytes;
    holder.Pictures[4] = Picture(16, 8);
    // A second entry written with the suffix "-2" stands for a later entry of the same second. Its
    // pictures must not overwrite the first entry's.
    for (const char *suffix : {"", "-2"}) {
        ProtocolAnchorSuffix = QString::fromLatin1(suffix);
        WriteDataSection(holder, rows.data(), int(rows.size()), 0);
    }
    ProtocolAnchorSuffix.clear();
    const QStringList saved = QDir(Folder.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    ASSERT_EQ(saved.size(), 2);
    QSet<QByteArray> spelt;
    for (const QString &name : saved) {
        EXPECT_TRUE(IsProtocolPictureName(name)) << name.toStdString();
        // The set holds each saved file's name as the page spells it, so it can be compared with
        // the references parsed back from the page's bytes.
        spelt.insert(PictureSpelling(name));
    }
    EXPECT_EQ(PagePictures(PageBytes(DataPage)), spelt);
    // The suffix follows the entry index and the escaped caption is kept in the name; the name is
    // compared in cp1251, as the page holds it.
    EXPECT_TRUE(spelt.contains(ToCp1251(QStringLiteral("150313_102205_1-2_A&amp;B&lt;C&gt;_%.jpg"))));

    struct Case {
        const char *page;
        QSet<QByteArray> pictures;
    };
    // A repeated reference counts once. "..", a '/' inside the name, an empty name, an unclosed
    // quote and a link that is no IMG each name no picture.
    const Case cases[] = {
        {"<IMG SRC=\".\\a.jpg\" BORDER=1><IMG SRC=\".\\a.jpg\"><IMG SRC=\".\\b.jpg\">", {"a.jpg", "b.jpg"}},
        {"<IMG SRC=\".\\..\\outside.jpg\"><IMG SRC=\".\\sub/a.jpg\"><IMG SRC=\".\\\">", {}},
        {"<IMG SRC=\".\\cut.jpg", {}},
        {"<A href=\".\\cnt1_1.html#x\">", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PagePictures(c.page), c.pictures) << c.page;
    // A page, a caption with no extension, a JPEG not named by the protocol's pattern, and a name
    // with a trailing ".part" are all refused.
    for (const char *other : {"cnt1_1.html", "Уровень,дБ", "notes.jpg", "150313_102205_1_Кнс.jpg.part"})
        EXPECT_FALSE(IsProtocolPictureName(QString::fromUtf8(other))) << other;
}

// Every href and src of a page, as a browser reads them: "\\" as "/", the entities decoded.
QStringList Links(const QString &html) {
    // Takes the quoted value of each href or src, in any case. ".\\150313 102205 _sett_1.html#a"
    // becomes "./150313 102205 _sett_1.html#a", and "&amp;" becomes "&".
    QStringList links;
    static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch &m : link.globalMatch(html))
        links << m.captured(1).replace('\\', '/').replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return links;
}

TEST_F(ProtocolDataPage, LinksOfTwoEntriesResolveToFilesAndAnchors) {
    std::vector<ParamDescriptor> rows = {Row("Качество,дБ\n"), Row("Отметка соответ.\n"), Row("Рефлектограмма,%\n", 4)};
    TProtocolSnapshot holder;
    holder.Curves = CurveBlock().Curve(4, {1}, {2}, {}, {3}).Bytes;
    holder.Pictures[4] = Picture(16, 8);
    for (const char *stamp : {"15.03.13_10:22:05__1", "15.03.13_10:22:09_REMOTE_R9_1"}) {
        ProtocolPageStamp = QString::fromLatin1(stamp);
        // The remote flag comes from the stamp, so the second entry is written as the remote
        // device's.
        const int remote = ProtocolPageStamp.contains("REMOTE") ? 1 : 0;
        WriteDataSection(holder, rows.data(), int(rows.size()), remote);
        // The settings section is written after each data section, so every anchor a data page
        // links to exists before the links are checked.
        WriteSettingsSection(remote);
    }
    QStringList checked;
    for (const int page : {DataPage, SettingsPage}) {
        for (const QString &link : Links(Sections(page))) {
            ASSERT_TRUE(link.startsWith("./")) << link.toStdString();
            // "./" is cut off. The file is what precedes '#', and the anchor is what follows it,
            // if anything.
            const QString file = link.mid(2).section('#', 0, 0);
            const QString anchor = link.section('#', 1);
            ASSERT_TRUE(QFileInfo::exists(Folder.path(file))) << link.toStdString();
            if (!anchor.isEmpty())
                EXPECT_TRUE(FromCp1251(Folder.read(file)).contains("<A NAME=\"" + anchor + "\"></A>"))
                    << link.toStdString();
            checked << link;
        }
    }
    // The two settings links and the one picture of the own entry.
    EXPECT_EQ(checked.size(), 3);
}

// A picture and a curve record are given, yet the remote section must show neither: there is no
// IMG, only the results table, and no JPEG in the folder.
TEST_F(ProtocolDataPage, RemoteSectionHasNoCurves) {
    std::vector<ParamDescriptor> rows = {Row("Качество,дБ\n"), Row("Отметка соответ.\n"), Row("Спектр,дБм0\n", 1)};
    TProtocolSnapshot holder;
    holder.Curves = CurveBlock().Curve(1, {1}, {2}).Bytes;
    holder.Pictures[1] = Picture(2, 2);
    // The kind name set here is the one the remote heading must carry.
    ProtocolKindName = QStringLiteral("SIN2");
    WriteDataSection(holder, rows.data(), int(rows.size()), 1);
    const QString html = Sections(DataPage);
    EXPECT_TRUE(html.contains("Результаты измерения от удаленного прибора:  </FONT><FONT COLOR=\"#008000\">SIN2"));
    EXPECT_FALSE(html.contains("<IMG"));
    EXPECT_EQ(html.count("<table"), 1);
    EXPECT_TRUE(QDir(Folder.path()).entryList({"*.jpg"}).isEmpty());
}

// What the measurement told with a snapshot stands whole under the entry's heading, before its results, escaped
// as page text; a snapshot that told nothing, and the peer's results, have no such line.
TEST_F(ProtocolDataPage, ANoteStandsUnderItsEntrysHeading) {
    std::vector<ParamDescriptor> rows = {Row("Качество,дБ\n"), Row("Отметка соответ.\n")};
    const QString note = QStringLiteral("Точки плана не измерены в этом проходе: 1 из 120; АЧХ отнесена к 107.625 кГц "
                                        "вместо опорной 100.125 кГц <&>");
    const QString line =
        QStringLiteral("<P><FONT COLOR=\"#FF0000\">Точки плана не измерены в этом проходе: 1 из 120; "
                       "АЧХ отнесена к 107.625 кГц вместо опорной 100.125 кГц &lt;&amp;&gt;</FONT></P>");
    // A note shows only in the own entry's section. An empty note, or any remote entry, adds no
    // red line.
    const struct {
        bool noted;
        int remote;
        bool shown;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}};
    for (const auto &c : cases) {
        TProtocolSnapshot holder;
        holder.Note = c.noted ? note : QString();
        const QString before = Sections(DataPage);
        WriteDataSection(holder, rows.data(), int(rows.size()), c.remote);
        // The section is what this call added: writing appends to the data page, so the text
        // before it is cut off by length.
        const QString section = Sections(DataPage).mid(before.size());
        const std::string what = (c.noted ? "noted, remote " : "no note, remote ") + std::to_string(c.remote);
        EXPECT_EQ(section.count(line), c.shown ? 1 : 0) << what << section.toStdString();
        EXPECT_EQ(section.count(QStringLiteral("<P><FONT COLOR=\"#FF0000\">")), c.shown ? 1 : 0) << what;
        if (c.shown) {
            // The note must follow the heading's "</H5>" and precede the results table.
            EXPECT_LT(section.indexOf(QStringLiteral("</H5>")), section.indexOf(line)) << what;
            EXPECT_LT(section.indexOf(line), section.indexOf(QStringLiteral("<table"))) << what;
        }
    }
}

// A picture that does not fit on the disk fails the entry it belongs to: neither the picture nor the
// section stays.
TEST_F(ProtocolDataPage, APictureThatDoesNotFitTakesItsEntryBackWhole) {
    std::vector<MessageRequest> messages;
    // Each request is recorded and answered OK, so no window opens and the number of messages can
    // be checked.
    SetMessageBoxHandler([&messages](const MessageRequest &request) {
        messages.push_back(request);
        return int(IdOk);
    });
    // Two rows of the reflectogram's graph kind, each with its picture: one message for the entry.
    std::vector<ParamDescriptor> rows = {Row("Качество,дБ\n"), Row("Отметка соответ.\n"), Row("Рефлектограмма,%\n", 4),
                                         Row("Рефлекс/2,дБ\n", 4)};
    TProtocolSnapshot holder;
    holder.Curves = CurveBlock().Curve(4, {1}, {2}, {}, {3}).Curve(4, {1}, {2}, {}, {3}).Bytes;
    holder.Pictures[4] = Picture(320, 200);
    const QByteArray page = PageBytes(DataPage);
    const qint64 jpeg = Jpeg(*holder.Pictures[4], 90).size();
    // Half a picture must exceed four pages. Under a limit of that size the section text fits and
    // only a picture fails, so the rollback is due to the picture alone.
    ASSERT_GT(jpeg / 2, 4 * page.size()) << "the section must fit for this test to mean anything";
    {
        TProtocolEntryWrite entry;
        const FileSizeLimit limit(jpeg / 2);
        WriteDataSection(holder, rows.data(), int(rows.size()), 0);
        // Write fails because a picture could not be written. Once the entry's scope ends, the
        // page must hold the same bytes as before and the folder must hold no "*.jpg*" file, so no
        // partial or second picture remains.
        EXPECT_FALSE(entry.Write());
    }
    SetMessageBoxHandler({});
    EXPECT_EQ(PageBytes(DataPage), page);
    EXPECT_EQ(QDir(Folder.path()).entryList({QStringLiteral("*.jpg*")}), QStringList());
    // Two pictures failed, yet one message stands for the whole entry.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не могу открыть файл "))) << messages[0].text.toStdString();
}

TEST_F(ProtocolDataPage, CurveRecordsAreReadWithinTheBlock) {
    const std::vector<uint8_t> whole =
        CurveBlock().Curve(3, {1, 2}, {3, 4}, {}, {5, 6}).Curve(0, {}, {}).Curve(21, {7}, {8}, {1}).Bytes;
    // The records end at 35 bytes (kind, count, columns, six floats, flag) and at 35+6 = 41 for
    // the empty curve. The third ends the block: 2+4+4 plus two floats, the flag and one mark.
    const std::size_t ends[] = {2 + 4 + 4 + 6 * 4 + 1, 2 + 4 + 4 + 6 * 4 + 1 + 6, whole.size()};
    // Every cut of the block reads the whole records before it and stops at the cut one.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        TProtocolSnapshot holder;
        holder.Curves.assign(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        int32_t position = 0;
        std::size_t records = 0;
        while (const auto record = ReadCurveRecord(holder, position)) {
            ++records;
            EXPECT_EQ(std::size_t(position), ends[records - 1]);
        }
        EXPECT_EQ(records, std::size_t(std::upper_bound(std::begin(ends), std::end(ends), cut) - std::begin(ends)))
            << cut;
    }
    TProtocolSnapshot holder;
    holder.Curves = whole;
    int32_t position = 0;
    const auto first = ReadCurveRecord(holder, position);
    ASSERT_TRUE(first);
    // The reader returns the columns apart: Second is the middle column and Y the last, and a
    // record whose flag is 0 carries no marks.
    EXPECT_EQ(first->Columns, 3);
    EXPECT_EQ(first->Second, (std::vector<float>{5, 6}));
    EXPECT_EQ(first->Y, (std::vector<float>{3, 4}));
    EXPECT_TRUE(first->Marks.empty());

    // Counts and kinds the writer never writes: nothing is read and the position stays.
    const std::vector<uint8_t> damaged[] = {
        CurveBlock().Put(int16_t(1)).Put(int32_t(0x7FFFFFFF)).Put(int32_t(2)).Put(0.0f).Bytes,
        CurveBlock().Put(int16_t(1)).Put(int32_t(1)).Put(int32_t(4)).Put(0.0f).Put(0.0f).Put(0.0f).Put(0.0f).Bytes,
        CurveBlock().Put(int16_t(39)).Put(int32_t(0)).Bytes,
        CurveBlock().Put(int16_t(-1)).Put(int32_t(0)).Bytes,
        CurveBlock()
            .Put(int16_t(1))
            .Put(int32_t(2))
            .Put(int32_t(2))
            .Put(0.0f)
            .Put(0.0f)
            .Put(0.0f)
            .Put(0.0f)
            .Put(uint8_t(1))
            .Put(uint8_t(1))
            .Bytes, // marks flag set, one mark of two
    };
    for (const std::vector<uint8_t> &bytes : damaged) {
        holder.Curves = bytes;
        position = 0;
        EXPECT_FALSE(ReadCurveRecord(holder, position));
        EXPECT_EQ(position, 0);
    }
}

TEST_F(ProtocolDataPage, CurveSectionsReadTheSnapshotsOwnBlock) {
    // The echo table is filled with distinct values. Level[7] is -7.25 and Percent[7] is 80, the
    // values the page must show.
    for (int i = 0; i < TableEchoCount; ++i) {
        ReflectionTable.Delay[i] = float(i) + 0.5f;
        ReflectionTable.Distance[i] = 100.0f * float(i + 1);
        ReflectionTable.Level[i] = -float(i) - 0.25f;
        ReflectionTable.Percent[i] = 10.0f * float(i + 1);
    }
    // Rows the writer skips lie between the ones it files: no protocol mark, no graph kind, a kind beyond
    // the table; the oscillogram row has no points.
    std::vector<ParamDescriptor> rows = {
        Row("Рефлектограмма,дБ\n", 3), Row("Без протокола\n", 4), Row("Число\n"),
        Row("Осциллограмма\n", 0),     Row("Чужой\n", 39),        Row("Рефлектограмма,%\n", 4)};
    WritableRowSettings(rows[1]).Protocol = 0;
    TProtocolSnapshot holder;
    // The writer fills the snapshot's own block from the rows and the echo table.
    WriteSnapshotCurves(rows.data(), int32_t(rows.size()), holder.Curves, holder.Pictures);

    int32_t position = 0;
    for (const int kind : {3, 0, 4}) {
        const auto record = ReadCurveRecord(holder, position);
        ASSERT_TRUE(record) << kind;
        EXPECT_EQ(record->GraphKind, kind);
        // The oscillogram's record has no points. The two reflectogram records hold every echo,
        // with Distance as the second column and Level or Percent as y.
        EXPECT_EQ(record->N, kind == 0 ? 0 : TableEchoCount);
        if (kind != 0) {
            EXPECT_EQ(record->Columns, 3);
            EXPECT_EQ(record->Second,
                      std::vector<float>(std::begin(ReflectionTable.Distance), std::end(ReflectionTable.Distance)));
            EXPECT_EQ(record->Y.back(), kind == 3 ? ReflectionTable.Level[7] : ReflectionTable.Percent[7]);
        }
    }
    // The last record ends exactly at the block's end, so nothing else was filed.
    EXPECT_EQ(std::size_t(position), holder.Curves.size());

    QStringList lines;
    WriteCurveSections(lines, rows.data(), holder, int(rows.size()));
    const QString html = Html(lines);
    // The oscillogram record has no points and adds no table, leaving two.
    EXPECT_EQ(html.count("<table"), 2);
    EXPECT_TRUE(html.contains(">-7.25</td>") && html.contains(">80.00</td>"));
}

TEST_F(ProtocolDataPage, CurvesStopAtARecordOfAnotherGraphKind) {
    std::vector<ParamDescriptor> rows = {Row("Спектр,дБм0\n", 1), Row("АЧХ,дБ\n", 5)};
    TProtocolSnapshot holder;
    // The second record's kind is 6 while its row's is 5. Writing stops at that record, so its
    // -2.00 point must not appear.
    holder.Curves = CurveBlock().Curve(1, {1}, {-1}).Curve(6, {2}, {-2}).Bytes; // the second row was 6 then
    QStringList lines;
    WriteCurveSections(lines, rows.data(), holder, int(rows.size()));
    const QString html = Html(lines);
    EXPECT_TRUE(html.contains(">-1.00<"));
    EXPECT_FALSE(html.contains(">-2.00<"));
}

TEST_F(ProtocolDataPage, SelectiveLevelMarksWithoutADeviceSubModeCode) {
    // The sub-mode code is 0, the case the test's name covers.
    Settings.Mirvak.DeviceSubMode = 0;
    std::vector<ParamDescriptor> rows = {Row("Мирвак,дБм0\n", 21)};
    TProtocolSnapshot holder;
    // With marks 1, 1, 0 the -300 point is left out, and only the point marked 0 is shaded
    // lightpink.
    holder.Curves = CurveBlock().Curve(21, {10, 20, 30}, {-5, -300, -7}, {1, 1, 0}).Bytes;
    QStringList lines;
    WriteCurveSections(lines, rows.data(), holder, 1);
    const QString html = Html(lines);
    EXPECT_FALSE(html.contains(">20.00<")); // the gap
    EXPECT_TRUE(html.contains("<td align=left bgcolor=\"lightpink\" width=\"8.25%\">-7.00</td>"));
    EXPECT_EQ(html.count("lightpink"), 1);
}

} // namespace

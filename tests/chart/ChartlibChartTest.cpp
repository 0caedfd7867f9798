/*
 * Tests the chart helper functions: axis fitting, zoom limits, clamping, axis scale, series and
 * mask value ranges, saving pictures, printing and choosing the background colour. Each
 * ChartlibChart fixture shows and draws a 480×360 chart and records every message box, answering
 * Yes. It installs chart dialogs that answer save requests from chosen, print to printTo as PDF
 * when that is set, and return colourChosen. The destructor removes both handlers again. MaskRange
 * instead fills one slot of the global MaskArray and frees all masks afterwards.
 */
#include "chart/ChartlibChart.h"

#include "chart/Chart.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "support/SaveDialogAnswers.h"
#include "support/TempProgramDir.h"

#include <QImage>
#include <QPrinter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// One pixel of the 400-pixel plot is a quarter of a unit of a 0..100 axis.
constexpr double PixelTolerance = 0.5;

class ChartlibChart : public ::testing::Test {
protected:
    ChartlibChart() {
        // The title holds a colon, a dot, a slash and a comma; the save test expects each of them
        // to become an underscore in the proposed file name.
        window.setWindowTitle(QStringLiteral("Спектр: 1.2/3,4"));
        // Laid out and drawn like a window on the screen.
        chart = std::make_unique<TChart>();
        chart->resize(480, 360);
        chart->show();
        chart->Repaint();
        // Every request is kept for the tests to inspect, and each one is answered Yes, which the
        // overwrite test relies on.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return int(IdYes);
        });
        // Save dialogs take their answers from chosen and log each request in requests; an empty
        // printTo makes the print dialog count as cancelled.
        SetChartDialogs({AnswerSaveDialogs(requests, chosen),
                         [this](QWidget *, QPrinter &printer) {
                             if (printTo.isEmpty())
                                 return false;
                             printer.setOutputFormat(QPrinter::PdfFormat);
                             printer.setOutputFileName(printTo);
                             return true;
                         },
                         [this](QWidget *, const QColor &initial) {
                             colourOffered = initial;
                             return colourChosen;
                         }});
    }
    ~ChartlibChart() override {
        SetMessageBoxHandler({});
        SetChartDialogs({});
    }

    // Sets the range and draws it, so that the helpers which go back to the drawn range find this
    // one.
    void Draw(TChartAxis &axis, double minimum, double maximum) {
        axis.SetMinMax(minimum, maximum);
        chart->Repaint();
    }

    // Temporary program directory; the proposed save folder and every written file lie under it.
    TempProgramDir dir;
    QWidget window;
    std::unique_ptr<TChart> chart;
    std::vector<QString> chosen;
    std::vector<TSaveDialogRequest> requests;
    std::vector<MessageRequest> messages;
    QString printTo;
    QColor colourOffered, colourChosen;
};

TEST_F(ChartlibChart, FitAxisToChartGoesBackToTheDrawnRange) {
    chart->RightAxis().SetVisible(true);
    chart->LeftAxis().SetMinMax(0, 100);
    chart->RightAxis().SetMinMax(-50, 50);
    chart->Repaint();
    chart->LeftAxis().SetMinMax(10, 20);
    chart->RightAxis().SetMinMax(1, 2);

    // Side 0 changes neither axis, so both keep their undrawn ranges.
    FitAxisToChart(*chart, 0);
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 10);
    EXPECT_DOUBLE_EQ(chart->RightAxis().Minimum(), 1);

    // 1 brings the left axis back to the drawn 0..100, within a pixel's worth, and leaves the
    // right axis alone.
    FitAxisToChart(*chart, 1);
    EXPECT_NEAR(chart->LeftAxis().Minimum(), 0, PixelTolerance);
    EXPECT_NEAR(chart->LeftAxis().Maximum(), 100, PixelTolerance);
    EXPECT_DOUBLE_EQ(chart->RightAxis().Minimum(), 1);

    // -1 does the same for the right axis and its drawn -50..50.
    FitAxisToChart(*chart, -1);
    EXPECT_NEAR(chart->RightAxis().Minimum(), -50, PixelTolerance);
    EXPECT_NEAR(chart->RightAxis().Maximum(), 50, PixelTolerance);
}

TEST_F(ChartlibChart, LimitZoomSpanRestoresAZoomAndKeepsAScroll) {
    Draw(chart->BottomAxis(), 0, 100);
    // A span of 2 inside the drawn 0..100 is treated as a zoom below the limit, so the drawn range
    // comes back.
    chart->BottomAxis().SetMinMax(40, 42);
    LimitZoomSpan(*chart, 1, 1, 1);
    EXPECT_NEAR(chart->BottomAxis().Minimum(), 0, PixelTolerance);
    EXPECT_NEAR(chart->BottomAxis().Maximum(), 100, PixelTolerance);

    // 101..103 lies outside the drawn range and is kept as a scroll: the span grows to 5 by
    // lowering the minimum to 98, and the maximum stays 103.
    chart->BottomAxis().SetMinMax(101, 103);
    LimitZoomSpan(*chart, 1, 1, 1);
    EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 98);
    EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 103);

    // The left axis centres five steps on a previous span that was already too small.
    Draw(chart->LeftAxis(), 10, 12);
    // The result 8.5..13.5 is 5 wide around 11, which is the middle of the drawn 10..12 and not of
    // the new 10.5..11.
    chart->LeftAxis().SetMinMax(10.5, 11);
    LimitZoomSpan(*chart, 1, 1, 1);
    EXPECT_NEAR(chart->LeftAxis().Minimum(), 8.5, 0.05);
    EXPECT_NEAR(chart->LeftAxis().Maximum(), 13.5, 0.05);
}

TEST_F(ChartlibChart, ClampAxesToLimitsSetsTheIncrementOfAClampedAxis) {
    chart->BottomAxis().SetMinMax(-10, 200);
    chart->BottomAxis().SetIncrement(7);
    chart->LeftAxis().SetMinMax(-80, -78);
    chart->RightAxis().SetMinMax(-1000, 1000);
    // The bottom axis overruns 0..100 on both sides and ends exactly at those limits with
    // increment 2. The left axis lies below -70 and moves up to -70..-65.
    ClampAxesToLimits(*chart, 2, 0, 100, 5, 5, 1, -70, 0);
    EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 0);
    EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);
    EXPECT_DOUBLE_EQ(chart->BottomAxis().Increment(), 2);
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), -70);
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), -65);
    // Equal right limits: the right axis is not kept at all.
    EXPECT_DOUBLE_EQ(chart->RightAxis().Minimum(), -1000);
    EXPECT_DOUBLE_EQ(chart->RightAxis().Maximum(), 1000);
}

TEST_F(ChartlibChart, SetAxisScaleKeepsTheIncrementForANonsenseOne) {
    TChartAxis &axis = chart->BottomAxis();
    // A NaN, a negative and an infinite increment are each refused, while the range 1..2 is still
    // applied.
    for (double increment : {std::numeric_limits<double>::quiet_NaN(), -1.0, std::numeric_limits<double>::infinity()}) {
        // The increment is reset to 5 on each round so that a change made by an earlier value
        // cannot hide.
        axis.SetIncrement(5);
        SetAxisScale(axis, increment, 1, 2);
        EXPECT_DOUBLE_EQ(axis.Increment(), 5);
        EXPECT_DOUBLE_EQ(axis.Minimum(), 1);
        EXPECT_DOUBLE_EQ(axis.Maximum(), 2);
    }
}

// One SeriesValueRange case: the points to add, the gap mode passed in, and the four expected
// results.
struct RangeCase {
    const char *name;
    std::vector<std::tuple<double, double, const char *>> points; // x, y (NaN: AddNull), label
    int gapMode;
    double yMin, yMax, xMin, xMax;
};

// A y of NaN makes the test add a null point instead of a value.
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();
constexpr double Sentinel = NoValue;

// Expected y limits of 1e9 and -1e9 are a minimum and maximum that no value reached. A point
// labelled NULL counts as a gap whatever its y. With only gaps, the x range still spans 4..8 and y
// comes out 0..0. With no points, x comes back as the sentinel.
const RangeCase RangeCases[] = {
    {"plain", {{1, 5, ""}, {2, -3, ""}, {3, 4, ""}}, 0, -3, 5, 1, 3},
    {"NULL points and gaps are skipped",
     {{1, 5, ""}, {2, Gap, ""}, {3, 2, ""}, {4, -50, "NULL"}, {9, 70, "NULL"}},
     0,
     2,
     5,
     1,
     3},
    {"sentinel values are skipped", {{1, Sentinel, ""}, {2, 7, ""}, {3, 6, ""}}, 0, 6, 7, 2, 3},
    {"gap mode 1 leaves -300 out of the minimum", {{1, -300, ""}, {2, -20, ""}, {3, -400, ""}}, 1, -20, -20, 1, 3},
    {"gap mode 0 takes -300", {{1, -300, ""}, {2, -20, ""}}, 0, -300, -20, 1, 2},
    {"other gap modes never lower the minimum", {{1, 3, ""}, {2, 4, ""}}, 2, 1e9, 4, 1, 2},
    {"only gaps", {{4, Gap, ""}, {5, 1, "NULL"}, {8, 2, "NULL"}}, 0, 0, 0, 4, 8},
    {"no points", {}, 0, 1e9, -1e9, Sentinel, Sentinel},
};

class SeriesRange : public ChartlibChart, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SeriesRange, SkipsGapsAndTheSentinel) {
    const RangeCase &c = GetParam();
    TChartSeries *series = chart->AddSeries(TChartSeries::Style::Line);
    for (const auto &[x, y, label] : c.points) {
        if (std::isnan(y))
            series->AddNull(x);
        else
            series->AddXY(x, y, QString::fromLatin1(label));
    }
    // All four outputs start at zero, so any expected value other than zero must have been written
    // by SeriesValueRange.
    double yMin = 0, yMax = 0, xMin = 0, xMax = 0;
    SeriesValueRange(*series, yMin, yMax, xMin, xMax, c.gapMode);
    EXPECT_DOUBLE_EQ(yMin, c.yMin) << c.name;
    EXPECT_DOUBLE_EQ(yMax, c.yMax) << c.name;
    EXPECT_DOUBLE_EQ(xMin, c.xMin) << c.name;
    EXPECT_DOUBLE_EQ(xMax, c.xMax) << c.name;
}

// Cases are named by index, because gtest test names cannot hold the spaces in the case names.
INSTANTIATE_TEST_SUITE_P(Cases, SeriesRange, ::testing::ValuesIn(RangeCases),
                         [](const auto &info) { return std::to_string(info.index); });

// Builds masks in slot 7 of the global MaskArray; the destructor frees every mask so that no slot
// carries over into other tests.
class MaskRange : public ::testing::Test {
protected:
    static constexpr int Slot = 7;
    ~MaskRange() override { FreeAllMasks(); }
    // Replaces the mask on one side of the slot with the given points and active flag, and returns
    // it so a test can change it further.
    TMASK &Mask(int side, std::vector<TMaskPoint> points, bool active = true) {
        MaskArray[Slot][side] = std::make_unique<TMASK>();
        MaskArray[Slot][side]->Points = std::move(points);
        MaskArray[Slot][side]->Active = active;
        return *MaskArray[Slot][side];
    }
};

TEST_F(MaskRange, InterpolatesWhereTheMaskCrossesTheBounds) {
    // numpy.interp([5, 15], [0, 10, 20], [10, 20, 0]) gives 15 and 10. The point at 10 follows one left
    // of the range, so it stands for the value at the lower bound instead of its own y.
    Mask(MaskUpperSide, {{0, 10}, {10, 20}, {20, 0}, {30, 5}});
    // Each extreme starts beyond any mask value, so the first value found sets it.
    double yMax = -1e9, yMin = 1e9;
    // MaskSlotRange takes the maximum before the minimum, the reverse of MaskRangeForAutoY.
    MaskSlotRange(Slot, MaskUpperSide, 5, 15, yMax, yMin);
    EXPECT_DOUBLE_EQ(yMax, 15);
    EXPECT_DOUBLE_EQ(yMin, 10);

    // Points inside count with their own y; numpy.interp(25, [20, 30], [0, 5]) gives 2.5.
    yMax = -1e9, yMin = 1e9;
    MaskSlotRange(Slot, MaskUpperSide, 10, 25, yMax, yMin);
    EXPECT_DOUBLE_EQ(yMax, 20);
    EXPECT_DOUBLE_EQ(yMin, 0);
    // A range between two points takes the value at its upper bound only.
    yMax = -1e9, yMin = 1e9;
    MaskSlotRange(Slot, MaskUpperSide, 22, 25, yMax, yMin);
    EXPECT_DOUBLE_EQ(yMax, 2.5);
    EXPECT_DOUBLE_EQ(yMin, 2.5);
}

TEST_F(MaskRange, SkipsAbsentInactiveAndSentinelValues) {
    double yMin = 0, yMax = 1;
    // With no mask in the slot, the outputs keep 0 and 1.
    MaskRangeForAutoY(Slot, 0, 100, yMin, yMax);
    EXPECT_EQ(yMin, 0);
    EXPECT_EQ(yMax, 1);

    // The inactive upper mask is left out and the lower mask's sentinel point is skipped, so only
    // -20 and -30 count. The minimum falls to -30 and the maximum stays 1.
    Mask(MaskUpperSide, {{0, 50}, {100, 60}}, false);
    Mask(MaskLowerSide, {{0, -20}, {50, Sentinel}, {100, -30}});
    MaskRangeForAutoY(Slot, 0, 100, yMin, yMax);
    EXPECT_EQ(yMin, -30);
    EXPECT_EQ(yMax, 1);

    MaskArray[Slot][MaskUpperSide]->Active = 1;
    yMin = 0, yMax = 1;
    // Slot -1 and a sentinel lower bound each leave the outputs untouched.
    MaskRangeForAutoY(-1, 0, 100, yMin, yMax);
    MaskRangeForAutoY(Slot, Sentinel, 100, yMin, yMax);
    EXPECT_EQ(yMin, 0);
    EXPECT_EQ(yMax, 1);
    // Both masks now count: -30 from the lower mask and 60 from the upper one.
    MaskRangeForAutoY(Slot, 0, 100, yMin, yMax);
    EXPECT_EQ(yMin, -30);
    EXPECT_EQ(yMax, 60);
}

// ---- pictures ----

quint32 Le32(const QByteArray &bytes, qsizetype at) {
    // Reads four bytes at the offset as a little-endian value, with no bounds check; callers keep
    // the offset within the data.
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 Le16(const QByteArray &bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The first entry of the first quantisation table of a baseline JPEG.
int FirstQuantisationValue(const QByteArray &jpeg) {
    // Finds the first FF DB marker. The entry lies five bytes further on, after the marker, the
    // two length bytes and the precision and id byte. The result is -1 if the marker is absent or
    // the entry lies past the end.
    const qsizetype at = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    return at < 0 || at + 5 >= jpeg.size() ? -1 : quint8(jpeg[at + 5]);
}

// The largest difference in any single colour channel; alpha is ignored.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST_F(ChartlibChart, JpegHasABlackFrameSixteenColoursAndQuality90) {
    // Of the 16 system colours (230, 235, 225) is nearest to white: 1925 in squared distance against
    // silver's 4382 (numpy over the palette).
    chart->SetBackColor(QColor(230, 235, 225));
    chosen = {dir.path("a.jpg")};
    SaveChartPicture(&window, *chart);
    ASSERT_EQ(requests.size(), 1u);
    // The proposed name is the window title with its punctuation replaced, and the folder is
    // Picture under the program directory.
    EXPECT_EQ(requests[0].fileName, QStringLiteral("Спектр_ 1_2_3_4"));
    EXPECT_EQ(requests[0].folder, dir.path() + QStringLiteral("Picture"));
    EXPECT_EQ(requests[0].filters, (QStringList{QStringLiteral("(*.jpg)"), QStringLiteral("(*.bmp)"),
                                                QStringLiteral("(*.emf)"), QStringLiteral("(*.wmf)")}));
    const QByteArray bytes = dir.read("a.jpg");
    // FF D8 is the JPEG start-of-image marker.
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    // IJG scaling at quality 90: the luminance table's first entry 16 becomes (16 * 20 + 50) / 100 = 3.
    EXPECT_EQ(FirstQuantisationValue(bytes), 3);

    const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), chart->size());
    const int w = image.width(), h = image.height();
    // Points on all four edges must be near black, within 48 per channel to allow for JPEG
    // smearing.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(w / 2, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(0, h / 3)})
        EXPECT_LE(Distance(image.pixel(p), qRgb(0, 0, 0)), 48) << p.x() << "," << p.y();
    // The plot's background is a flat area of the reduced colour.
    const QRect plot = chart->ChartRect();
    const QPoint inside(plot.left() + plot.width() / 3, plot.top() + plot.height() / 3);
    // Within 12 of white shows that the background (230, 235, 225) was written as white.
    EXPECT_LE(Distance(image.pixel(inside), qRgb(255, 255, 255)), 12);
}

TEST_F(ChartlibChart, EveryPictureFormatIsWrittenWhateverTheCaseOfItsExtension) {
    // The save calls use these answers one by one, in order; the extensions mix upper and lower
    // case.
    chosen = {dir.path("b.BMP"), dir.path("c.Emf"), dir.path("d.wmf"), dir.path("e.JPG")};
    for (int i = 0; i < 4; ++i)
        SaveChartPicture(&window, *chart);
    EXPECT_TRUE(messages.empty());

    const QByteArray bmp = dir.read("b.BMP");
    ASSERT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(bmp).size(), chart->size());
    EXPECT_TRUE(dir.read("e.JPG").startsWith("\xFF\xD8"));

    // EMF: a header record with the " EMF" signature, records that fill the file exactly, EOF last.
    const QByteArray emf = dir.read("c.Emf");
    ASSERT_GE(emf.size(), 108);
    // Record type 1 is the header. Offset 40 holds its signature, 48 the file size in bytes and 52
    // the record count.
    EXPECT_EQ(Le32(emf, 0), 1u);
    EXPECT_EQ(Le32(emf, 40), 0x464D4520u);
    EXPECT_EQ(Le32(emf, 48), quint32(emf.size()));
    qsizetype at = 0;
    quint32 lastType = 0, records = 0;
    // Walks the records by the size field at offset 4 and stops on a size below 8, which would not
    // step past the record's own type and size.
    while (at + 8 <= emf.size() && Le32(emf, at + 4) >= 8) {
        lastType = Le32(emf, at);
        at += Le32(emf, at + 4);
        ++records;
    }
    EXPECT_EQ(at, emf.size());
    // Type 14 is the end-of-file record.
    EXPECT_EQ(lastType, 14u);
    EXPECT_EQ(Le32(emf, 52), records);

    // WMF: the placeable header's key and checksum, a 9-word metafile header, records in words, end record.
    const QByteArray wmf = dir.read("d.wmf");
    ASSERT_GE(wmf.size(), 40);
    EXPECT_EQ(Le32(wmf, 0), 0x9AC6CDD7u);
    quint16 sum = 0;
    // The checksum is the XOR of the first ten 16-bit words, the ones before it at offset 20.
    for (int i = 0; i < 10; ++i)
        sum ^= Le16(wmf, 2 * i);
    EXPECT_EQ(Le16(wmf, 20), sum);
    // Offset 24, the second word of the metafile header, gives that header's size in words.
    EXPECT_EQ(Le16(wmf, 24), 9u);
    // The size at offset 28 counts words, so doubled and added to the 22-byte placeable header it
    // must equal the file length.
    EXPECT_EQ(Le32(wmf, 28) * 2 + 22, quint32(wmf.size()));
    // The records start after the 22-byte placeable header and the 18-byte metafile header.
    at = 22 + 18;
    quint16 lastFunction = 0xFFFF;
    // Each record begins with its size in words and then its function number; a size below 3 ends
    // the walk.
    while (at + 6 <= wmf.size() && Le32(wmf, at) >= 3) {
        lastFunction = Le16(wmf, at + 4);
        at += qsizetype(Le32(wmf, at)) * 2;
    }
    EXPECT_EQ(at, wmf.size());
    // Function 0 is the end record.
    EXPECT_EQ(lastFunction, 0u);
}

// A name of no picture type is told and writes nothing, as a failed write does; a cancel writes nothing.
TEST_F(ChartlibChart, OtherExtensionsCancelAndFailuresWriteNothing) {
    std::vector<bool> pauses;
    // Records each pause switch, so the test sees how the pause turns on and off across both
    // saves.
    SetPauseHandler([&pauses](bool on) { pauses.push_back(on); });
    // There is only one answer, so the second save has none left and is cancelled.
    chosen = {dir.path("f.png")};
    {
        TPauseScope pause;
        SaveChartPicture(&window, *chart);
        SaveChartPicture(&window, *chart); // cancelled
    }
    SetPauseHandler({});
    // The handler saw exactly one on and one off over both saves.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    ASSERT_EQ(messages.size(), 1u);
    // The single message, about the PNG name, ends with the full path.
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral(" ") + dir.path("f.png"))) << messages[0].text.toStdString();
    messages.clear();

    // A folder that does not exist makes the write fail, with a cannot-open message that names the
    // path.
    chosen = {dir.path("missing/g.jpg")};
    SaveChartPicture(&window, *chart);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Не могу открыть файл ") + dir.path("missing/g.jpg"));
}

TEST_F(ChartlibChart, ExistingPictureIsOverwrittenAfterYes) {
    // The file's content is not a bitmap, so a BM start afterwards proves it was overwritten.
    dir.write("h.bmp", "old");
    chosen = {dir.path("h.bmp")};
    SaveChartPicture(&window, *chart);
    ASSERT_EQ(messages.size(), 1u);
    // The single message is a Yes/No question, and the handler answers it Yes.
    EXPECT_EQ(messages[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(dir.read("h.bmp").startsWith("BM"));
}

// ---- printing and colour ----

TEST_F(ChartlibChart, PrintedBitmapKeepsItsScreenSizeWithinThePage) {
    struct Case {
        QSize bitmap;
        int top;
        QRect expected;
    };
    // A4 at 600 dpi (4960 × 7016), screen at 96 dpi: 6.25 printer dots per pixel; at most 3968 dots wide.
    const Case cases[] = {
        {{400, 300}, 500, {496, 500, 2500, 1875}},  {{1000, 300}, 500, {496, 500, 3968, 1190}},
        {{300, 1200}, 500, {496, 500, 1629, 6516}}, {{0, 300}, 500, {496, 500, 0, 0}},
        {{400, 300}, 8000, {496, 8000, 0, 0}},
    };
    // Traced: 400×300 at 6.25 gives 2500×1875. 1000 wide would be 6250, so it is cut to 3968 and
    // the height is kept in proportion at 1190. 1200 high would be 7500, more than the 6516 left
    // below a top of 500, so it becomes 6516 high and 1629 wide. A zero width, or a top below the
    // page, gives an empty rectangle.
    for (const Case &c : cases)
        EXPECT_EQ(PrintedBitmapRect(c.bitmap, {96, 96}, {600, 600}, {4960, 7016}, c.top), c.expected)
            << c.bitmap.width() << "x" << c.bitmap.height();
}

TEST_F(ChartlibChart, PrintWritesAPageWithTheChartAndCancelPrintsNothing) {
    // printTo is still empty, so the print dialog counts as cancelled and nothing is written.
    PrintChart(&window, *chart, {QStringLiteral("Генератор   : SIN")});
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    printTo = dir.path("page.pdf");
    PrintChart(&window, *chart, {QStringLiteral("Генератор   : SIN"), QStringLiteral("Измеритель  : ON")});
    const QByteArray pdf = dir.read("page.pdf");
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // Exactly one page object. Counting the three separators after the type name keeps /Type
    // /Pages out of the count, and the chart must appear as an embedded image.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    EXPECT_TRUE(pdf.contains("/Subtype /Image"));
}

TEST_F(ChartlibChart, BackgroundColourFollowsTheDialog) {
    chart->SetBackColor(QColor(10, 20, 30));
    // An invalid colour is what a cancelled dialog gives back, so the background must stay as it
    // was.
    colourChosen = QColor();
    ChooseChartBackColor(&window, *chart);
    // The dialog was opened on the current background.
    EXPECT_EQ(colourOffered, QColor(10, 20, 30));
    EXPECT_EQ(chart->BackColor(), QColor(10, 20, 30));
    colourChosen = QColor(1, 2, 3);
    ChooseChartBackColor(&window, *chart);
    EXPECT_EQ(chart->BackColor(), QColor(1, 2, 3));
}

} // namespace

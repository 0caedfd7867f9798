/*
 * Tests the reader of the legacy window-layout block. Each fixture builds bytes with
 * LegacyLayoutBytes in the layout of a given file version. ParseLegacyLayout turns them into a
 * settings record, point bindings, window entries with keyed values, and an active tag read only
 * at the block's end. ReadLegacyLayout applies the same block through a FakeWindowHost, which logs
 * each create, replace, close, point and front call and writes R9.ini in a temporary directory.
 * SetUp and TearDown reset the global settings, catalogue and time series around every test, so no
 * test sees another's windows or values.
 */
#include "LegacyLayoutFixture.h"
#include "support/Fixtures.h"
#include "support/PackedValue.h"

#include "FakeWindowHost.h"
#include "storage/ConfigWindows.h"
#include "storage/LegacyLayout.h"

#include "chartlib/Chartlib.h"
#include "engine/TimeSeries.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "platform/IniFile.h"
#include "state/DeviceSettings.h"
#include "state/SettingsLoadState.h"
#include "state/ProgramSettingsWrite.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace {

// The value bytes of a graph window: nine ints, four floats, the table size in files newer than V1.07,
// then each cursor's seven values and its two colours.
QByteArray GraphValues(bool withTable) {
    LegacyLayoutBytes v;
    // The nine ints are read back, in this order, as Chart_BackColor through Point_Style (see the
    // key list in the first test).
    for (int32_t i : {0xFFFFFF, 255, 1, 2, 3, 4, 0, 1, 5})
        v.I32(i);
    // These become the values at indexes 9 to 12, so index 10 is LeftAxis_Minimum = -80.25.
    for (double f : {10.5, -80.25, 1024.0, 0.5})
        v.F64(f);
    // Table1_Height and Table1_Width. Without them a graph window has 31 values instead of 33.
    if (withTable)
        v.I32(120).I32(300);
    // Cursor 0: seven values and two colours. Its series name lands at index 21,
    // CurGraph0_BindSeries.
    v.I32(1).I32(11).I32(12).F64(1.5).F64(-2.5).I32(1).Text(QStringLiteral("Серия")).I32(255).I32(0xFF00);
    // Cursor 1 is all zeros with an empty series name, so the block also carries a zero-length
    // text.
    v.I32(0).I32(0).I32(0).F64(0).F64(0).I32(0).Text({}).I32(0).I32(0);
    return v.Bytes();
}

// Background colour, six ints of the one series, three floats, then two cursors of eight values
// each. Index 9 is the third float, 1/48, which the parser keys as DTIME_SIGNAL.
QByteArray DiagramValues() {
    LegacyLayoutBytes v;
    v.I32(0xFFFFFF);
    v.I32(0xFF).I32(3).I32(0).I32(0).I32(1).I32(2); // the series "Сигнал"
    v.F64(8).F64(-80).F64(1.0 / 48);
    for (int n = 0; n < 2; ++n)
        v.I32(n).I32(1).I32(2).F64(0.25).F64(-3).I32(0).Text({}).I32(0xFF);
    return v.Bytes();
}

bool NotNewer(const char *version, const char *threshold) {
    // Plain byte comparison. It orders the tested versions correctly because each is "V", one
    // digit, a dot and two digits: "V1.14" ≤ "V1.16" holds on '4' < '6', while "V6.11" ≤ "V1.16"
    // fails on '6' > '1'.
    return qstrcmp(version, threshold) <= 0;
}

// A whole layout block of a file of this version: graph window 7 and result table 0 open, one value
// window on point 5 of graph kind 7, the dBm0 time diagram with one series, graph window 7 in front.
QByteArray LayoutOf(const char *version, const TProgramSettings &settings) {
    LegacyLayoutBytes b;
    // The settings record, a 16-bit binding count of 1, and one binding: caption "АЧХ 5", code
    // 100, point 5.
    b.Settings(settings).I16(1).Binding(QStringLiteral("АЧХ 5"), 100, 5);
    // Files up to V1.14 carry ten result tables (one open entry plus nine hidden); newer ones
    // carry two. This is why V1.07 and V1.14 yield 8 more windows than they use.
    b.Entry(1, {0, 0, 200, 150}).Hidden(NotNewer(version, "V1.14") ? 9 : 1);
    b.Hidden(7);
    // The value 2 here is what the apply test reads back as PgCtrl1_APgIdx in section "Окно
    // Settings0".
    b.Entry(0, {5, 5, 400, 300}, 1, LegacyLayoutBytes().I32(2).Bytes());
    b.Entry(0, {5, 5, 400, 300}, 1, LegacyLayoutBytes().I32(1).Bytes());
    for (int kind = 0; kind < 39; ++kind) {
        // Nine kinds: 14 to 20, 37 and 38. Skipping them up to V1.16 leaves 30 graph entries
        // instead of 39.
        const bool later = (kind >= 14 && kind <= 20) || kind == 37 || kind == 38;
        if (later && NotNewer(version, "V1.16"))
            continue;
        const bool open = kind == 7;
        b.Entry(open ? 1 : 0, {10, 20, 300, 400}, open ? 3 : 1, GraphValues(!NotNewer(version, "V1.07")));
    }
    // One value window: the count, its section caption, four 16-bit points (logged as "point … 3 5
    // 7 12"), then its entry.
    b.I32(1).Text(QStringLiteral("АЧХ 5 - Текстовое окно")).I16(3).I16(5).I16(7).I16(12).Entry(1, {1, 2, 3, 4});
    for (int unit = 0; unit < 13; ++unit) {
        if (unit == 1)
            b.I32(1).Text(QStringLiteral("Сигнал")).Entry(1, {30, 40, 500, 350}, 1, DiagramValues());
        else
            b.I32(0).Entry(0, {0, 0, 10, 10}, 1, LegacyLayoutBytes().I32(0).Bytes());
    }
    // The closing ints. The parser reports ActiveTag (8 here) only when it reaches them, which the
    // truncation test relies on.
    b.I32(8).I32(8).I32(0);
    return b.Bytes();
}

class LegacyLayoutTest : public ::testing::Test {
protected:
    // Every test parses or applies against a fresh global state. `stored` differs from the live
    // settings in Precision, AutoWindowChange, UseRecordedSettings and recording window 4, so
    // applying it shows which values come into force.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        InitProgramSettings();
        BuildParamCatalogue();
        ReleaseAllTimeSeries();
        SettingsLoadState = 1;
        SetConfigWindowHost(&host);
        stored = ProgramSettings;
        stored.Precision = 3;
        stored.AutoWindowChange = 1;
        stored.UseRecordedSettings = 0;
        stored.RecordingWindows[4].Enabled = 1;
        stored.RecordingWindows[4].Start = 41000.25;
    }
    void TearDown() override {
        // The host is detached before the series are released. SetPrecisionZeros brings
        // PrecisionZeros back in line with the restored precision, since the apply test changes it
        // to "000".
        SetConfigWindowHost(nullptr);
        ReleaseAllTimeSeries();
        InitProgramSettings();
        SetPrecisionZeros(ProgramSettings.Precision);
    }
    bool Logged(const QString &line) const {
        // Exact line match against everything the fake host has logged, in any order.
        return std::find(host.log.begin(), host.log.end(), line) != host.log.end();
    }

    QTemporaryDir dir;
    // Declared after `dir`, so the temporary directory exists (members are built in declaration
    // order) when the host takes its R9.ini path.
    FakeWindowHost host{dir.path() + QStringLiteral("/R9.ini")};
    TProgramSettings stored{};
};

TEST_F(LegacyLayoutTest, AV611BlockReadsEveryWindowWithItsValuesInOrder) {
    const TLegacyLayout layout = ParseLegacyLayout(LayoutOf("V6.11", stored), "V6.11");
    ASSERT_TRUE(layout.Settings);
    // Byte-for-byte comparison: the record read back must equal the one written, padding included.
    EXPECT_EQ(std::memcmp(&*layout.Settings, &stored, sizeof stored), 0);
    ASSERT_EQ(layout.Bindings.size(), 1u);
    EXPECT_EQ(layout.Bindings[0].Caption, QStringLiteral("АЧХ 5"));
    EXPECT_EQ(layout.Bindings[0].Code, 100);
    EXPECT_EQ(layout.Bindings[0].Point, 5);
    // 2 result tables, 7 hidden entries, 2 more entries, 39 graph kinds, 1 value window and 13
    // diagram units: 64 windows.
    ASSERT_EQ(layout.Windows.size(), std::size_t(2 + 7 + 2 + 39 + 1 + 13));
    ASSERT_TRUE(layout.ActiveTag);
    EXPECT_EQ(*layout.ActiveTag, 8);

    // Graph entries start at index 11, so kind 7 is at index 18.
    const TLegacyWindowEntry &graph = layout.Windows[2 + 7 + 2 + 7];
    EXPECT_EQ(WindowName(graph.Window), QStringLiteral("Graph7"));
    EXPECT_EQ(graph.Visible, 1);
    EXPECT_EQ(graph.ShowCmd, 3);
    QStringList keys;
    for (const TLegacyValue &value : graph.Values)
        keys << value.Key;
    EXPECT_EQ(
        keys.join(u' '),
        QStringLiteral("Chart_BackColor Series_Color F0_FN_Clr Signal_Clr Line_Width Marks_Style Marks_Visible "
                       "Point_Visible Point_Style LeftAxis_Maximum LeftAxis_Minimum BottomAxis_Maximum "
                       "BottomAxis_Minimum Table1_Height Table1_Width CurGraph0_Visible CurGraph0_Pxs_x "
                       "CurGraph0_Pxs_y CurGraph0_Ps_x CurGraph0_Ps_y CurGraph0_BindToSeries CurGraph0_BindSeries "
                       "FCursColor0 FMaskColor0 CurGraph1_Visible CurGraph1_Pxs_x CurGraph1_Pxs_y CurGraph1_Ps_x "
                       "CurGraph1_Ps_y CurGraph1_BindToSeries CurGraph1_BindSeries FCursColor1 FMaskColor1"));
    EXPECT_EQ(graph.Values[10].Float, -80.25);
    EXPECT_EQ(graph.Values[21].Text, QStringLiteral("Серия"));

    // Index 50, the first entry after the 39 graphs.
    const TLegacyWindowEntry &text = layout.Windows[2 + 7 + 2 + 39];
    EXPECT_EQ(text.Window.Kind, ConfigWindowKind::TextWindow);
    EXPECT_EQ(text.Section, QStringLiteral("АЧХ 5 - Текстовое окно"));
    EXPECT_EQ(text.PointBinding[1], 5);
    // Index 52: the value window at 50, diagram unit 0 at 51, then unit 1.
    const TLegacyWindowEntry &diagram = layout.Windows[2 + 7 + 2 + 39 + 1 + 1];
    EXPECT_EQ(WindowName(diagram.Window), QStringLiteral("Diagram1"));
    ASSERT_GE(diagram.Values.size(), 8u);
    EXPECT_EQ(diagram.Values[1].Key, QStringLiteral("Сигнал_Series_Color"));
    EXPECT_EQ(diagram.Values[9].Key, QStringLiteral("DTIME_SIGNAL"));
    EXPECT_EQ(diagram.Values.back().Key, QStringLiteral("FCursColor1"));
}

TEST_F(LegacyLayoutTest, TheVersionDecidesTheResultTablesTheGraphEntriesAndTheTableSize) {
    struct Case {
        const char *version;
        std::size_t windows;
        std::size_t used;
        std::size_t graphValues;
    };
    const Case cases[] = {
        {"V1.07", 10 + 7 + 2 + 30 + 1 + 13, 2 + 7 + 2 + 30 + 1 + 13, 31}, // ten result tables, no table size
        {"V1.14", 10 + 7 + 2 + 30 + 1 + 13, 2 + 7 + 2 + 30 + 1 + 13, 33},
        {"V1.16", 2 + 7 + 2 + 30 + 1 + 13, 2 + 7 + 2 + 30 + 1 + 13, 33}, // no graph kinds 14..20, 37, 38
        {"V1.17", 2 + 7 + 2 + 39 + 1 + 13, 2 + 7 + 2 + 39 + 1 + 13, 33},
        {"V6.05", 2 + 7 + 2 + 39 + 1 + 13, 2 + 7 + 2 + 39 + 1 + 13, 33},
    };
    for (const Case &c : cases) {
        QByteArray version(c.version);
        // The version is padded with NULs to 20 bytes, as in the first 20 bytes of a seed file, so
        // the parser must ignore what follows the text.
        version.resize(20, '\0');
        const TLegacyLayout layout = ParseLegacyLayout(LayoutOf(c.version, stored), version);
        EXPECT_EQ(layout.Windows.size(), c.windows) << c.version;
        EXPECT_TRUE(layout.ActiveTag) << c.version << ": the block was read to its end";
        std::size_t used = 0;
        for (const TLegacyWindowEntry &entry : layout.Windows) {
            // Only the first two result tables count as used: V1.07 reads ten, yet `used` stays at
            // 53.
            used += entry.Used;
            if (WindowName(entry.Window) == QStringLiteral("Graph7")) {
                EXPECT_EQ(entry.Values.size(), c.graphValues) << c.version;
            }
        }
        EXPECT_EQ(used, c.used) << c.version << ": the result tables past the second are read and ignored";
    }
}

TEST_F(LegacyLayoutTest, ApplyingPlacesTheWindowsInR9IniAndKeepsThePlaybackSwitch) {
    WritableProgramSettings().UseRecordedSettings = 1;
    // Graph8 and Param2 already count as open. The layout has Graph8 hidden and no entry naming
    // Param2, and the test expects both to close.
    host.open = {QStringLiteral("Graph8"), QStringLiteral("Param2")};
    QByteArray bytes = LayoutOf("V6.11", stored);
    QBuffer stream(&bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    ReadLegacyLayout(stream, "V6.11");

    EXPECT_EQ(ValueOf(ProgramSettings.Precision), 3);
    // The precision of 3 from the stored record gives three zeros.
    EXPECT_EQ(PrecisionZeros, QStringLiteral("000"));
    EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), 1);
    EXPECT_EQ(ValueOf(ProgramSettings.RecordingWindows[4].Start), 41000.25);
    EXPECT_EQ(ValueOf(ProgramSettings.UseRecordedSettings), 1);

    EXPECT_TRUE(Logged(QStringLiteral("create Result0")));
    EXPECT_TRUE(Logged(QStringLiteral("create Graph7")));
    EXPECT_TRUE(Logged(QStringLiteral("create Diagram1")));
    EXPECT_TRUE(Logged(QStringLiteral("replace Graph8")));
    EXPECT_TRUE(Logged(QStringLiteral("close Graph8"))) << "an entry with visible 0 closes an open window";
    EXPECT_TRUE(Logged(QStringLiteral("close Param2")));
    EXPECT_FALSE(Logged(QStringLiteral("create Graph8")));
    EXPECT_FALSE(Logged(QStringLiteral("create Settings0"))) << "a hidden entry creates nothing";
    EXPECT_TRUE(Logged(QStringLiteral("point АЧХ 5 - Текстовое окно 3 5 7 12")));
    EXPECT_TRUE(Logged(QStringLiteral("replace Text0")));
    // Bringing window 8 to the front is the last thing the host does.
    EXPECT_EQ(host.log.back(), QStringLiteral("front 8"));

    TMemIniFile r9(dir.path() + QStringLiteral("/R9.ini"));
    const QString graph = QStringLiteral("Окно Graph7");
    EXPECT_EQ(r9.ReadString(graph, QStringLiteral("NormPos"), {}), QStringLiteral("10,20,300,400"));
    EXPECT_EQ(r9.ReadString(graph, QStringLiteral("MinMaxPos"), {}), QStringLiteral("-1,-1,-8,-30"));
    EXPECT_EQ(r9.ReadInteger(graph, QStringLiteral("ShowCmd"), 0), 3);
    EXPECT_EQ(r9.ReadInteger(graph, QStringLiteral("Chart_BackColor"), 0), 0xFFFFFF);
    EXPECT_EQ(r9.ReadFloat(graph, QStringLiteral("LeftAxis_Minimum"), 0), -80.25);
    EXPECT_EQ(r9.ReadString(graph, QStringLiteral("CurGraph0_BindSeries"), {}), QStringLiteral("Серия"));
    EXPECT_EQ(r9.ReadInteger(QStringLiteral("Окно Settings0"), QStringLiteral("PgCtrl1_APgIdx"), 0), 2);
    EXPECT_EQ(r9.ReadString(QStringLiteral("АЧХ 5 - Текстовое окно"), QStringLiteral("NormPos"), {}),
              QStringLiteral("1,2,3,4"));
    for (const QString &section : r9.ReadSections())
        for (const QString &key : r9.ReadSection(section))
            EXPECT_FALSE(IsGeometryKey(key)) << section.toStdString() << ' ' << key.toStdString();
    // Result tables past the second leave no section behind.
    EXPECT_FALSE(r9.SectionExists(QStringLiteral("Окно Result2")));
}

TEST_F(LegacyLayoutTest, ABlockCutAnywhereKeepsOnlyWholeItems) {
    const QByteArray whole = LayoutOf("V6.11", stored);
    std::size_t last = 0;
    for (qsizetype size = 0; size <= whole.size();
         size = size == whole.size() ? size + 1 : std::min(size + 37, whole.size())) {
        const TLegacyLayout layout = ParseLegacyLayout(whole.left(size), "V6.11");
        // Any cut shorter than 256 bytes yields no settings record.
        EXPECT_EQ(layout.Settings.has_value(), size >= 256) << size;
        // A longer prefix never yields fewer windows: only whole entries are kept.
        EXPECT_GE(layout.Windows.size(), last) << size;
        last = layout.Windows.size();
        EXPECT_EQ(layout.ActiveTag.has_value(), size == whole.size()) << size;
    }
    EXPECT_EQ(ParseLegacyLayout(whole, "V6.11").Windows.size(), std::size_t(64));
}

TEST_F(LegacyLayoutTest, CountsAndLengthsBeyondTheBytesLeftEndTheReading) {
    struct Case {
        const char *what;
        QByteArray bytes;
        std::size_t windows;
    };
    const QByteArray head = LegacyLayoutBytes().Settings(stored).Bytes();
    LegacyLayoutBytes bindings;
    // A binding count of -3 stops the reading before any window.
    bindings.Settings(stored).I16(-3);
    LegacyLayoutBytes hugeBindings;
    // A count of 32767 with bytes for only one binding keeps no binding and no window.
    hugeBindings.Settings(stored).I16(32767).Binding(QStringLiteral("x"), 100, 1);
    LegacyLayoutBytes entrySize;
    // One whole entry, then two bytes where the next entry's head should be, so exactly one window
    // is kept.
    entrySize.Settings(stored).I16(0).Entry(1, {0, 0, 1, 1}).Raw(QByteArray::fromHex("0100"));
    LegacyLayoutBytes valueSize;
    valueSize.Settings(stored).I16(0);
    valueSize.I16(1);
    for (int i = 0; i < 8; ++i)
        valueSize.I16(0);
    // After the nine 16-bit values of an entry head comes a value size of 0x7FFFFFFF, far past the
    // end, so the entry is dropped.
    valueSize.I32(0).I32(0x7FFFFFFF);
    const Case cases[] = {
        {"a negative binding count", bindings.Bytes(), 0},
        {"more bindings than bytes", hugeBindings.Bytes(), 0},
        {"an entry cut in its head", entrySize.Bytes(), 1},
        {"a value size past the end", valueSize.Bytes(), 0},
    };
    for (const Case &c : cases) {
        const TLegacyLayout layout = ParseLegacyLayout(c.bytes, "V6.11");
        EXPECT_TRUE(layout.Bindings.empty()) << c.what;
        EXPECT_EQ(layout.Windows.size(), c.windows) << c.what;
    }
    // Value windows and time-diagram series counts past what is left.
    QByteArray whole = LayoutOf("V6.11", stored);
    // Eight bytes before the caption lie the value-window count and, four bytes on, the caption's
    // length.
    const qsizetype valueWindows = whole.indexOf(ToCp1251(QStringLiteral("АЧХ 5 - Текстовое окно"))) - 8;
    ASSERT_GT(valueWindows, 0);
    QByteArray damaged = whole;
    // A huge value-window count stops the reading after the 50 windows before it.
    qToLittleEndian<int32_t>(0x7FFFFFFF, damaged.data() + valueWindows);
    EXPECT_EQ(ParseLegacyLayout(damaged, "V6.11").Windows.size(), std::size_t(2 + 7 + 2 + 39));
    damaged = whole;
    // A caption length of -1 is refused the same way.
    qToLittleEndian<int32_t>(-1, damaged.data() + valueWindows + 4);
    EXPECT_EQ(ParseLegacyLayout(damaged, "V6.11").Windows.size(), std::size_t(2 + 7 + 2 + 39));
}

// The seeds of the fuzz corpus are written by a script of their own: they read whole, like the fixtures
// built here.
TEST_F(LegacyLayoutTest, TheCorpusSeedsReadWhole) {
    const std::pair<const char *, std::size_t> seeds[] = {{"layout_V6_11.bin", 64},
                                                          {"layout_V6_04.bin", 64},
                                                          {"layout_V1_16.bin", 55},
                                                          {"layout_V1_14.bin", 63},
                                                          {"layout_V1_07.bin", 63}};
    for (const auto &[name, windows] : seeds) {
        QFile file(FixturePath(QStringLiteral("fuzz/r9_fuzz_legacy_layout/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        // Each seed file holds the 20-byte version, then the block.
        const TLegacyLayout layout = ParseLegacyLayout(bytes.sliced(20), bytes.first(20));
        EXPECT_EQ(layout.Windows.size(), windows) << name;
        EXPECT_EQ(layout.Bindings.size(), 2u) << name;
        EXPECT_TRUE(layout.ActiveTag) << name;
    }
}

} // namespace

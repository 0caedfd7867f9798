/*
 * Tests that parameter-table settings survive a write to a configuration file and a read back into
 * the live catalogue, and how the reader treats template masks and damaged values. Each test names
 * an INI section and key prefix the way the writer does, seeds live rows or raw INI text, runs
 * WriteParamRow/WriteParamTables or ReadParamRow/ReadParamTables, and checks keys, live settings
 * and the mask arrays. Masks read from a file land in PendingMaskArray, while MaskArray holds the
 * masks in force, so tests free masks first and look for stray entries across every slot.
 */
#include "storage/ConfigParamKeys.h"

#include "ConfigFixture.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "support/DamagedNumbers.h"

#include "storage/ConfigDamage.h"

#include "platform/IniFile.h"

#include <cmath>
#include <map>
#include <memory>
#include <random>

namespace {

// Fixture over ConfigFixture with helpers that build the names the writer uses, create template
// files and put masks in force before a write.
class ConfigParamKeysTest : public ConfigFixture {
protected:
    // Section name for a table: a fixed heading followed by the table name, as the writer names
    // it, so reads here hit the written keys.
    QString Section(const QString &table) const { return QStringLiteral("Настройка параметров ") + table; }
    // Key prefix for a row: its UTF-8 caption with every newline removed, so "Сигнал,\nдБм0\n"
    // becomes "Сигнал,дБм0".
    static QString Prefix(const ParamDescriptor &row) { return QString::fromUtf8(row.Caption).remove(u'\n'); }

    // Writes the template text to folder + name through the fixture and returns the file's path,
    // which tests compare with the mask's Paths.
    QString Template(const QString &folder, const QString &name, const QByteArray &points) {
        return WriteFile(folder + name, points);
    }

    // A mask in force for the row's slot, combined from the given files.
    void PutMask(const ParamDescriptor &row, int side, const QStringList &paths, int16_t scale) {
        // The new mask owns its lists; Paths and Names run in parallel, in the order the files
        // were given.
        auto mask = std::make_unique<TMASK>();
        for (const QString &path : paths) {
            mask->Paths.append(path);
            // Names keep only the file name, while Paths keep the full path the caller passed.
            mask->Names.append(QFileInfo(path).fileName());
        }
        mask->Scale = scale;
        // Replaces whatever mask sat in this slot and side; the unique_ptr frees the old one.
        MaskArray[row.MaskSlot][side] = std::move(mask);
    }

    // Two small template texts; tests check only that a mask built from them has non-empty Points.
    const QByteArray pointsA = "== mask a\n10 -20\n100 -30\n";
    const QByteArray pointsB = "50 -25\n200 -35\n";
};

// Gives every written field of one row a random value: switches 0 or 1, norms and Y scales in
// [-900, 900] with at most three decimals (a draw of 123456 gives 123.456f), colours within 24
// bits.
void Randomise(std::mt19937 &random, ParamSettings &s) {
    const auto flag = [&] { return uint8_t(std::uniform_int_distribution<int>(0, 1)(random)); };
    const auto value = [&] { return float(std::uniform_int_distribution<int>(-900000, 900000)(random) / 1000.0); };
    s.Analyse = flag();
    s.Protocol = flag();
    s.TimeDiagram = flag();
    s.TextWindow = flag();
    s.ApplyLower = flag();
    s.ApplyUpper = flag();
    s.ComputeMargin = flag();
    s.LowerNorm = value();
    s.UpperNorm = value();
    s.YScaleMin = value();
    s.YScaleMax = value();
    // Colour is drawn from 0 to 0xFFFFFF, so only the low 24 bits are ever set.
    s.Colour = std::uniform_int_distribution<int32_t>(0, 0xFFFFFF)(random);
}

// Round trip over every row of every table kind: random values are written, the live rows are then
// scrambled again, and reading must restore each written value.
TEST_F(ConfigParamKeysTest, EveryRowReadsBackIntoDifferentLiveValues) {
    std::mt19937 random(11);
    std::vector<ParamSettings> written;
    // Kinds run from FirstTableKind to LastTableKind inclusive; the read check below walks the
    // same order.
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i) {
            Randomise(random, WritableRowSettings(table.Rows[i]));
            // Copied after randomising, in table-then-row order, so written[at] lines up with the
            // index walk below.
            written.push_back(table.Rows[i].Settings);
        }
    }
    TMemIniFile ini(ConfigName());
    WriteParamTables(ini, Names());
    // Flushes to disk so the second TMemIniFile, opened on the same name, sees what was written.
    ini.UpdateFile();

    // The generator runs on, so the live values now almost surely differ from the written ones; a
    // key the reader skips keeps its new random value and fails the comparison.
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i)
            Randomise(random, WritableRowSettings(table.Rows[i]));
    }
    TMemIniFile read(ConfigName());
    ReadParamTables(read, Names());

    // Walks rows in the same order the written vector was filled.
    std::size_t at = 0;
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i, ++at) {
            const ParamSettings &got = table.Rows[i].Settings;
            const ParamSettings &want = written[at];
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", row " << i);
            EXPECT_EQ(got.Analyse, want.Analyse);
            EXPECT_EQ(got.Protocol, want.Protocol);
            EXPECT_EQ(got.TimeDiagram, want.TimeDiagram);
            EXPECT_EQ(got.TextWindow, want.TextWindow);
            EXPECT_EQ(got.ApplyLower, want.ApplyLower);
            EXPECT_EQ(got.ApplyUpper, want.ApplyUpper);
            EXPECT_EQ(got.ComputeMargin, want.ComputeMargin);
            EXPECT_EQ(got.YScaleMin, want.YScaleMin);
            EXPECT_EQ(got.YScaleMax, want.YScaleMax);
            EXPECT_EQ(got.Colour, want.Colour);
            // Rows with TextNorms equal to 1 are not compared on their numeric norms; only their
            // mask name entries are checked.
            if (table.Rows[i].TextNorms == 1) {
                // No mask in force was written as no template: the row gets an empty name entry.
                EXPECT_EQ(MaskNameAt(got.LowerMaskName), QString());
                EXPECT_EQ(MaskNameAt(got.UpperMaskName), QString());
            } else {
                EXPECT_EQ(got.LowerNorm, want.LowerNorm);
                EXPECT_EQ(got.UpperNorm, want.UpperNorm);
            }
        }
    }
    // No mask was put in force before the write, so the read must build no pending mask on either
    // side of any slot.
    for (const auto &slot : PendingMaskArray)
        EXPECT_TRUE(!slot[0] && !slot[1]);
}

// Two templates inside the mask folder, set as the lower mask in force, are written as bare file
// names with a count and a scale; reading them back builds one pending lower mask that lists both.
TEST_F(ConfigParamKeysTest, TemplatesInTheMaskFolderAreStoredRelativeAndBuildOneMask) {
    QString table;
    ParamDescriptor *row = MaskRow(&table);
    ASSERT_NE(row, nullptr);
    WritableRowSettings(*row).Analyse = 1;
    WritableRowSettings(*row).ApplyLower = 1;
    // The scale 80 differs from the default of 100, so the read proves it came from the file.
    PutMask(*row, MaskLowerSide, {Template(maskDir, "a.9pf", pointsA), Template(maskDir, "b.9pf", pointsB)}, 80);
    {
        TMemIniFile ini(ConfigName());
        WriteParamRow(*row, ini, table, Names());
        ini.UpdateFile();
    }
    TMemIniFile ini(ConfigName());
    const QString section = Section(table), prefix = Prefix(*row);
    // Template name keys are numbered from #1 and hold paths relative to the mask folder.
    EXPECT_EQ(ini.ReadString(section, prefix + " Имя шаблона снизу #1", {}), "a.9pf");
    EXPECT_EQ(ini.ReadString(section, prefix + " Имя шаблона снизу #2", {}), "b.9pf");
    EXPECT_EQ(ini.ReadInteger(section, prefix + " Масштаб шаблона снизу", 0), 80);
    EXPECT_EQ(ini.ReadInteger(section, prefix + " Количество шаблонов снизу", -1), 2);
    // A side that uses a template writes no numeric norm key.
    EXPECT_FALSE(ini.ValueExists(section, prefix + " Значение нормы снизу"));
    // The side without a mask: the bare name key, empty, and no template.
    EXPECT_TRUE(ini.ValueExists(section, prefix + " Имя шаблона сверху"));
    EXPECT_EQ(ini.ReadString(section, prefix + " Имя шаблона сверху", QStringLiteral("x")), QString());
    EXPECT_EQ(ini.ReadInteger(section, prefix + " Количество шаблонов сверху", -1), 0);

    FreeAllMasks();
    WritableRowSettings(*row).LowerMaskName = -1;
    ReadParamRow(*row, row->Settings, ini, table, Names());
    const TMASK *mask = PendingMaskArray[row->MaskSlot][MaskLowerSide].get();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Names, QStringList({"a.9pf", "b.9pf"}));
    EXPECT_EQ(mask->Paths, QStringList({maskDir + "a.9pf", maskDir + "b.9pf"}));
    EXPECT_EQ(mask->Scale, 80);
    EXPECT_EQ(mask->Upper, 0);
    // Active follows the row's LowerNormAllowed flag.
    EXPECT_EQ(mask->Active, row->LowerNormAllowed ? 1 : 0);
    EXPECT_FALSE(mask->Points.empty());
    // The name entry joins the file names in file order, each followed by ';'.
    EXPECT_EQ(MaskNameAt(row->Settings->LowerMaskName), "a.9pf;b.9pf;");
    EXPECT_EQ(PendingMaskArray[row->MaskSlot][MaskUpperSide], nullptr);
    EXPECT_EQ(MaskArray[row->MaskSlot][MaskLowerSide], nullptr) << "the masks in force change only at the swap";
    // A complete read shows no message box.
    EXPECT_TRUE(boxes.empty());
}

// A template whose stored absolute path is on a drive that is not there is looked up by file name
// in dirMaskFile, and the found path is written back into the key.
TEST_F(ConfigParamKeysTest, ATemplateWhoseDriveIsGoneIsTakenFromTheLastMaskFolder) {
    QString table;
    ParamDescriptor *row = MaskRow(&table);
    ASSERT_NE(row, nullptr);
    // The only copy of c.9pf is in dirMaskFile, so a match proves the fallback folder was
    // searched.
    const QString found = Template(dirMaskFile, "c.9pf", pointsA);
    const QString section = Section(table), prefix = Prefix(*row);
    TMemIniFile ini(ConfigName());
    ini.WriteString(section, prefix + " Количество шаблонов сверху", "1");
    // Only the upper side's keys are present; the scale key is missing on purpose.
    ini.WriteString(section, prefix + " Имя шаблона сверху #1", "Q:\\gone\\c.9pf");
    ReadParamRow(*row, row->Settings, ini, table, Names());
    const TMASK *mask = PendingMaskArray[row->MaskSlot][MaskUpperSide].get();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Paths, QStringList{found});
    // With no scale key the mask takes 100.
    EXPECT_EQ(mask->Scale, 100) << "the default scale";
    EXPECT_EQ(mask->Upper, 1);
    // The reader rewrites the stored name to the path it found, so the ini now holds the full
    // path.
    EXPECT_EQ(ini.ReadString(section, prefix + " Имя шаблона сверху #1", {}), found);
    EXPECT_EQ(MaskNameAt(row->Settings->UpperMaskName), "c.9pf;");
}

// Files written on the original platform name their sub-folders with backslashes.
TEST_F(ConfigParamKeysTest, ATemplateInASubFolderOfTheMaskFolderIsFoundWithBackslashes) {
    // The stored name sub\d.9pf uses a backslash; it must resolve to maskDir + "sub/d.9pf" without
    // asking the user.
    QString table;
    ParamDescriptor *row = MaskRow(&table);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QDir(maskDir).mkpath(QStringLiteral("sub")));
    // Written with a forward slash so the file really sits in the sub-folder.
    Template(maskDir, "sub/d.9pf", pointsB);
    TMemIniFile ini(ConfigName());
    ini.WriteString(Section(table), Prefix(*row) + " Количество шаблонов снизу", "1");
    ini.WriteString(Section(table), Prefix(*row) + " Имя шаблона снизу #1", "sub\\d.9pf");
    ReadParamRow(*row, row->Settings, ini, table, Names());
    const TMASK *mask = PendingMaskArray[row->MaskSlot][MaskLowerSide].get();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Paths, QStringList{maskDir + "sub/d.9pf"});
    EXPECT_FALSE(mask->Points.empty());
    // Found without a file dialog.
    EXPECT_EQ(fileDialogs, 0);
}

// A missing template builds no pending mask and leaves an empty, yet assigned, name entry; outside
// a batch the user gets one file dialog, and in a batch one message goes to the sink with a batch
// code.
TEST_F(ConfigParamKeysTest, ATemplateNotFoundBuildsNoMaskAndEndsABatch) {
    QString table;
    ParamDescriptor *row = MaskRow(&table);
    ASSERT_NE(row, nullptr);
    const QString section = Section(table), prefix = Prefix(*row);
    std::vector<int> codes;
    // The first pass is interactive; the sink is installed only before the batch pass and stays
    // for its remainder.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "interactive");
        if (batch)
            SetBatchMessageSink([&codes](const MessageRequest &request) {
                codes.push_back(request.batchCode);
                return int(IdOk);
            });
        FreeAllMasks();
        TMemIniFile ini(ConfigName());
        ini.WriteString(section, prefix + " Количество шаблонов снизу", "1");
        ini.WriteString(section, prefix + " Имя шаблона снизу #1", "missing.9pf");
        WritableRowSettings(*row).LowerMaskName = -1;
        ReadParamRow(*row, row->Settings, ini, table, Names());
        EXPECT_EQ(PendingMaskArray[row->MaskSlot][MaskLowerSide], nullptr);
        EXPECT_EQ(MaskNameAt(row->Settings->LowerMaskName), QString());
        EXPECT_GE(row->Settings->LowerMaskName, 0);
    }
    // Both passes together cause one file dialog and one message box.
    EXPECT_EQ(fileDialogs, 1) << "the user is asked only outside a batch";
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(codes, std::vector<int>{-5});
}

// Keys join a multi-line caption without inserting a blank and carry the prefix on every key,
// twelve keys for a row with TextNorms other than 1.
TEST_F(ConfigParamKeysTest, KeysJoinTheCaptionLinesWithoutABlank) {
    QString table;
    ParamDescriptor *row = FindRow([](const ParamDescriptor &r) { return r.TextNorms != 1; }, &table);
    ASSERT_NE(row, nullptr);
    // The caption ends in a newline too; it is dropped as well, so only the one blank before the
    // key's own words remains.
    row->Caption = "Сигнал,\nдБм0\n";
    TMemIniFile ini(ConfigName());
    WriteParamRow(*row, ini, table, Names());
    const QStringList keys = ini.ReadSection(Section(table));
    ASSERT_EQ(keys.size(), 12);
    // The analysis switch key comes first in the section.
    EXPECT_EQ(keys.first(), "Сигнал,дБм0 Анализ параметра");
    for (const QString &key : keys)
        EXPECT_TRUE(key.startsWith("Сигнал,дБм0 ")) << key.toStdString();
}

TEST_F(ConfigParamKeysTest, ANormValueKeepsTheDecimalsOfTheMaximumFrequency) {
    QString table;
    ParamDescriptor *row = FindRow([](const ParamDescriptor &r) { return r.TextNorms != 1; }, &table);
    ASSERT_NE(row, nullptr);
    WritableRowSettings(*row).LowerNorm = 1.23456789f;
    const struct {
        float maxFrequency;
        const char *text;
    } cases[] = {{2048, "1.235"}, {500, "1.2346"}, {50, "1.23457"}, {5, "1.234568"}};
    for (const auto &c : cases) {
        // live is the fixture's state; each case writes a fresh ini so earlier keys cannot linger.
        live.MaxFrequency = c.maxFrequency;
        TMemIniFile ini(ConfigName());
        WriteParamRow(*row, ini, table, Names());
        EXPECT_EQ(ini.ReadString(Section(table), Prefix(*row) + " Значение нормы снизу", {}), c.text) << c.maxFrequency;
    }
}

// Damaged values are not taken; a count cannot make the reader walk billions of keys.
TEST_F(ConfigParamKeysTest, DamagedValuesKeepSaneSettingsAndBuildNoStrayMask) {
    // Switches and numbers of a row with TextNorms other than 1, then mask counts, scales and
    // slots of a template row.
    QString table;
    ParamDescriptor *plain = FindRow([](const ParamDescriptor &r) { return r.TextNorms != 1; }, &table);
    ASSERT_NE(plain, nullptr);
    const QString section = Section(table), prefix = Prefix(*plain);
    // Live values 7.5 and 30 are the record that damaged number keys must leave standing.
    WritableRowSettings(*plain).LowerNorm = 7.5f;
    WritableRowSettings(*plain).YScaleMax = 30;
    const struct {
        const char *key;
        const char *value;
        float lowerNorm;
        float yMax;
        // Expected Analyse: 0 where its key is absent (the first five cases), 44 for "300" (300
        // modulo 256, the low byte a uint8_t field keeps) and the start's 1 for "x".
        uint8_t analyse;
    } cases[] = {
        {" Значение нормы снизу", "nan", 7.5f, 30, 0},
        {" Значение нормы снизу", "-inf", 7.5f, 30, 0},
        {" Значение нормы снизу", "1e999", 7.5f, 30, 0},
        {" Значение нормы снизу", "1,5", 7.5f, 30, 0},
        {" Текущий масштаб по Y: максимум", "1e40", 7.5f, 30, 0},
        {" Анализ параметра", "300", 7.5f, 30, 44},
        {" Анализ параметра", "x", 7.5f, 30, 1},
    };
    // What the row starts with: a switch that is no number takes it, as a number does.
    ParamSettings start = plain->Settings;
    // Start differs from the live row in Analyse only, so a non-numeric switch is seen to take the
    // start and not the live value.
    start.Analyse = 1;
    for (const auto &c : cases) {
        TMemIniFile ini(ConfigName());
        ini.WriteString(section, prefix + c.key, c.value);
        // Each case has one key written; all others are absent.
        ReadParamRow(*plain, start, ini, table, Names());
        EXPECT_EQ(plain->Settings->LowerNorm, c.lowerNorm) << c.key << c.value;
        EXPECT_EQ(plain->Settings->YScaleMax, c.yMax) << c.key << c.value;
        EXPECT_EQ(plain->Settings->Analyse, c.analyse) << c.key << c.value;
    }

    // Second half: count, scale and slot damage on the template row's lower side, with one real
    // template a.9pf.
    ParamDescriptor *row = MaskRow(&table);
    ASSERT_NE(row, nullptr);
    const QString maskSection = Section(table), maskPrefix = Prefix(*row);
    Template(maskDir, "a.9pf", pointsA);
    // Per these cases the count must lie from 1 up to far below INT32_MAX, scale is clamped into
    // [1, 200] (0 and -20 give 1, 100000 gives 200), and a slot of -1 builds nothing.
    const struct {
        const char *count;
        const char *scale;
        int8_t slot;
        bool built;
        int16_t wantScale;
    } masks[] = {
        {"2147483647", "100", row->MaskSlot, false, 0},
        {"-3", "100", row->MaskSlot, false, 0},
        {"1", "0", row->MaskSlot, true, 1},
        {"1", "100000", row->MaskSlot, true, 200},
        {"1", "-20", row->MaskSlot, true, 1},
        {"1", "100", -1, false, 0},
    };
    // The real slot is kept so the check indexes PendingMaskArray in range even when the case sets
    // -1.
    const int8_t slot = row->MaskSlot;
    for (const auto &m : masks) {
        SCOPED_TRACE(testing::Message() << m.count << " " << m.scale << " slot " << int(m.slot));
        FreeAllMasks();
        row->MaskSlot = m.slot;
        TMemIniFile ini(ConfigName());
        ini.WriteString(maskSection, maskPrefix + " Количество шаблонов снизу", m.count);
        ini.WriteString(maskSection, maskPrefix + " Масштаб шаблона снизу", m.scale);
        ini.WriteString(maskSection, maskPrefix + " Имя шаблона снизу #1", "a.9pf");
        ReadParamRow(*row, row->Settings, ini, table, Names());
        // Restored right after the read, before any indexing and before the next case.
        row->MaskSlot = slot;
        const TMASK *mask = PendingMaskArray[slot][MaskLowerSide].get();
        EXPECT_EQ(mask != nullptr, m.built);
        if (mask && m.built) {
            EXPECT_EQ(mask->Scale, m.wantScale);
        }
        // Counting every slot and side catches a mask built in the wrong slot, such as one indexed
        // by -1.
        int pending = 0;
        for (const auto &entry : PendingMaskArray)
            pending += (entry[0] != nullptr) + (entry[1] != nullptr);
        EXPECT_EQ(pending, m.built ? 1 : 0);
        // Only a built mask yields the name entry "a.9pf;".
        EXPECT_EQ(MaskNameAt(row->Settings->LowerMaskName), m.built ? QStringLiteral("a.9pf;") : QString());
    }
}

// A switch that is no number (a hand edit, a damaged copy) takes what a freshly started program holds for its
// row, is named with that value, and is what the next save writes. Every switch of every row is damaged at
// once, in a file whose switches stand opposite to the start, read over rows opposite to the start too, so
// that neither the file's, the rows' nor a fixed value can pass for the start.
TEST_F(ConfigParamKeysTest, ADamagedSwitchTakesTheValueOfAFreshlyStartedProgram) {
    // Section names of the tables, indexed by kind - 1, so their order must follow kinds 1 to 7.
    static const char16_t *tables[] = {u"SIN", u"SIN2", u"МЧС", u"ПСС", u"ШУМ", u"МИРВАК", u"SYNC"};
    // Each switch key suffix paired with its field, so one loop can damage, read and check all
    // seven.
    const struct {
        const char *key;
        uint8_t ParamSettings::*field;
    } switches[] = {
        {" Анализ параметра", &ParamSettings::Analyse},
        {" Протокол", &ParamSettings::Protocol},
        {" Временная диаграмма", &ParamSettings::TimeDiagram},
        {" Текстовое окно", &ParamSettings::TextWindow},
        {" Норма снизу", &ParamSettings::ApplyLower},
        {" Норма сверху", &ParamSettings::ApplyUpper},
        {" Весовой коэффициент", &ParamSettings::ComputeMargin},
    };
    // The catalogue as the program's start built it, before any row was touched.
    const std::vector<ParamDescriptor> fresh = savedRows;
    // Visits every row in kind-then-row order with a running index; fresh is indexed by it, so
    // savedRows must list rows in that same order.
    const auto eachRow = [](const std::function<void(int32_t kind, ParamDescriptor & row, std::size_t at)> &visit) {
        std::size_t at = 0;
        for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int32_t i = 0; i < table.RowCount; ++i)
                visit(kind, table.Rows[i], at++);
        }
    };
    // Flips every switch of every live row to the opposite of its fresh start value: nonzero
    // becomes 0, zero becomes 1.
    const auto opposeStart = [&] {
        eachRow([&](int32_t, ParamDescriptor &row, std::size_t at) {
            for (const auto &sw : switches)
                WritableRowSettings(row).*sw.field = fresh[at].Settings.get().*sw.field ? 0 : 1;
        });
    };
    // If no switch were on at start, a reader that fell back to a fixed 0 would pass for the start
    // everywhere.
    int startedOn = 0;
    eachRow([&](int32_t, ParamDescriptor &, std::size_t at) {
        for (const auto &sw : switches)
            startedOn += fresh[at].Settings.get().*sw.field != 0;
    });
    ASSERT_GT(startedOn, 0) << "a switch a fresh program holds on tells the start from off";

    std::mt19937 random(101);
    // Three kinds of damage, one full write-damage-read-save pass each.
    const std::function<QString()> damages[] = {[] { return QStringLiteral("abc"); }, [] { return QString(); },
                                                [&random] { return DamagedIntegerText(random); }};
    for (const auto &damage : damages) {
        // Each pass starts from live rows opposite to the start, so a reader that keeps the live
        // value fails.
        opposeStart();
        TMemIniFile ini(ConfigName());
        // The file first gets switches opposite to the start, then each switch key is overwritten
        // with damaged text.
        WriteParamTables(ini, Names());
        std::map<QString, QString> damagedText;
        eachRow([&](int32_t kind, ParamDescriptor &row, std::size_t) {
            for (const auto &sw : switches) {
                const QString key = Prefix(row) + QString::fromUtf8(sw.key);
                // The damaged text is kept per key only for failure messages.
                ini.WriteString(Section(QString::fromUtf16(tables[kind - 1])), key, damagedText[key] = damage());
            }
        });
        // Every switch key is now unreadable, so every switch must take its fresh start value.
        ReadParamTables(ini, Names());

        // Each reported value is expected as "[section] key = start".
        const QStringList told = UnreadableValues(ini);
        TMemIniFile saved(ConfigName(QStringLiteral("saved.cfg")));
        // A second file shows what the next save writes after the damaged read.
        WriteParamTables(saved, Names());
        QStringList inForce, untold, unsaved;
        eachRow([&](int32_t kind, ParamDescriptor &row, std::size_t at) {
            const QString section = Section(QString::fromUtf16(tables[kind - 1]));
            for (const auto &sw : switches) {
                const QString key = Prefix(row) + QString::fromUtf8(sw.key);
                const QString start = QString::number(fresh[at].Settings.get().*sw.field);
                const QString named = u'[' + section + QStringLiteral("] ") + key + QStringLiteral(" = ") + start;
                const QString seen = named + QStringLiteral(" from '") + damagedText[key] + QStringLiteral("': ");
                if (QString::number(row.Settings.get().*sw.field) != start)
                    inForce << seen + QString::number(row.Settings.get().*sw.field);
                // On a miss, lists whatever was reported for that key so the message shows the
                // wrong value.
                if (!told.contains(named))
                    untold << seen + told.filter(u'[' + section + QStringLiteral("] ") + key + u' ').join(u',');
                // "none" as default makes a missing key show up as a mismatch.
                if (const QString written = saved.ReadString(section, key, QStringLiteral("none")); written != start)
                    unsaved << seen + written;
            }
        });
        // One expectation per kind of check, listing at most five offending switches.
        for (const auto &[what, wrong] : {std::pair{"in force", inForce}, {"told", untold}, {"saved", unsaved}})
            EXPECT_TRUE(wrong.isEmpty()) << what << " not as a fresh program holds it: " << wrong.size()
                                         << " switches, among them\n"
                                         << wrong.mid(0, 5).join(u'\n').toStdString();
    }
}

} // namespace

/*
 * Checks the parameter tables that BuildParamCatalogue fills: one table of rows for each kind from
 * FirstTableKind to LastTableKind, each row paired with a remote result at the same index.
 * ForEachRow walks every table through ParameterTableOf and hands each test the row's place, its
 * descriptor and its remote result, and Where turns a place into the text of a failure message.
 * Several tests first write values into the rows and then call BuildParamCatalogue again, so they
 * also check that a rebuild brings back the start state. The rest check the lookups the build
 * leaves behind: result slots, settings published by graph kind and signal kind, and mask slots.
 */
#include "CatalogueFixture.h"

#include "engine/catalogue/ParamSettingsWrite.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

// Locates one row: the kind passed to ParameterTableOf and the row's index within that table.
struct RowPlace {
    int32_t Kind;
    int32_t Row;
};

// Every row of every table, in order.
template <typename F> void ForEachRow(F &&visit) {
    // Kinds run inclusively from FirstTableKind to LastTableKind. The remote result is read from
    // RemoteResults at the same index, so both arrays must hold at least RowCount entries.
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i)
            visit(RowPlace{kind, i}, table.Rows[i], table.RemoteResults[i]);
    }
}

// Formats a place for streamed failure messages, so {1, 5} gives "kind 1 row 5".
std::string Where(RowPlace place) {
    return "kind " + std::to_string(place.Kind) + " row " + std::to_string(place.Row);
}

} // namespace

TEST_F(Catalogue, EachBuilderFillsExactlyItsTable) {
    // The builders are listed in kind order, each with its expected row count. The loop pairs the
    // first builder with FirstTableKind and counts up from there, so this order must match the
    // kinds. Each build must return its count, and ParameterTableOf must then report that same
    // count.
    const std::pair<int32_t (*)(), int32_t> builders[] = {
        {BuildSinTable, 32},   {BuildSin2Table, 16},   {BuildMttsTable, 51}, {BuildPrbsTable, 41},
        {BuildNoiseTable, 15}, {BuildMirvakTable, 32}, {BuildSyncTable, 11},
    };
    // Advanced in step with the builders, so the n-th builder is checked against kind
    // FirstTableKind + n.
    int32_t kind = FirstTableKind;
    for (const auto &[build, rows] : builders) {
        EXPECT_EQ(build(), rows) << "kind " << kind;
        EXPECT_EQ(ParameterTableOf(kind).RowCount, rows) << "kind " << kind;
        ++kind;
    }
}

TEST_F(Catalogue, KindsWithoutATableGiveAnEmptyOne) {
    // 0 and 8 lie just outside the kinds the seven builders fill, and -1 and 1000 lie far outside.
    // Each must give null arrays and zero rows.
    for (int32_t kind : {-1, 0, 8, 1000}) {
        const ParameterTable table = ParameterTableOf(kind);
        EXPECT_EQ(table.Rows, nullptr);
        EXPECT_EQ(table.RemoteResults, nullptr);
        EXPECT_EQ(table.RowCount, 0);
    }
}

TEST_F(Catalogue, EveryTableStartsWithQualityAndComplianceRows) {
    // The first two rows of every table, QualityRow and ComplianceRow, must have identical
    // contents whatever the kind. The quality row travels as a two-byte code with lower norm 0.
    // The compliance row has no wire width, no code steps and a zero range.
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParamDescriptor &quality = Row(kind, QualityRow);
        EXPECT_STREQ(quality.Caption, "Качество,дБ\n");
        EXPECT_EQ(quality.ParamId, 0);
        EXPECT_EQ(quality.UnitGroup, 0);
        EXPECT_EQ(quality.MinValue, -100);
        EXPECT_EQ(quality.MaxValue, 120);
        EXPECT_EQ(quality.CodeSteps, 44000);
        EXPECT_EQ(quality.WireBytes, 2);
        EXPECT_EQ(DefaultLetters(quality.Settings), "APL--");
        EXPECT_EQ(quality.Settings->LowerNorm, 0);
        EXPECT_STREQ(quality.Hint, "Минимальный запас соответствия \nнормам параметров, измеряемых в дБ");

        const ParamDescriptor &mark = Row(kind, ComplianceRow);
        EXPECT_STREQ(mark.Caption, "Отметка соответ.\n");
        EXPECT_EQ(mark.WireBytes, 0);
        EXPECT_EQ(mark.CodeSteps, 0);
        EXPECT_EQ(mark.MinValue, 0);
        EXPECT_EQ(mark.MaxValue, 0);
        EXPECT_EQ(AllowedLetters(mark), "-P-----");
        EXPECT_STREQ(mark.Hint, "Отметка соответствия всем заданным нормам");
    }
}

TEST_F(Catalogue, EveryRowAndItsRemoteCopyStartWithoutAValue) {
    // Leave traces everywhere, then build again: the start state must come back.
    ForEachRow([](RowPlace, ParamDescriptor &row, ParamResult &remote) {
        // The values 5 to 8 and the settings 1 and 3 all differ from the start values checked
        // below. A rebuild that skipped any row or its remote copy would therefore leave a visible
        // trace.
        row.Result = ParamResult{5, 6, 0, {}};
        remote = ParamResult{7, 8, 0, {}};
        WritableRowSettings(row).TimeDiagram = 1;
        WritableRowSettings(row).LowerMaskName = 3;
    });
    // The rebuild must reset the row's own result, its remote copy and the row's settings.
    BuildParamCatalogue();

    ForEachRow([](RowPlace place, const ParamDescriptor &row, const ParamResult &remote) {
        // The local and remote results must come back alike.
        for (const ParamResult &r : {row.Result, remote}) {
            EXPECT_EQ(r.Value, NoValue) << Where(place);
            EXPECT_EQ(r.Margin, NoValue) << Where(place);
            // Nothing measured is nothing judged: no row may show "Норма" before its first judgement.
            EXPECT_EQ(r.Verdict, ParamNotJudged) << Where(place);
        }
        EXPECT_EQ(row.Settings->TimeDiagram, 0) << Where(place);
        // Kind 1 row 5 is the only row that starts with TextWindow 1; every other row starts with
        // 0.
        EXPECT_EQ(row.Settings->TextWindow, place.Kind == 1 && place.Row == 5 ? 1 : 0) << Where(place);
        // Both mask names start at -1, which undoes the 3 written above.
        EXPECT_EQ(row.Settings->LowerMaskName, -1) << Where(place);
        EXPECT_EQ(row.Settings->UpperMaskName, -1) << Where(place);
    });
}

TEST_F(Catalogue, TextsEndWithOneLineFeed) {
    ForEachRow([](RowPlace place, const ParamDescriptor &row, const ParamResult &) {
        ASSERT_NE(row.Caption, nullptr) << Where(place);
        ASSERT_NE(row.Hint, nullptr) << Where(place);
        ASSERT_NE(row.FileMask, nullptr) << Where(place);
        const std::string caption = row.Caption;
        EXPECT_GT(caption.size(), 1u) << Where(place);
        // find returns the first line feed, so it equals size - 1 only when the single line feed
        // is the last character. Together with the size check, a caption needs text before that
        // line feed.
        EXPECT_EQ(caption.find('\n'), caption.size() - 1) << Where(place) << ": " << caption;
        const std::string mask = row.FileMask;
        // A file mask may be just "\n", where find gives 0 and size - 1 is also 0.
        EXPECT_EQ(mask.find('\n'), mask.size() - 1) << Where(place);
        // The mask tells both ways: a mask longer than the bare line feed needs a row with a mask
        // slot, and a row with a mask slot needs such a mask.
        EXPECT_EQ(mask.size() > 1, row.MaskSlot >= 0) << Where(place) << ": a file mask belongs to a masked curve";
        EXPECT_GT(std::strlen(row.Hint), 0u) << Where(place);
    });
}

// A value or norm travels as a 16-bit code over CodeSteps steps (WireBytes 2) or as the float itself.
TEST_F(Catalogue, WireWidthMatchesTheCodeSteps) {
    // These are the only CodeSteps values accepted on four-byte rows, where the float itself is
    // sent.
    const std::set<int32_t> floatSteps = {0, 100000, 999999, 10000000, 20000000};
    ForEachRow([&](RowPlace place, const ParamDescriptor &row, const ParamResult &) {
        // Compliance rows carry no value on the wire, so they are exempt from the width and range
        // checks below.
        if (place.Row == ComplianceRow) {
            EXPECT_EQ(row.WireBytes, 0) << Where(place);
            return;
        }
        ASSERT_TRUE(row.WireBytes == 2 || row.WireBytes == 4) << Where(place);
        if (row.WireBytes == 2) {
            // A two-byte code needs between 1 and 65535 steps, so every step fits in an unsigned
            // 16-bit code.
            EXPECT_GT(row.CodeSteps, 0) << Where(place);
            EXPECT_LE(row.CodeSteps, 65535) << Where(place);
        } else {
            EXPECT_TRUE(floatSteps.count(row.CodeSteps)) << Where(place) << ": " << row.CodeSteps;
        }
        // Every row with a wire width needs a non-empty range, with MinValue strictly below
        // MaxValue.
        EXPECT_LT(row.MinValue, row.MaxValue) << Where(place);
    });
}

TEST_F(Catalogue, EachResultSlotPointsAtItsOwnRow) {
    // Maps the address of each row's Result.Value to its place, so any slot pointer can be traced
    // back to its row.
    std::map<const float *, RowPlace> values;
    ForEachRow([&](RowPlace place, ParamDescriptor &row, ParamResult &) { values[&row.Result.Value] = place; });

    std::set<const float *> used;
    // Each slot must be non-null and point into some table's row. It must also be the only slot
    // pointing at that row: insert's second member is false on a repeated address.
    for (int32_t k = 0; k < ParamResultSlotCount; ++k) {
        ASSERT_NE(ParamResultSlots[k], nullptr) << "slot " << k;
        EXPECT_TRUE(values.count(ParamResultSlots[k])) << "slot " << k << " points outside the tables";
        EXPECT_TRUE(used.insert(ParamResultSlots[k]).second) << "slot " << k << " shares its row";
    }

    // A value written through a slot is the row's value, and a rebuild clears it.
    *ParamResultSlots[1] = -12.5f;
    // Slot 1 is expected to hold the address of kind 1 row 3's value.
    EXPECT_EQ(Row(1, 3).Result.Value, -12.5f);
    BuildParamCatalogue();
    // Values written through a slot are cleared by the rebuild like any other row value.
    EXPECT_EQ(Row(1, 3).Result.Value, NoValue);
}

// Each curve row publishes its settings for its (graph kind, signal kind) pair, and nothing else does.
TEST_F(Catalogue, CurveRowsPublishTheirSettingsByGraphKindAndSignalKind) {
    int32_t curves = 0;
    ForEachRow([&](RowPlace place, ParamDescriptor &row, ParamResult &) {
        // Rows with a negative GraphKind draw no curve and publish nothing.
        if (row.GraphKind < 0)
            return;
        ++curves;
        ASSERT_LT(row.GraphKind, GraphKindCount) << Where(place);
        // The published entry is the address of the row's Settings member, indexed by graph kind
        // and then by the table's kind.
        EXPECT_EQ(GraphParamSettings[row.GraphKind][place.Kind], &row.Settings) << Where(place);
    });
    int32_t published = 0;
    // Counts the non-null entries over every graph kind and kinds 0 to 7. Each curve row's own
    // entry was matched above, so equality with curves leaves no room for a stray entry or for two
    // rows sharing one pair.
    for (int32_t g = 0; g < GraphKindCount; ++g)
        for (int32_t kind = 0; kind < 8; ++kind) {
            published += GraphParamSettings[g][kind] != nullptr;
            // The writing side finds the very settings published, and nothing where nothing is.
            EXPECT_EQ(WritableGraphParamSettings(g, kind), GraphParamSettings[g][kind]) << g << " " << kind;
        }
    EXPECT_EQ(published, curves);
    // A graph kind or signal kind just below or just past the array must give null instead of an
    // out-of-range read.
    for (const auto &[g, kind] : {std::pair{-1, 1}, {GraphKindCount, 1}, {0, -1}, {0, 8}})
        EXPECT_EQ(WritableGraphParamSettings(g, kind), nullptr) << g << " " << kind;
    // Spot checks of fixed pairings between a (graph kind, signal kind) entry and the row expected
    // to publish it.
    EXPECT_EQ(GraphParamSettings[0][5], &Row(5, 10).Settings); // NOISE oscillogram
    EXPECT_EQ(GraphParamSettings[37][5], &Row(5, 13).Settings);
    EXPECT_EQ(GraphParamSettings[36][6], &Row(6, 28).Settings);
}

// A mask slot judges one curve of one signal kind.
TEST_F(Catalogue, MaskSlotsBelongToOneCurveEach) {
    // Keeps the first row claiming each mask slot. On a second claim, emplace returns fresh as
    // false, and it names the earlier owner in the message.
    std::map<int32_t, RowPlace> owners;
    ForEachRow([&](RowPlace place, const ParamDescriptor &row, const ParamResult &) {
        if (row.MaskSlot < 0)
            return;
        // Slots run from 0 to 43. A masked row must have text norms and a graph kind.
        EXPECT_LE(row.MaskSlot, 43) << Where(place);
        EXPECT_EQ(row.TextNorms, 1) << Where(place) << ": a masked row is a curve";
        EXPECT_GE(row.GraphKind, 0) << Where(place);
        const auto [it, fresh] = owners.emplace(row.MaskSlot, place);
        EXPECT_TRUE(fresh) << "slot " << int(row.MaskSlot) << " on " << Where(place) << " and " << Where(it->second);
    });
    // 42 owners out of 44 slot numbers, one row for each slot.
    EXPECT_EQ(owners.size(), 42u); // 0..43 without 23 and 24
}

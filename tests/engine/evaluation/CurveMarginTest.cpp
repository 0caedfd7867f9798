/*
 * Tests the margin CheckCurveAgainstMasks computes for the row that owns mask slot 1 while
 * SignalKind is 1, and the FindParamByMaskSlot and GetActiveMask lookups. The fixture switches
 * that row's ComputeMargin on. Margin hands x and y arrays to the check for slot 1 and reads back
 * the margin the check left in the row's result. Each test installs its masks through
 * EvaluationTest::InstallMask before calling Margin, since the margin is measured against whatever
 * masks the slot holds at that moment.
 */
#include "engine/evaluation/CurveMargin.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/evaluation/MaskLookup.h"

#include "EvaluationFixture.h"
#include "platform/NoValue.h"

namespace {

// The SIN spectrum's row (slot 1) computing its margin.
class CurveMargin : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        // Looked up after the base SetUp has built the catalogue and set SignalKind 1, both of
        // which the lookup depends on.
        row = FindParamByMaskSlot(1);
        ASSERT_NE(row, nullptr);
        WritableRowSettings(*row).ComputeMargin = 1;
    }
    float Margin(std::vector<float> x, std::vector<float> y) {
        // The point count is taken from x, so y must be at least as long.
        CheckCurveAgainstMasks(x.data(), y.data(), int32_t(x.size()), 1);
        return row->Result.Margin;
    }
    ParamDescriptor *row = nullptr;
};

TEST_F(CurveMargin, SmallestDistanceToTheMasks) {
    // Upper mask y = 10 + x/10 over 0..100: at 10, 20, 30 it is 11, 12, 13.
    InstallMask(1, MaskUpperSide, {{0, 10}, {100, 20}});
    // The upper mask minus y gives 11 - 5 = 6, 12 - 11 = 1 and 13 - 10 = 3, so the smallest is 1.
    // With 14 at x 30 the curve is above the mask: 13 - 14 = -1.
    EXPECT_FLOAT_EQ(Margin({10, 20, 30}, {5, 11, 10}), 1);
    EXPECT_FLOAT_EQ(Margin({10, 20, 30}, {5, 11, 14}), -1);
    // Lower mask y = -10 flat: distance y + 10, smaller than the upper's at x = 50 (15 - 12 = 3 vs 2 + 10).
    InstallMask(1, MaskLowerSide, {{0, -10}, {100, -10}});
    EXPECT_FLOAT_EQ(Margin({50}, {2}), 12);
    // At y -8 the lower distance is -8 + 10 = 2 and the upper one is 15 + 8 = 23, so the margin is
    // 2.
    EXPECT_FLOAT_EQ(Margin({50}, {-8}), 2);
}

TEST_F(CurveMargin, VerticalSegmentTakesItsMoreDemandingEnd) {
    // At the vertical step at x 50 the upper limit is the lower end, 4, so y 0 gives 4 - 0 = 4.
    // For the lower mask the higher end, -2, counts: 0 + 2 = 2, which is smaller than the upper's
    // 4.
    InstallMask(1, MaskUpperSide, {{50, 10}, {50, 4}, {100, 4}});
    EXPECT_FLOAT_EQ(Margin({50}, {0}), 4);
    InstallMask(1, MaskLowerSide, {{50, -10}, {50, -2}, {100, -2}});
    EXPECT_FLOAT_EQ(Margin({50}, {0}), 2);
}

TEST_F(CurveMargin, NoMarginOutsideTheMasksOrTheBandOrForGaps) {
    InstallMask(1, MaskUpperSide, {{20, 10}, {40, 10}});
    // x 10 and x 50 both lie outside the mask's 20..40, so no point is measured.
    EXPECT_EQ(Margin({10, 50}, {0, 0}), NoValue);
    EXPECT_EQ(Margin({30}, {NoValue}), NoValue);
    // Ending the band at 25 leaves x 30 outside it, while x 25 itself is measured: 10 - 0 = 10.
    Settings.BandF1 = 25;
    EXPECT_EQ(Margin({30}, {0}), NoValue);
    EXPECT_FLOAT_EQ(Margin({25}, {0}), 10); // on the band edge it counts
}

TEST_F(CurveMargin, RowsWithoutMarginOrWithoutTemplateMasksGetNone) {
    TMASK *mask = InstallMask(1, MaskUpperSide, {{0, 10}, {100, 10}});
    // A stale margin of 3 is set first, so NoValue shows the call cleared it.
    row->Result.Margin = 3;
    // A line mask, an inactive mask and ComputeMargin off each leave the row without a margin.
    mask->IsLine = 1;
    EXPECT_EQ(Margin({50}, {0}), NoValue);
    mask->IsLine = 0;
    mask->Active = 0;
    EXPECT_EQ(Margin({50}, {0}), NoValue);
    mask->Active = 1;
    WritableRowSettings(*row).ComputeMargin = 0;
    EXPECT_EQ(Margin({50}, {0}), NoValue);
}

TEST_F(CurveMargin, SlotsWithoutARowOfTheKindStoreNothing) {
    InstallMask(23, MaskUpperSide, {{0, 10}, {100, 10}});
    const float x[] = {50}, y[] = {0};
    CheckCurveAgainstMasks(x, y, 1, 23); // no SIN row owns slot 23
    EXPECT_EQ(FindParamByMaskSlot(23), nullptr);
    // The lookup depends on SignalKind: kinds 2 and 0 find no row for slot 1, and a negative slot
    // finds none even with kind 1 restored.
    SignalKind = 2;
    EXPECT_EQ(FindParamByMaskSlot(1), nullptr);
    SignalKind = 0;
    EXPECT_EQ(FindParamByMaskSlot(1), nullptr);
    SignalKind = 1;
    EXPECT_EQ(FindParamByMaskSlot(-1), nullptr);
}

TEST_F(CurveMargin, ActiveMaskLookUp) {
    TMASK *mask = InstallMask(7, MaskUpperSide, {{0, 10}, {100, 10}});
    // Only side 0 was installed, so sides 1 and 2 find nothing, and slot 44 is past the last slot.
    EXPECT_EQ(GetActiveMask(7, 0), mask);
    EXPECT_EQ(GetActiveMask(7, 1), nullptr);
    EXPECT_EQ(GetActiveMask(7, 2), nullptr);
    EXPECT_EQ(GetActiveMask(44, 0), nullptr);
    // A mask that is inactive or has no points counts as absent.
    mask->Active = 0;
    EXPECT_EQ(GetActiveMask(7, 0), nullptr);
    mask->Active = 1;
    mask->Points.clear();
    EXPECT_EQ(GetActiveMask(7, 0), nullptr);
}

} // namespace

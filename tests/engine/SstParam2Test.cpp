#include "engine/SstParam2.h"
#include "state/MirvakGrid.h"

#include "platform/NoValue.h"
#include "state/DeviceSettings.h"
#include "support/RecordInForce.h"
#include "support/SstPointStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int8_t AfcMode = 0;
constexpr int8_t ScanMode = 1;
constexpr int8_t MonitoringMode = 2;

// A sample rate of 1024 kHz, so that an item's frequency code is f x 2^22.
class SstParam2 : public ::testing::Test {
protected:
    void SetUp() override {
        Settings = DefaultDeviceSettings();
        Settings.SampleRate = 1024;
        Settings.Mirvak.RunState = 2;
        Settings.Mirvak.Options = 0;
        Settings.Mirvak.FcM = 0;
        inForce.Put(Settings);
        quantum_ = MirvakQuantum;
        MirvakQuantum = 1;
    }
    void TearDown() override {
        MirvakQuantum = quantum_;
        inForce.PutBack();
    }

    void SetPlan(int8_t subMode, uint8_t itemsPerPoint, std::vector<float> frequencies) {
        MirvakBlock &m = Settings.Mirvak;
        m.SubMode = subMode;
        m.DeviceSubMode = itemsPerPoint;
        m.Flags = 0;
        m.SetCount = int8_t(frequencies.size());
        for (std::size_t i = 0; i < frequencies.size(); ++i)
            m.Set[i] = {frequencies[i], uint8_t(i % 2)};
    }
    void SetRange(int8_t subMode, float f1, int32_t n, float df) {
        MirvakBlock &m = Settings.Mirvak;
        m.SubMode = subMode;
        m.DeviceSubMode = 5;
        m.Flags = 1;
        m.RangeStart = f1;
        m.RangeN = n;
        m.RangeStep = df;
    }
    static TSstResultItem Item(double re, float kHz, int32_t closes) {
        return {re, -re, uint32_t(double(kHz) * 4194304.0), closes};
    }
    // Bins count in quanta over this divider: AFC halves the quantum, monitoring does not.
    static int32_t Divider(int8_t subMode) { return subMode == MonitoringMode ? 1 : 2; }
    // The Re of every slot, which the tests set to the item's number.
    std::vector<double> SlotOrder() const { return holder.ReSlots; }

    TDeviceSettings Settings{};
    TRecordInForce inForce;
    TSST_Param2 holder;
    double quantum_ = 0;
};

TEST_F(SstParam2, PlanBinsAreTriplesAroundEachFrequency) {
    struct Case {
        const char *name;
        std::vector<float> bins;
        std::vector<int32_t> expected;
    };
    // Monitoring counts bins in whole quanta, so these frequencies are bin numbers.
    const Case cases[] = {
        {"mean spacing below 10: no bin above", {9, 2, 5}, {1, 2, 2, 4, 5, 5, 8, 9, 9}},
        {"a frequency on the last bin written starts its triple there",
         {100, 101, 130},
         {99, 100, 100, 101, 102, 129, 130, 131, 132}},
        {"a repeated frequency keeps one triple", {50, 50, 80}, {49, 50, 51, 79, 80, 81, 82, 83, 84}},
        {"no frequencies: no bins", {}, {}},
    };
    for (const Case &c : cases) {
        SetPlan(MonitoringMode, 5, c.bins);
        holder.BuildBins();
        EXPECT_EQ(holder.Bins, c.expected) << c.name;
        EXPECT_EQ(holder.BinCount, int32_t(c.expected.size())) << c.name;
        EXPECT_EQ(holder.Divider, 1) << c.name;
    }
}

TEST_F(SstParam2, RangePlansKeepTheirOrderAndAfcHalvesTheQuantum) {
    SetRange(AfcMode, 5, 3, 2.5f); // bins of 0.5: 10, 15, 20
    holder.BuildBins();
    EXPECT_EQ(holder.Divider, 2);
    EXPECT_EQ(holder.Bins, (std::vector<int32_t>{9, 10, 10, 14, 15, 15, 19, 20, 20}));
    SetRange(MonitoringMode, 20, 3, -5);
    holder.BuildBins();
    EXPECT_EQ(holder.Bins, (std::vector<int32_t>{19, 20, 20, 14, 15, 15, 9, 10, 10}));
}

TEST_F(SstParam2, AScanCoversItsBandWithSixteenBinsBelowAndSeventeenAbove) {
    MirvakBlock &m = Settings.Mirvak;
    m.SubMode = ScanMode;
    m.DeviceSubMode = 1;
    m.Fc1 = 10;
    m.FcN = 20;
    m.B = 0.1f;
    holder.BuildBins();
    ASSERT_EQ(holder.BinCount, 134);
    EXPECT_EQ(holder.Bins.front(), 84);
    EXPECT_EQ(holder.Bins.back(), 84 + 133);
    EXPECT_FLOAT_EQ(float(holder.Resolution), 0.1f);
    m.B = 0; // a damaged band gives no bins rather than a division by zero
    holder.BuildBins();
    EXPECT_EQ(holder.BinCount, 0);
    EXPECT_EQ(holder.FindBin(15), -1);
}

TEST_F(SstParam2, FindBinOnBelowAboveAndBetweenBins) {
    SetPlan(MonitoringMode, 5, {2, 5, 9}); // 1, 2, 2, 4, 5, 5, 8, 9, 9
    holder.BuildBins();
    const std::pair<float, int32_t> cases[] = {{0.2f, 0}, {1, 0},  {20, 8}, {9, 8},    {4, 3}, {3, -1},
                                               {6, -1},   {7, -1}, {8, 6},  {5.2f, 4}, {2, 1}};
    for (const auto &[frequency, index] : cases) {
        const int32_t found = holder.FindBin(frequency);
        if (index == 4 || index == 1) // a repeated bin: either of its places
            EXPECT_EQ(holder.Bins[std::size_t(found)], holder.Bins[std::size_t(index)]) << frequency;
        else
            EXPECT_EQ(found, index) << frequency;
    }
}

TEST_F(SstParam2, FindBinRefusesAnEmptyOrUnorderedList) {
    EXPECT_EQ(holder.FindBin(10), -1);
    SetRange(MonitoringMode, 20, 3, -5);
    holder.BuildBins();
    for (float f : {1.f, 12.f, 15.f, 30.f})
        EXPECT_EQ(holder.FindBin(f), -1) << f;
}

TEST_F(SstParam2, AfcGroupsArePutInOrderOnTheirClosingItem) {
    SetPlan(AfcMode, 3, {10, 20, 30}); // bins of 0.5 kHz: 19, 20, 21, 39, 40, 41, 59, 60, 61
    for (bool inverse : {false, true}) {
        Settings.Mirvak.Options = inverse ? 1 : 3; // direct shift (bit 1) is no inverse shift
        Settings.Mirvak.FcM = 100;
        holder.Clear();
        holder.BuildBins();
        AddSstResult(&holder, Item(1, 20, 0)); // the point's frequency, then the bands below and above
        AddSstResult(&holder, Item(2, 19, 0));
        EXPECT_EQ(holder.LastSlot, -1);
        AddSstResult(&holder, Item(3, 21, 1));
        EXPECT_EQ(SlotOrder(), (inverse ? std::vector<double>{3, 1, 2} : std::vector<double>{2, 1, 3}));
        EXPECT_EQ(holder.ImSlots[1], -1); // the three arrays move together
        EXPECT_EQ(holder.FreqSlots[1], 20u * 4194304u);
        EXPECT_EQ(holder.CurrentBin, 4); // the bin of the first item's 20 kHz
        EXPECT_EQ(holder.LastSlot, 2);
        EXPECT_EQ(holder.WriteSlot, -1);
    }
}

TEST_F(SstParam2, MonitoringGroupsFollowTheShiftDirection) {
    SetPlan(MonitoringMode, 5, {10, 20, 30});
    for (bool inverse : {false, true}) {
        Settings.Mirvak.Options = inverse ? 1 : 0;
        Settings.Mirvak.FcM = 50;
        holder.BuildBins();
        for (int i = 1; i <= 5; ++i)
            AddSstResult(&holder, Item(i, 10, i == 5 ? 1 : 0));
        EXPECT_EQ(SlotOrder(), (inverse ? std::vector<double>{4, 5, 1, 3, 2} : std::vector<double>{2, 3, 1, 5, 4}));
        ASSERT_GE(holder.CurrentBin, 0);
        EXPECT_EQ(holder.Bins[std::size_t(holder.CurrentBin)], 10);
    }
}

// A point that lost its tail is followed by the next point's items: the slots keep the newest, and the
// closing item measures them when they are one point's own.
TEST_F(SstParam2, AGroupKeepsItsNewestItemsAndMeasuresOnePointsOwn) {
    SetPlan(AfcMode, 3, {10, 20});
    holder.BuildBins();
    AddSstResult(&holder, Item(1, 20, 0));
    AddSstResult(&holder, Item(2, 19, 0));
    for (int i = 3; i <= 4; ++i)
        AddSstResult(&holder, Item(i, i == 3 ? 10 : 9, 0));
    EXPECT_EQ(SlotOrder(), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(holder.DroppedItems, 1);
    AddSstResult(&holder, Item(5, 11, 1));
    EXPECT_EQ(SlotOrder(), (std::vector<double>{4, 3, 5}));
    ASSERT_GE(holder.CurrentBin, 0);
    EXPECT_EQ(holder.Bins[std::size_t(holder.CurrentBin)], 20) << "the point of 10 kHz";
    EXPECT_EQ(holder.DroppedItems, 2);
    EXPECT_EQ(holder.DroppedGroups, 1) << "the point of 20 kHz that lost its tail";

    // Five items of one frequency and a closing one: the newest three are that point's.
    for (int i = 6; i <= 11; ++i)
        AddSstResult(&holder, Item(i, 10, i == 11 ? 1 : 0));
    EXPECT_EQ(SlotOrder(), (std::vector<double>{10, 9, 11}));
    EXPECT_GE(holder.CurrentBin, 0);

    SetPlan(AfcMode, 0, {10}); // no slots: nothing stored, nothing finished
    holder.BuildBins();
    AddSstResult(&holder, Item(1, 10, 1));
    EXPECT_TRUE(holder.ReSlots.empty());
    EXPECT_EQ(holder.LastSlot, 2); // kept from the earlier group
}

// A group is measured from its own items only: the items that reach the holder after some were lost are
// those of a point's tail (s of n), behind j items of another point whose tail was lost; the link's mark
// of the loss comes between them, or does not. A group is measured exactly when it is whole, and the group
// after it always is; only a mark or a whole group counts nothing lost for the orphans.
TEST_F(SstParam2, AGroupThatLostItemsIsNotMeasured) {
    for (const std::pair<int8_t, int> &mode : {std::pair{AfcMode, 3}, std::pair{MonitoringMode, 5}})
        for (int j = 0, n = mode.second; j < n; ++j)
            for (int s = 1; s <= n; ++s)
                for (bool mark : {false, true}) {
                    const int8_t subMode = mode.first;
                    const std::string row = "sub-mode " + std::to_string(subMode) + ", " + std::to_string(j) +
                                            " orphans, " + std::to_string(s) + " of the tail" +
                                            (mark ? ", marked" : "");
                    SetPlan(subMode, uint8_t(n), {10, 20, 30});
                    holder.BuildBins();
                    holder.DroppedGroups = 0;
                    auto group = [&](int first, float kHz, int from) {
                        for (int i = from; i < n; ++i)
                            AddSstResult(&holder, Item(first + i, kHz, i == n - 1 ? 1 : 0));
                    };
                    auto ids = [&]() {
                        std::vector<double> sorted = holder.ReSlots;
                        std::sort(sorted.begin(), sorted.end());
                        return sorted;
                    };
                    auto range = [&](int first) {
                        std::vector<double> all;
                        for (int i = 0; i < n; ++i)
                            all.push_back(first + i);
                        return all;
                    };
                    group(100, 10, 0);
                    for (int i = 0; i < j; ++i)
                        AddSstResult(&holder, Item(200 + i, 20, 0));
                    if (mark)
                        AddSstResult(&holder, SstLostItemsMark());
                    group(300, 30, n - s);
                    const bool whole = s == n;
                    if (whole) {
                        ASSERT_GE(holder.CurrentBin, 0) << row;
                        EXPECT_EQ(holder.Bins[std::size_t(holder.CurrentBin)], Divider(subMode) * 30) << row;
                        EXPECT_EQ(ids(), range(300)) << row;
                        EXPECT_EQ(holder.DroppedGroups, j == 0 || mark ? 0 : 1) << row;
                    } else {
                        EXPECT_EQ(holder.CurrentBin, -1) << row;
                        EXPECT_EQ(holder.DroppedGroups, 1) << row;
                    }
                    group(400, 10, 0);
                    ASSERT_GE(holder.CurrentBin, 0) << row;
                    EXPECT_EQ(holder.Bins[std::size_t(holder.CurrentBin)], Divider(subMode) * 10) << row;
                    EXPECT_EQ(ids(), range(400)) << row;
                }
}

// Passes whose items lost a stretch on their way without a mark of it (one item to a point and one more, at
// every place): every point still whole is measured at its own frequency, and no group of two points' items
// is, on plans whose points lie apart or one band apart upwards.
TEST_F(SstParam2, EveryWholePointOfAStreamThatLostItemsIsMeasuredAndNoMixedOne) {
    MirvakQuantum = 0.001;
    constexpr double CodesPerKhz = 4194304;
    const uint32_t band = uint32_t(0.1 * CodesPerKhz);
    const std::pair<const char *, std::vector<double>> plans[] = {
        {"points far apart", {10, 20, 30, 40}},
        {"points three bands apart", {10, 10.3, 10.6, 10.9}},
        {"points one band apart", {10, 10.1, 10.2, 10.3}},
    };
    for (const auto &[planName, kHz] : plans)
        for (const std::pair<int8_t, int> &mode : {std::pair{AfcMode, 3}, std::pair{MonitoringMode, 5}}) {
            SetPlan(mode.first, uint8_t(mode.second), std::vector<float>(kHz.begin(), kHz.end()));
            std::vector<uint32_t> centres;
            for (double f : kHz)
                centres.push_back(uint32_t(std::lround(f * CodesPerKhz)));
            for (const SstCutStream &cut : SstCutStreams(centres, band, mode.second)) {
                const std::string row = std::string(planName) + ", " + cut.name;
                holder.BuildBins();
                std::vector<int> measured;
                for (const TSstResultItem &item : cut.items) {
                    AddSstResult(&holder, item);
                    if (item.SstNotScan != 1 || holder.CurrentBin < 0)
                        continue;
                    const int point = SstGroupPoint(holder.ReSlots);
                    EXPECT_GE(point, 0) << row << ": a group of two points' items";
                    if (point >= 0)
                        EXPECT_EQ(holder.Bins[std::size_t(holder.CurrentBin)],
                                  holder.Bins[std::size_t(holder.FindBin(float(kHz[std::size_t(point)])))])
                            << row;
                    measured.push_back(point);
                }
                EXPECT_EQ(measured, cut.wholePoints) << row;
            }
        }
}

// A mark between groups changes nothing, and in the one-item sub-modes only leaves the item after it.
TEST_F(SstParam2, ALostItemsMarkBetweenGroupsDropsNothing) {
    SetPlan(AfcMode, 3, {10});
    holder.BuildBins();
    AddSstResult(&holder, SstLostItemsMark());
    for (int i = 1; i <= 3; ++i)
        AddSstResult(&holder, Item(i, 10, i == 3 ? 1 : 0));
    EXPECT_EQ(SlotOrder(), (std::vector<double>{2, 1, 3}));
    EXPECT_GE(holder.CurrentBin, 0);
    AddSstResult(&holder, SstLostItemsMark());
    EXPECT_EQ(holder.CurrentBin, -1) << "nothing to process for the mark itself";
    EXPECT_EQ(holder.DroppedGroups, 0);
}

TEST_F(SstParam2, ItemsWithoutFrequencyOrOutsideARunAreNotStored) {
    SetPlan(ScanMode, 1, {});
    Settings.Mirvak.Fc1 = 10;
    Settings.Mirvak.FcN = 20;
    Settings.Mirvak.B = 1;
    holder.BuildBins();
    EXPECT_EQ(holder.ReSlots, std::vector<double>{NoValue});
    AddSstResult(&holder, Item(1, 0, 1));
    EXPECT_EQ(holder.LastSlot, -1);
    AddSstResult(&holder, Item(2, 12, 0)); // a scan finishes every item
    EXPECT_EQ(SlotOrder(), std::vector<double>{2});
    EXPECT_EQ(holder.Bins[std::size_t(holder.CurrentBin)], 12);
    // Outside a run an item is neither stored nor measured: the one before it is not measured again.
    Settings.Mirvak.RunState = 0;
    AddSstResult(&holder, Item(3, 15, 1));
    EXPECT_EQ(SlotOrder(), std::vector<double>{2});
    EXPECT_EQ(holder.CurrentBin, -1);

    // The same for the closing item of a group, and for a pass's end item that a spectrum shift gave a
    // frequency after a whole group.
    SetPlan(AfcMode, 3, {10});
    Settings.Mirvak.RunState = 2;
    holder.BuildBins();
    for (int i = 1; i <= 3; ++i)
        AddSstResult(&holder, Item(i, 10, i == 3 ? 1 : 0));
    ASSERT_GE(holder.CurrentBin, 0);
    AddSstResult(&holder, Item(4, 50, 1));
    EXPECT_EQ(holder.CurrentBin, -1) << "an end item with a frequency";
    for (int i = 5; i <= 7; ++i)
        AddSstResult(&holder, Item(i, 10, i == 7 ? 1 : 0));
    ASSERT_GE(holder.CurrentBin, 0);
    Settings.Mirvak.RunState = 0;
    for (int i = 8; i <= 10; ++i)
        AddSstResult(&holder, Item(i, 10, i == 10 ? 1 : 0));
    EXPECT_EQ(holder.CurrentBin, -1) << "a group outside the run";
    EXPECT_EQ(SlotOrder(), (std::vector<double>{6, 5, 7}));
}

} // namespace

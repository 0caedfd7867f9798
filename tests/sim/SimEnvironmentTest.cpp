#include "sim/SimEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

SimConfig Read(const std::map<std::string, std::string> &environment, std::vector<std::string> &complaints) {
    return SimConfigFromEnvironment(
        [&environment](const char *name) {
            const auto it = environment.find(name);
            return it == environment.end() ? nullptr : it->second.c_str();
        },
        complaints);
}

struct TFaultCase {
    const char *value;
    bool reads;
    int place;
    std::uint32_t every;
};

// Each fault setting reads a place of the plan from 1 (kept from 0) or every place, with or without a pass
// period; whatever else is left out with a complaint that names the setting, and the instrument keeps no
// such fault.
TEST(SimEnvironment, FaultsReadAPlaceOrEveryPlaceWithAPassPeriod) {
    const TFaultCase cases[] = {
        {"1", true, 0, 1},        {"3", true, 2, 1},
        {"all", true, -1, 1},     {"all/5", true, -1, 5},
        {"2/2", true, 1, 2},      {"1000000", true, 999999, 1},
        {"0", false, 0, 0},       {"-1", false, 0, 0},
        {"1000001", false, 0, 0}, {"", false, 0, 0},
        {"x", false, 0, 0},       {"1.5", false, 0, 0},
        {"2/0", false, 0, 0},     {"2/", false, 0, 0},
        {"/2", false, 0, 0},      {"ALL", false, 0, 0},
        {" 2", false, 0, 0},      {"2 ", false, 0, 0},
        {"2/3/4", false, 0, 0},   {"99999999999999999999", false, 0, 0},
    };
    const std::pair<const char *, SimSstFault SimSstFaults::*> settings[] = {
        {SimSstLostVariable, &SimSstFaults::lost},
        {SimSstCutVariable, &SimSstFaults::cut},
        {SimSstClippedVariable, &SimSstFaults::clipped},
    };
    for (const auto &[name, member] : settings)
        for (const TFaultCase &c : cases) {
            const std::string row = std::string(name) + "=\"" + c.value + "\"";
            std::vector<std::string> complaints;
            const SimConfig config = Read({{name, c.value}}, complaints);
            const SimSstFaults &faults = config.dsp.selective.faults;
            const SimSstFault &fault = faults.*member;
            EXPECT_EQ(fault.on, c.reads) << row;
            if (c.reads) {
                EXPECT_TRUE(complaints.empty()) << row;
                EXPECT_EQ(fault.place, c.place) << row;
                EXPECT_EQ(fault.every, c.every) << row;
            } else {
                ASSERT_EQ(complaints.size(), 1u) << row;
                EXPECT_EQ(complaints[0].rfind(row.substr(0, row.find('=')) + "=", 0), 0u) << complaints[0];
                EXPECT_NE(complaints[0].find("left out"), std::string::npos) << complaints[0];
            }
            for (const auto &[other, otherMember] : settings)
                if (other != name)
                    EXPECT_FALSE((faults.*otherMember).on) << row << ": " << other;
        }
}

// The end item's loss reads every pass or every n-th pass, never a place of the plan, which it has not.
TEST(SimEnvironment, TheEndItemsLossReadsEveryPassOrEveryNthPass) {
    const TFaultCase cases[] = {
        {"all", true, -1, 1}, {"all/3", true, -1, 3}, {"1", false, 0, 0},
        {"2/2", false, 0, 0}, {"x", false, 0, 0},     {"all/0", false, 0, 0},
    };
    for (const TFaultCase &c : cases) {
        const std::string row = std::string(SimSstEndLostVariable) + "=\"" + c.value + "\"";
        std::vector<std::string> complaints;
        const SimSstFaults faults = Read({{SimSstEndLostVariable, c.value}}, complaints).dsp.selective.faults;
        EXPECT_EQ(faults.endLost.on, c.reads) << row;
        EXPECT_EQ(complaints.size(), c.reads ? 0u : 1u) << row;
        if (c.reads)
            EXPECT_EQ(faults.endLost.every, c.every) << row;
        EXPECT_FALSE(faults.lost.on || faults.cut.on || faults.clipped.on) << row;
    }
}

// Which passes a fault hits: its place in every pass, or in every n-th pass from the first.
TEST(SimEnvironment, AFaultHitsItsPlaceInItsPasses) {
    std::vector<std::string> complaints;
    const SimSstFaults faults =
        Read({{SimSstLostVariable, "2/3"}, {SimSstCutVariable, "all"}}, complaints).dsp.selective.faults;
    for (std::uint64_t pass = 0; pass < 7; ++pass)
        for (int place = 0; place < 4; ++place) {
            EXPECT_EQ(faults.lost.Hits(place, pass), place == 1 && pass % 3 == 0) << place << " " << pass;
            EXPECT_TRUE(faults.cut.Hits(place, pass));
            EXPECT_FALSE(faults.clipped.Hits(place, pass));
        }
}

struct TLineCase {
    const char *value;
    bool reads;
    double ohms, farads;
    bool series;
};

// The lead ends: open, shorted, a resistance, with a capacitance across it or in series, read the C way
// under a locale whose numbers take a decimal comma too; out of bounds or malformed, the default load stays
// and the complaint names the setting.
TEST(SimEnvironment, TheLineReadsOpenShortOrALoad) {
    const double open = INFINITY;
    const TLineCase cases[] = {
        {"open", true, open, 0, false},
        {"short", true, 0, 0, false},
        {"600", true, 600, 0, false},
        {"135.5", true, 135.5, 0, false},
        {"1e9", true, 1e9, 0, false},
        {"600,1e-9", true, 600, 1e-9, false},
        {"0,2.2e-6,series", true, 0, 2.2e-6, true},
        {"-600", false, 0, 0, false},
        {"1e10", false, 0, 0, false},
        {"nan", false, 0, 0, false},
        {"inf", false, 0, 0, false},
        {"600,", false, 0, 0, false},
        {",1e-9", false, 0, 0, false},
        {"600,1e-9,parallel", false, 0, 0, false},
        {"600,0,series", false, 0, 0, false},
        {"600,2", false, 0, 0, false},
        {"600,1e-9,series,x", false, 0, 0, false},
        {"135,5", false, 0, 0, false},
        {"Open", false, 0, 0, false},
        {"", false, 0, 0, false},
    };
    const char *const saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string savedLocale = saved ? saved : "C";
    const bool russian = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
    for (const TLineCase &c : cases) {
        const std::string row = std::string("R9_SIM_SST_LINE=\"") + c.value + "\"" + (russian ? " (ru_RU)" : "");
        std::vector<std::string> complaints;
        const SimSstLine line = Read({{SimSstLineVariable, c.value}}, complaints).dsp.selective.line;
        const SimSstLine fallback;
        EXPECT_EQ(complaints.empty(), c.reads) << row;
        EXPECT_EQ(line.ohms, c.reads ? c.ohms : fallback.ohms) << row;
        EXPECT_EQ(line.farads, c.reads ? c.farads : fallback.farads) << row;
        EXPECT_EQ(line.series, c.reads && c.series) << row;
        EXPECT_EQ(line.Open(), c.reads && std::isinf(c.ohms)) << row;
    }
    std::setlocale(LC_NUMERIC, savedLocale.c_str());
}

// The blocks beside a run's items: "none" withholds them, "room" and no setting let them go; anything else is
// left out with a complaint, and blocks go.
TEST(SimEnvironment, BlocksBesideTheItemsReadNoneOrRoom) {
    const std::pair<const char *, bool> reads[] = {{"none", true}, {"room", false}};
    for (const auto &[value, withheld] : reads) {
        std::vector<std::string> complaints;
        EXPECT_EQ(Read({{SimSstBlocksVariable, value}}, complaints).dsp.selective.blocksWithheld, withheld) << value;
        EXPECT_TRUE(complaints.empty()) << value;
    }
    for (const char *value : {"", "None", "0", "1", "none ", "all"}) {
        std::vector<std::string> complaints;
        EXPECT_FALSE(Read({{SimSstBlocksVariable, value}}, complaints).dsp.selective.blocksWithheld) << value;
        ASSERT_EQ(complaints.size(), 1u) << value;
        EXPECT_NE(complaints[0].find(SimSstBlocksVariable), std::string::npos) << value;
    }
    std::vector<std::string> complaints;
    EXPECT_FALSE(Read({}, complaints).dsp.selective.blocksWithheld);
}

// A long value is named in part, not whole.
TEST(SimEnvironment, AComplaintShowsALongValueInPart) {
    std::vector<std::string> complaints;
    Read({{SimSstLineVariable, std::string(100000, 'x')}}, complaints);
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_LT(complaints[0].size(), 1000u);
}

} // namespace

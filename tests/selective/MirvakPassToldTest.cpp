#include "SelectiveFixture.h"

#include "engine/RandomEventAnalysis.h"
#include "engine/SstResultItem.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakRun.h"
#include "selective/SstResultProcessing.h"

#include <string>
#include <vector>

namespace {

// What a pass of the run meets: nothing, a place of the plan (a scan's band) whose items are lost, or a
// tone that clips the input.
struct TPassMet {
    int lost = -1;
    bool clipped = false;
    bool operator==(const TPassMet &) const = default;
    bool Something() const { return lost >= 0 || clipped; }
};

// Whose passes meet which: the same thing in every pass, in every other pass, or one that changes every ten
// passes (another point lost; for an overload, a loss in its place).
enum class Lasting { EveryPass, EveryOtherPass, Changing };

struct TKind {
    const char *name;
    int subMode;
    float afcRef; // the AFC's reference: -1 none, 0 the least attenuated point
    bool overload;
    int first, second; // the places lost (the first is the AFC's reference point; a scan's bands inside its range)
};

const TKind Kinds[] = {
    {"a plan point lost", 0, -1, false, 1, 2},
    {"the AFC's reference lost", 0, 0, false, 0, 2},
    {"a monitoring point lost", 2, -1, false, 0, 1},
    {"scan bands lost", 1, -1, false, 20, 30},
    {"the overload", 3, -1, true, -1, 1},
};

TPassMet Met(const TKind &kind, Lasting lasting, int pass) {
    const bool second = lasting == Lasting::Changing && (pass / 10) % 2 == 1;
    if (lasting == Lasting::EveryOtherPass && pass % 2 == 1)
        return {};
    if (kind.overload && !second)
        return {-1, true};
    return {second ? kind.second : kind.first, false};
}

// A continuous run over a hundred passes, each pass's items processed as the main window hands them on and
// its end told: a pass end tells anew (for the protocol) only what the pass before did not tell, while the
// status bar's note (or the overload) stands in every pass that meets it.
class MirvakPassToldTest : public SelectiveTest {
protected:
    void SetUp() override {
        SelectiveTest::SetUp();
        MirvakResultProcessing = ProcessMirvakResult;
    }
    void TearDown() override {
        MirvakResultProcessing = {};
        MirvakPassClipped = MirvakOverload = false;
        SelectiveTest::TearDown();
    }

    void Start(const TKind &kind) {
        MirvakBlock &m = settings.Mirvak;
        settings.ConnectionType = 2;
        settings.AfcRef = kind.afcRef;
        m.SubMode = int8_t(kind.subMode);
        m.DeviceSubMode = kind.subMode == 1 ? 1 : kind.subMode == 2 ? 5 : kind.subMode == 3 ? 4 : 3;
        m.SinOn = 0;
        m.B = 0.1f;
        m.Fc1 = 10;
        m.FcN = 14;
        m.RunActive = 1;
        m.Options = MirvakContinuous;
        PresetList({10, 20, 30});
        // No AFC reference kept from an earlier row.
        ResetMirvakCalibration();
        ResetMirvakResults();
        StartMirvak();
        m.RunState = 2;
    }

    static void Item(double a, uint32_t code, int32_t notScan) {
        SstResultItem = {a, 0, code, notScan};
        ProcessSstResult();
    }

    // One pass: its items but the lost place's, its end item; what its end told anew.
    bool Pass(const TKind &kind, const TPassMet &met) {
        BeginDueMirvakPass();
        const MirvakBlock &m = settings.Mirvak;
        if (m.SubMode == 1) {
            const std::vector<float> bands = MirvakWorkArrays.BinFreq;
            for (std::size_t b = 0; b < bands.size(); ++b)
                if (int(b) != met.lost)
                    Item(10, FreqCode(bands[b]), 0);
        } else {
            const int items = m.SubMode == 0 ? 3 : m.SubMode == 2 ? 5 : 1;
            for (int place = 0; place < m.SetCount; ++place)
                for (int i = 0; i < items && place != met.lost; ++i)
                    Item(place == 0 ? 1000 : 100, FreqCode(m.Set[place].Value), i + 1 == items ? 1 : 0);
        }
        Item(0, 0, 1);
        if (met.clipped)
            MirvakPassClipped = MirvakOverload = true;
        return kind.subMode == 1 ? OnMirvakSweepEnd() : OnMirvakPassEnd();
    }
};

// Told once while it lasts, again when it changes or comes back: for a hundred passes, the passes whose end
// told something anew are exactly those that meet something the pass before did not.
TEST_F(MirvakPassToldTest, WhatLastsIsToldOnceAndAgainWhenItChangesOrComesBack) {
    constexpr int Passes = 100;
    const std::pair<Lasting, const char *> lastings[] = {
        {Lasting::EveryPass, "in every pass"},
        {Lasting::EveryOtherPass, "in every other pass"},
        {Lasting::Changing, "changing every ten passes"},
    };
    for (const TKind &kind : Kinds)
        for (const auto &[lasting, how] : lastings) {
            const std::string row = std::string(kind.name) + " " + how;
            Start(kind);
            std::vector<int> toldAt, expected;
            bool wholeBefore = false;
            for (int k = 0; k < Passes; ++k) {
                const TPassMet met = Met(kind, lasting, k);
                if (met.Something() && (k == 0 || !(Met(kind, lasting, k - 1) == met)))
                    expected.push_back(k);
                if (Pass(kind, met))
                    toldAt.push_back(k);
                const TMirvakPassTold &told = MirvakWorkArrays.Told;
                const std::string at = row + ", pass " + std::to_string(k);
                // What the pass met stands told, whether told anew or not.
                EXPECT_EQ(told.Overload, met.clipped) << at;
                EXPECT_EQ(told.Note.isEmpty(), met.lost < 0) << at << ": " << told.Note.toStdString();
                if (kind.afcRef == 0 && met.lost == kind.first && wholeBefore)
                    EXPECT_TRUE(told.Note.contains(QStringLiteral("вместо опорной"))) << at;
                wholeBefore = wholeBefore || !met.Something();
            }
            EXPECT_EQ(toldAt, expected) << row;
        }
}

} // namespace

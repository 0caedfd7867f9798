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

// When the passes meet it (pass k from 0): in every pass, in every other pass, in one pass of ten, in every pass
// moving between two places (for an overload, an overload and a loss in turns), or in every other pass of bursts
// of a hundred passes, one every three hundred passes, so that it is gone for two hundred passes between them.
enum class Lasting { EveryPass, EveryOtherPass, OneInTen, Moving, Bursts };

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
    const bool met = lasting == Lasting::EveryPass || lasting == Lasting::Moving ||
                     (lasting == Lasting::EveryOtherPass && pass % 2 == 0) ||
                     (lasting == Lasting::OneInTen && pass % 10 == 0) ||
                     (lasting == Lasting::Bursts && pass % 300 < 100 && pass % 2 == 0);
    if (!met)
        return {};
    const bool second = lasting == Lasting::Moving && pass % 2 == 1;
    if (kind.overload && !second)
        return {-1, true};
    return {second ? kind.second : kind.first, false};
}

// A continuous run over a thousand passes, each pass's items processed as the main window hands them on and
// its end told: a fault that keeps coming back is one fault, told for the protocol once when it comes and once
// more, with its count, when it has been gone for the stretch; the status bar's text tells the fault that lasts
// with how many of the passes since it came it was in.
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

    // One pass: its items but the lost place's, its end item; what its end told the protocol.
    QStringList Pass(const TKind &kind, const TPassMet &met) {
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

// For a thousand passes of each kind of fault and each way it lasts: the passes whose end told the protocol
// something, what each told, the status bar's text at the end, and the protocol's entries bounded however long
// the run.
TEST_F(MirvakPassToldTest, AFaultThatKeepsComingBackIsToldOnceAndAgainWithItsCountWhenItHasBeenGoneAWhile) {
    constexpr int Passes = 1000;
    const QString ended = QStringLiteral(" (в 50 из 99 проходов, прекратилось)");
    const struct {
        Lasting lasting;
        const char *how;
        std::vector<int> told;    // the passes whose end told something
        std::vector<int> endedAt; // ... that a fault ended, with the count
        QString shownAtEnd;       // the count the status bar tells after the last pass
    } rows[] = {
        {Lasting::EveryPass, "in every pass", {0}, {}, QStringLiteral(" (в 1000 из 1000)")},
        {Lasting::EveryOtherPass, "in every other pass", {0}, {}, QStringLiteral(" (в 500 из 1000)")},
        {Lasting::OneInTen, "in one pass of ten", {0}, {}, QStringLiteral(" (в 100 из 1000)")},
        {Lasting::Moving, "moving", {0}, {}, QStringLiteral(" (в 1000 из 1000)")},
        {Lasting::Bursts,
         "in bursts",
         {0, 148, 300, 448, 600, 748, 900},
         {148, 448, 748},
         QStringLiteral(" (в 50 из 100)")},
    };
    for (const TKind &kind : Kinds)
        for (const auto &r : rows) {
            const std::string row = std::string(kind.name) + " " + r.how;
            // An overload and a loss in turns are two faults, each lasting, and so are the AFC's reference lost (the
            // curve referred to another point) and another point lost in turns.
            const bool two = (kind.overload || kind.afcRef == 0) && r.lasting == Lasting::Moving;
            const std::vector<int> expected = two ? std::vector<int>{0, 1} : r.told;
            Start(kind);
            std::vector<int> toldAt;
            QStringList entries;
            QString first; // the text of the fault as it came
            // The run's first pass measures everything.
            ASSERT_EQ(Pass(kind, {}), QStringList()) << row;
            bool wholeBefore = true;
            for (int k = 0; k < Passes; ++k) {
                const TPassMet met = Met(kind, r.lasting, k);
                const QStringList told = Pass(kind, met);
                const TMirvakPassTold &now = MirvakWorkArrays.Told;
                const std::string at = row + ", pass " + std::to_string(k);
                // What the pass met is what it ended with.
                EXPECT_EQ(now.Overload, met.clipped) << at;
                EXPECT_EQ(now.Note.isEmpty(), met.lost < 0) << at << ": " << now.Note.toStdString();
                if (kind.afcRef == 0 && met.lost == kind.first && wholeBefore)
                    EXPECT_TRUE(now.Note.contains(QStringLiteral("вместо опорной"))) << at;
                wholeBefore = wholeBefore || !met.Something();
                const QString text = met.clipped ? InputOverloadText() : now.Note;
                if (k == 0)
                    first = text;
                if (told.isEmpty())
                    continue;
                toldAt.push_back(k);
                entries += told;
                ASSERT_EQ(told.size(), 1) << at << ": " << told.join(QStringLiteral(" | ")).toStdString();
                const bool endsHere = std::find(r.endedAt.begin(), r.endedAt.end(), k) != r.endedAt.end();
                EXPECT_EQ(told[0], endsHere ? first + ended : text) << at;
            }
            EXPECT_EQ(toldAt, expected) << row;
            const QString last =
                two ? Met(kind, r.lasting, Passes - 1).clipped ? InputOverloadText() : MirvakWorkArrays.Told.Note
                    : first;
            EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(),
                      last + (two ? QStringLiteral(" (в 500 из 999)") : r.shownAtEnd))
                << row;
            // However long the run goes on so, the protocol takes a few entries of a line's length.
            EXPECT_LE(entries.size(), 7) << row;
            EXPECT_LE(entries.join(QString()).size(), 7 * 120) << row;
        }
}

// A fault gone for the stretch, its end told at the pass the stretch ends, is gone from the status bar, and comes
// anew after; a new run starts with none.
TEST_F(MirvakPassToldTest, AFaultGoneForTheStretchLeavesTheStatusBarAndANewRunStartsWithNone) {
    const TKind &point = Kinds[0];
    Start(point);
    const TPassMet lost{point.first, false};
    EXPECT_EQ(Pass(point, lost), QStringList{MirvakWorkArrays.Told.Note});
    const QString note = MirvakWorkArrays.Told.Note;
    for (int k = 1; k < MirvakFaultGonePasses; ++k)
        ASSERT_EQ(Pass(point, {}), QStringList()) << "pass " << k;
    EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(),
              note + QStringLiteral(" (в 1 из %1)").arg(MirvakFaultGonePasses));
    EXPECT_EQ(Pass(point, {}), QStringList{note + QStringLiteral(" (в 1 из 1 проходов, прекратилось)")});
    EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(), QString());
    EXPECT_EQ(Pass(point, lost), QStringList{note}) << "the fault comes anew";
    Start(point);
    EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(), QString()) << "a new run";
    EXPECT_EQ(Pass(point, lost), QStringList{note}) << "a new run tells it anew";
}

} // namespace

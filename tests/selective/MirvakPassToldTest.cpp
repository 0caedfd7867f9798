#include "SelectiveFixture.h"

#include "engine/RandomEventAnalysis.h"
#include "engine/SstResultItem.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakRun.h"
#include "selective/SstResultProcessing.h"
#include "state/MainGlobals.h"
#include "support/PackedValue.h"
#include "support/QStringPrinting.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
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
        measurementRunning_ = MeasurementRunning;
        firmware_ = MirvakFirmware;
        // What a run's end tells the measurement's record through the main window.
        MirvakPlanHooks().TellRunEnd = [this](const QStringList &told) { toldAtRunEnd += told; };
    }
    void TearDown() override {
        MirvakPlanHooks() = {};
        MeasurementRunning = measurementRunning_;
        MirvakFirmware = firmware_;
        PlaybackOn = false;
        MirvakResultProcessing = {};
        MirvakPassClipped = MirvakOverload = false;
        SelectiveTest::TearDown();
    }

    // The measurement's Стоп (the exit and a fault of the instrument take it too) ends the run: what its end told.
    QStringList EndedByTheStop() {
        toldAtRunEnd.clear();
        QStringList told = EndMirvakRunFaults();
        EndMirvakRunWithMeasurement();
        return told + std::exchange(toldAtRunEnd, {});
    }

    QStringList toldAtRunEnd;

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

private:
    bool measurementRunning_ = false;
    int16_t firmware_ = 0;
};

// A fault as its run's end tells it: its text with the count the status bar showed, " (в 5 из 10)".
QString AtRunEnd(const QString &text, const QString &count) {
    return text + count.chopped(1) + QStringLiteral(" проходов, прогон завершён)");
}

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
            // The run's end tells each fault that lasted into it once more, with its count, and only once.
            const QStringList atEnd = EndedByTheStop();
            const QStringList expectedAtEnd = two ? QStringList{AtRunEnd(first, QStringLiteral(" (в 500 из 1000)")),
                                                                AtRunEnd(last, QStringLiteral(" (в 500 из 999)"))}
                                                  : QStringList{AtRunEnd(first, r.shownAtEnd)};
            EXPECT_EQ(atEnd, expectedAtEnd) << row;
            EXPECT_EQ(EndedByTheStop(), QStringList()) << row << ": told twice";
            EXPECT_LE((entries + atEnd).join(QString()).size(), 9 * 120) << row;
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
    EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(), note + QStringLiteral(" (в 1 из %1)").arg(MirvakFaultGonePasses));
    EXPECT_EQ(Pass(point, {}), QStringList{note + QStringLiteral(" (в 1 из 1 проходов, прекратилось)")});
    EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(), QString());
    EXPECT_EQ(Pass(point, lost), QStringList{note}) << "the fault comes anew";
    Start(point);
    EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(), QString()) << "a new run";
    EXPECT_EQ(Pass(point, lost), QStringList{note}) << "a new run tells it anew";
}

// Every road that ends a continuous run of a hundred passes: the input overloaded in its first five passes (gone for
// the stretch, its end told at pass 54), a point lost in every other pass from the tenth to the 98th, and the overload
// again in the last pass alone. The run's end tells the lost point once more, with how many of the passes since it
// came it was in (45 of 90), after what the last pass told; the overload of the last pass alone has been told whole
// by its entry, and the one that ended long before is not told again. No later road of the run tells anything, and
// the status bar goes on telling the last fault while the run's results stand.
TEST_F(MirvakPassToldTest, TheRunsEndTellsEachFaultThatLastedIntoItOnceByEveryRoad) {
    const TKind &kind = Kinds[0];
    const TPassMet overload{-1, true};
    const TPassMet lost{kind.first, false};
    // What pass k of the hundred meets.
    const auto met = [&](int k) { return k < 5 || k == 99 ? overload : k >= 10 && k % 2 == 0 ? lost : TPassMet{}; };
    std::optional<VirtualClock> clock;
    // Each road runs the last pass (99) where its run meets it, and answers what the pass and the road told.
    const struct {
        const char *name;
        std::function<QStringList(const std::function<QStringList()> &lastPass)> end;
        int32_t stateAfter = 0; // 3: the one-pass run stays stopping; 1: the road starts another run
    } roads[] = {
        {"a run that stops after its pass",
         [&](const auto &lastPass) {
             settings.Mirvak.Options = 0;
             return lastPass();
         },
         3},
        {"the page's Стоп, then the pass's end item, then the stop report",
         [&](const auto &lastPass) {
             MeasurementRunning = true;
             StopMirvakRun();
             EXPECT_EQ(toldAtRunEnd, QStringList()) << "told before the run ended";
             const QStringList told = lastPass();
             FinishMirvakRun();
             return told;
         }},
        {"the page's Стоп after the pass, then the stop report",
         [&](const auto &lastPass) {
             QStringList told = lastPass();
             MeasurementRunning = true;
             StopMirvakRun();
             EXPECT_EQ(toldAtRunEnd, QStringList()) << "told before the stop report";
             FinishMirvakRun();
             return told;
         }},
        {"the page's Стоп with no measurement",
         [&](const auto &lastPass) {
             QStringList told = lastPass();
             MeasurementRunning = false;
             StopMirvakRun();
             return told;
         }},
        {"the measurement's Стоп", [&](const auto &lastPass) { return lastPass() + EndedByTheStop(); }},
        {"a scenario's stop",
         [&](const auto &lastPass) {
             QStringList told = lastPass();
             RequestMirvakStop();
             MarkMirvakStopped();
             return told;
         }},
        {"the instrument silent past the deadline",
         [&](const auto &lastPass) {
             QStringList told = lastPass();
             clock.emplace(1000);
             // No watch left from before: its first tick begins it.
             MeasurementRunning = false;
             EndOverdueMirvakRun();
             MeasurementRunning = true;
             MirvakFirmware = 1;
             EXPECT_EQ(EndOverdueMirvakRun(), QStringList()) << "the watch's first tick";
             clock->Advance(MirvakItemDeadlineMs() + 1);
             told += EndOverdueMirvakRun();
             return told;
         }},
        {"another run started over it",
         [&](const auto &lastPass) {
             QStringList told = lastPass();
             EXPECT_EQ(BeginMirvakRun({}), QString());
             return told;
         },
         1},
    };
    const QString deadline = QStringLiteral("Нет результатов селективного измерения %1 с: прогон остановлен");
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        Start(kind);
        ASSERT_EQ(Pass(kind, {}), QStringList());
        QString note;
        for (int k = 0; k < 99; ++k) {
            const QStringList told = Pass(kind, met(k));
            if (k == 10)
                note = MirvakWorkArrays.Told.Note;
            ASSERT_EQ(told.size(), k == 0 || k == 10 || k == 54 ? 1 : 0) << "pass " << k;
        }
        ASSERT_FALSE(note.isEmpty());
        toldAtRunEnd.clear();
        const QStringList told = road.end([&] { return Pass(kind, met(99)); }) + std::exchange(toldAtRunEnd, {});
        const bool overdue = clock.has_value();
        QStringList expected{InputOverloadText()};
        if (overdue)
            expected << deadline.arg((MirvakItemDeadlineMs() + 999) / 1000);
        expected << note + QStringLiteral(" (в 45 из 90 проходов, прогон завершён)");
        EXPECT_EQ(told, expected);
        const bool newRun = road.stateAfter == 1;
        EXPECT_EQ(ValueOf(settings.Mirvak.RunState), road.stateAfter);
        // Nothing more, by any road that follows.
        EXPECT_EQ(EndedByTheStop(), QStringList()) << "told twice";
        RequestMirvakStop();
        MarkMirvakStopped();
        EXPECT_EQ(toldAtRunEnd, QStringList()) << "told twice";
        EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(), newRun    ? QString()
                                                         : overdue ? expected[1]
                                                                   : InputOverloadText())
            << "the status bar";
        clock.reset();
        MeasurementRunning = false;
        MirvakFirmware = 0;
    }

    // A run of one pass that met a fault has told it whole; a playback's end, whose run is the recording's, tells
    // nothing of the run it replays, and the live run's end still does.
    Start(kind);
    settings.Mirvak.Options = 0;
    EXPECT_EQ(Pass(kind, lost), QStringList{MirvakWorkArrays.Told.Note});
    EXPECT_EQ(EndedByTheStop(), QStringList());
    Start(kind);
    for (int k = 0; k < 3; ++k)
        Pass(kind, lost);
    PlaybackOn = true;
    EXPECT_EQ(EndedByTheStop(), QStringList()) << "a playback's end";
    PlaybackOn = false;
    EXPECT_EQ(EndedByTheStop(),
              QStringList{MirvakWorkArrays.Told.Note + QStringLiteral(" (в 3 из 3 проходов, прогон завершён)")});
}

} // namespace

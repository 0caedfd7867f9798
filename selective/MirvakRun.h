#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Run control of the selective mode: the start of a pass, continuous runs, the stop, and the reset of the
// result holder and of the selective graphs. The run state lives in MirvakBlock.RunState (0 off, 1
// started, 2 confirmed by the instrument, 3 stopping).

// What the run asks of the windows above the selective folder. Each is registered by the window that
// can do it and left empty while that window does not exist; an empty one is skipped.
struct TMirvakPlanHooks {
    // The settings window after a plan was built: selection frequency emptied, spectrum analysis chosen.
    std::function<void()> PlanBuilt;
    // The main window drops the selective items it buffered during a settings load.
    std::function<void()> DiscardSstItems;
    // The settings window's selective page.
    std::function<void()> RefreshMirvakState;
    std::function<void()> UpdateControlStates;
    std::function<void()> ShowMirvakToneEntry;
    std::function<void()> ShowMirvakStartButton;
    std::function<void()> ShowMirvakCalibration;
    std::function<void(bool stopping)> ShowMirvakStopButton; // yellow font while stopping
    // The main window writes what a run's end tells into the measurement's record.
    std::function<void(const QStringList &)> TellRunEnd;

    void Call(const std::function<void()> &hook) const {
        if (hook)
            hook();
    }
    void PlanBuiltNow() const { Call(PlanBuilt); }
};
TMirvakPlanHooks &MirvakPlanHooks();

void StartMirvak();
// The end item of the pass under way: a one-pass run stops, a continuous one goes on with its next pass.
// What the pass met (what it could not measure, or the overload) lasts as a fault of the run while it keeps
// coming back (the work's Told.Lasting), which the status bar shows; a calibration refused, or a pass the tone
// clipped, is told by a box only where the run stops after its pass: a continuous run shows the overload in the
// status bar while it lasts. Returns what the pass end tells the measurement's record anew: a fault once when it
// comes, and once more with its count when it has been gone a while.
QStringList OnMirvakPassEnd();
// The end item of a scan's sweep that another follows: told and ended as a pass is.
QStringList OnMirvakSweepEnd();
// The run ends (its last pass ended, a stop by any road, another run started over it): each fault that lasted into
// its end is told once more with how many of the passes it was in, so that its entries in the record end its story.
// Returns what it tells the measurement's record, once per run; nothing in a playback, whose run is the recording's.
QStringList EndMirvakRunFaults();
// The pass under way ended and another follows (also in playback, whatever the recording holds after a
// pass's end item). A pass ends once: false when none was under way.
bool EndMirvakPass();
// Between a pass's first item (the run's start for the first pass) and its end item; not after the stop.
bool MirvakPassUnderWay();
// The pass under way as it was found again: a playback's end gives back what it found.
void RestoreMirvakPassUnderWay(bool underWay);
// Before an item of the run: the first item after a pass's end starts the next pass, in which nothing the
// last pass measured reads as measured.
void BeginDueMirvakPass();
// A run's items come one measuring window after another. A run that hears nothing from the instrument for
// longer than its windows could take (its end item lost, the instrument's program stopped, a stop report that
// never comes) would stay under way for ever, its page locked: past this deadline it ends, told. The floor
// allows for a main thread held up a while; 200 windows of the band (a window takes 1/B ms) for the slowest
// item, an impedance point the instrument averages over up to 120 windows, with the AFC's settling.
inline constexpr uint32_t MirvakItemFloorMs = 30000;
uint32_t MirvakItemDeadlineMs();
// An item of the run (or its loss mark) arrived from the instrument.
void NoteMirvakItem();
// The main window's tick: a run under way, or one whose stop was sent, that has heard nothing from the
// instrument past its deadline is ended as its page's Stop ends it, without waiting for a report, and its end
// told in the status bar (the work's Told.Lasting); returns what it tells the measurement's record, the end of the
// run's faults with it.
QStringList EndOverdueMirvakRun();
void RequestMirvakStop();
void MarkMirvakStopped();
void FinishMirvakRun();
// The measurement's Stop ends the run with it: the instrument is told, and the run reads as stopped at once, so
// that the configuration the Stop saves and the next Start find no run under way.
void EndMirvakRunWithMeasurement();
// The Stop button of the selective page: the set-up command goes out empty, which stops the
// instrument's measurement; without a running measurement no stop report comes, so the run ends at once.
void StopMirvakRun();
void ResetMirvakResults();
// A run that a loaded configuration stores starts again whole: its holder and results from nothing, then its pass.
void ResumeMirvakRun();
void ResetMirvakOnRangeChange(float, float);
void ResetMirvakGraphs();

// What the start of a run needs from the selective page.
struct TMirvakStartPage {
    std::function<void()> SetMirvak;             // the page into the settings
    std::function<void()> RefreshMirvakState;    // the page follows the run state
    std::function<void()> SwitchOffAutoMaxLevel; // the automatic maximum level off, with its check box
};
// The message that refuses a start in the present settings (maximum level, sample rate, sub-mode), empty
// when none does; maxLevelText names the maximum level entry of the settings.
QString MirvakStartRefusal(const QString &maxLevelText);
// The start after the refusal checks: a run the instrument still runs is ended, the page stored, the
// results reset and the plan validated; on success the run starts, with the selective firmware loaded
// first. Returns the validation's message, empty when the run started.
QString BeginMirvakRun(const TMirvakStartPage &page);

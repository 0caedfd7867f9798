#pragma once

#include <cstdint>

// The scenario run and its auto-repeat series as one value. Every event that may start, step, pause,
// continue or end a run goes through ScenarioMove, and every lock (the scenario window's controls, the
// main window's commands, the settings windows, batch control's commands, the pause window) is read from
// the phase it leaves.
enum class ScenarioPhase : uint8_t {
    Loaded,       // no run since the scenario was made or opened
    RowRunning,   // a row of a run is stepped
    WaitingPeer,  // a remote row waits for the peer's results or for the link to go down
    MessagePause, // stopped before a row whose pause message is shown
    UserPause,    // stopped by Pause, within a run or between the runs of a series
    SeriesWait,   // between the runs of a series: the repeat timer runs
    Finished,     // the run or the series has ended: finished, stopped or cut short
};
inline constexpr int ScenarioPhaseCount = 7;

enum class ScenarioEvent : uint8_t {
    Start,               // the window's Start, or START_SCN
    RepeatDue,           // the repeat timer has come due
    Pause,               // Pause, or BREAK_SCN
    ContinueRow,         // Continue or a double-click on a data row
    ContinueSummary,     // Continue on the summary row
    PauseWindowContinue, // the pause window's button, or the device's "@" on the technological port
    RowPauses,           // the next row has a pause message
    PeerWait,            // the row waits for the peer's results or for the link to go down
    RowEnd,              // a row has ended and another follows
    LastRowEnd,          // the last row has ended
    Stop,                // the main window's Stop, an instrument fault among its causes
    Replace,             // Open or New
    Close,               // the window closes
    Edit,                // a row edit, a flag, the repeat controls or the comment
    LoadFailed,          // a row's configuration did not load
    StartFailed,         // the measurement a run needs did not start
    SaveResults,         // "Save the results to a file"
    SaveAs,              // "Save as": the scenario takes another name
    // The peer's events, as the remote link meets them.
    PeerPairing,     // the peer starts a pairing (its Sync): its generator block and settings arrive
    PeerAsksResults, // the peer asks for this analyser's results, which it adds to its own protocol
    PeerResults,     // the peer's results arrive
    PeerRefusesMode, // the peer refuses the mode asked of it
    RefusedUnpaired, // this analyser refuses a request the peer sent while not paired with it
};
inline constexpr int ScenarioEventCount = 23;

// What an event does.
enum class ScenarioAction : uint8_t {
    Ignore,      // nothing: the control is disabled, batch control refuses the command
    Allow,       // the event's own work goes on; the phase becomes Next
    BeginSeries, // a protocol still open (a run or series left) is filed; run 1 of a new series starts
    NextRun,     // the series' next run starts and appends to its protocol
    PauseRun,    // the steps stop; the measurement goes on
    AskPause,    // the pause is taken once the peer's row has ended
    ContinueRow, // the run goes on from a row
    EndRun,      // the run ends where it stands: its summary, then the series waits or ends
    ResumeWait,  // a series paused between its runs waits for its next run again
    EndSeries,   // the run and its series end: nothing waits, their protocol is filed
    KeepPages,   // the peer is served, but the held run's protocol is neither written to nor filed by it
    RestartRow,  // the row under way loads its configuration and measures again
    ToRow,       // the peer's answer goes to the row under way
};

struct TScenarioRunState {
    ScenarioPhase Phase = ScenarioPhase::Loaded;
    // A Pause that came while the peer was waited for.
    bool PauseAsked = false;
    // UserPause between the runs of a series (its Continue on the summary row waits again).
    bool BetweenRuns = false;
    // Where a run continued from a row goes when its last row has ended: SeriesWait (continued in the wait
    // of a series, whose next run keeps its time), Finished (continued after its end), or RowRunning for
    // the run's own end.
    ScenarioPhase AfterRun = ScenarioPhase::RowRunning;
    // Each run of a series closes its protocol in the build folder after its summary (ProtocolState 0),
    // and the next run opens one of its own beside it: the protocols of the ended runs lie there unfiled,
    // to be filed together when the series ends.
    bool RunProtocolsUnfiled = false;
};

struct TScenarioMove {
    ScenarioAction Action = ScenarioAction::Ignore;
    ScenarioPhase Next = ScenarioPhase::Loaded;
};

// The move of an event from a state; seriesGoesOn tells whether the series has runs left after the one
// under way.
TScenarioMove ScenarioMove(const TScenarioRunState &state, ScenarioEvent event, bool seriesGoesOn);

// The scenario window's run; Loaded while no scenario window exists.
TScenarioRunState &ScenarioRunState();

// Derived from the phase.
// The rows are stepped (the program-wide ScenarioRunning).
bool ScenarioStepsRun(ScenarioPhase phase);
// A run is under way: no Start, no New or Open, no Continue (nor START_SCN or NEW_SCN).
bool ScenarioRunUnderWay(ScenarioPhase phase);
// The commands that would change what a run or its waiting series runs with are locked: loading a
// configuration, the protocol, playback, the settings and parameter windows' editors, and batch
// control's NEW_CFG and SAVE_PRT.
bool ScenarioCommandsLocked(ScenarioPhase phase);
// A run or series is held (paused, waiting or under way): closing the window asks, Open and New end it.
// Its measurement runs: the main window's Start is disabled and START_R9 refused.
bool ScenarioRunHeld(ScenarioPhase phase);
// The scenario's rows, flags, repeat controls and comment may be changed.
bool ScenarioEditable(ScenarioPhase phase);
// The run is within its rows: under way, or paused at or in one of them (not between the runs of a
// series). Whatever ends the run there ends it before its last row's end.
bool ScenarioRunWithinRows(const TScenarioRunState &state);
// Pause does something.
bool ScenarioPausable(ScenarioPhase phase);
// Continue does something (with a measurement running).
bool ScenarioContinuable(ScenarioPhase phase);

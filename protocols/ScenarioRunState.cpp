#include "protocols/ScenarioRunState.h"

#include <array>

namespace {

using P = ScenarioPhase;
using A = ScenarioAction;

constexpr P L = P::Loaded, R = P::RowRunning, W = P::WaitingPeer, M = P::MessagePause, U = P::UserPause,
            S = P::SeriesWait, F = P::Finished;
constexpr TScenarioMove Ign(P phase) {
    return {A::Ignore, phase};
}
constexpr TScenarioMove Keep(P phase) {
    return {A::KeepPages, phase};
}

// Rows: events in their order; columns: the phases in their order. EndRun's phase is the run's end,
// worked out below; so are the pause the peer's row took and the pause between runs.
// clang-format off
constexpr std::array<std::array<TScenarioMove, ScenarioPhaseCount>, ScenarioEventCount> Moves = {{
    //                  Loaded                   RowRunning             WaitingPeer             MessagePause             UserPause                SeriesWait               Finished
    /* Start */        {{{A::BeginSeries, R},    Ign(R),                Ign(W),                 {A::BeginSeries, R},     {A::BeginSeries, R},     {A::BeginSeries, R},     {A::BeginSeries, R}}},
    /* RepeatDue */    {{Ign(L),                 Ign(R),                Ign(W),                 Ign(M),                  Ign(U),                  {A::NextRun, R},         Ign(F)}},
    /* Pause */        {{Ign(L),                 {A::PauseRun, U},      {A::AskPause, W},       Ign(M),                  Ign(U),                  {A::PauseRun, U},        Ign(F)}},
    /* ContinueRow */  {{Ign(L),                 Ign(R),                Ign(W),                 {A::ContinueRow, R},     {A::ContinueRow, R},     {A::ContinueRow, R},     {A::ContinueRow, R}}},
    /* ContinueSum */  {{Ign(L),                 Ign(R),                Ign(W),                 {A::EndRun, F},          {A::EndRun, F},          Ign(S),                  Ign(F)}},
    /* PauseWindow */  {{Ign(L),                 Ign(R),                Ign(W),                 {A::ContinueRow, R},     Ign(U),                  Ign(S),                  Ign(F)}},
    /* RowPauses */    {{Ign(L),                 {A::Allow, M},         Ign(W),                 Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
    /* PeerWait */     {{Ign(L),                 {A::Allow, W},         {A::Allow, W},          Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
    /* RowEnd */       {{Ign(L),                 {A::Allow, R},         {A::Allow, R},          Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
    /* LastRowEnd */   {{Ign(L),                 {A::EndRun, F},        {A::EndRun, F},         Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
    /* Stop */         {{Ign(L),                 {A::EndSeries, F},     {A::EndSeries, F},      {A::EndSeries, F},       {A::EndSeries, F},       {A::EndSeries, F},       Ign(F)}},
    /* Replace */      {{{A::Allow, L},          Ign(R),                Ign(W),                 {A::EndSeries, L},       {A::EndSeries, L},       {A::EndSeries, L},       {A::Allow, L}}},
    /* Close */        {{{A::Allow, L},          {A::EndSeries, L},     {A::EndSeries, L},      {A::EndSeries, L},       {A::EndSeries, L},       {A::EndSeries, L},       {A::Allow, L}}},
    /* Edit */         {{{A::Allow, L},          Ign(R),                Ign(W),                 Ign(M),                  Ign(U),                  Ign(S),                  {A::Allow, F}}},
    /* LoadFailed */   {{Ign(L),                 {A::PauseRun, U},      Ign(W),                 Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
    /* StartFailed */  {{Ign(L),                 {A::EndSeries, F},     Ign(W),                 Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
    /* SaveResults */  {{{A::Allow, L},          Ign(R),                Ign(W),                 Ign(M),                  Ign(U),                  Ign(S),                  {A::Allow, F}}},
    /* SaveAs */       {{{A::Allow, L},          Ign(R),                Ign(W),                 Ign(M),                  Ign(U),                  Ign(S),                  {A::Allow, F}}},
    /* PeerPairing */  {{{A::Allow, L},          {A::RestartRow, R},    Keep(W),                Keep(M),                 Keep(U),                 Keep(S),                 {A::Allow, F}}},
    /* PeerAsks */     {{{A::Allow, L},          Keep(R),               Keep(W),                Keep(M),                 Keep(U),                 Keep(S),                 {A::Allow, F}}},
    /* PeerResults */  {{{A::Allow, L},          Keep(R),               {A::ToRow, W},          Keep(M),                 Keep(U),                 Keep(S),                 {A::Allow, F}}},
    /* PeerRefuses */  {{Ign(L),                 {A::ToRow, R},         {A::ToRow, W},          Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
    // No row asked anything of the peer: the row under way measures on, only the peer's request fails.
    /* Unpaired */     {{Ign(L),                 Ign(R),                Ign(W),                 Ign(M),                  Ign(U),                  Ign(S),                  Ign(F)}},
}};
// clang-format on

} // namespace

TScenarioMove ScenarioMove(const TScenarioRunState &state, ScenarioEvent event, bool seriesGoesOn) {
    TScenarioMove move = Moves[std::size_t(event)][std::size_t(state.Phase)];
    // Between the runs of a series its Continue on the summary row waits for the next run again.
    if (event == ScenarioEvent::ContinueSummary && state.Phase == U && state.BetweenRuns)
        return {A::ResumeWait, S};
    if (move.Action == A::EndRun) {
        // A run continued in the wait of a series goes back to that wait; one continued after its end, or
        // a series with no run left, ends.
        const bool waits = state.AfterRun == S || (state.AfterRun == R && seriesGoesOn);
        move.Next = waits ? S : F;
        // A pause the peer's last row took stops the series that would wait.
        if (waits && state.PauseAsked)
            move.Next = U;
    } else if (event == ScenarioEvent::RowEnd && state.PauseAsked) {
        move.Next = U;
    }
    return move;
}

TScenarioRunState &ScenarioRunState() {
    static TScenarioRunState state;
    return state;
}

bool ScenarioStepsRun(ScenarioPhase phase) {
    return phase == R || phase == W;
}

bool ScenarioRunUnderWay(ScenarioPhase phase) {
    return phase == R || phase == W;
}

bool ScenarioCommandsLocked(ScenarioPhase phase) {
    return phase == R || phase == W || phase == S;
}

bool ScenarioRunHeld(ScenarioPhase phase) {
    return phase != L && phase != F;
}

bool ScenarioEditable(ScenarioPhase phase) {
    return !ScenarioRunHeld(phase);
}

bool ScenarioRunWithinRows(const TScenarioRunState &state) {
    return state.Phase == R || state.Phase == W || state.Phase == M || (state.Phase == U && !state.BetweenRuns);
}

bool ScenarioPausable(ScenarioPhase phase) {
    return phase == R || phase == W || phase == S;
}

bool ScenarioContinuable(ScenarioPhase phase) {
    return phase == M || phase == U || phase == S || phase == F;
}

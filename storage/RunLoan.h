#pragma once

#include "engine/catalogue/RowAnalysisLoan.h"
#include "state/DeviceSettings.h"

#include <functional>

// What a run lays on what is in force (a selective scan's tone on the SIN generator, a master's band and averaging
// interval, the block a SYNC run puts on the generator) is a loan of the owner of what is in force, never the
// user's. The owner keeps the record as the run found it and, field by field, the user's value under every field the
// run laid; at the run's end, by every road, it gives back each field the run laid that still holds the run's value,
// so that a field the user set meanwhile stays the user's; a layer that came meanwhile (a playback, a peer) gets the
// give-back into the user's record it keeps, and a run a layer started (a peer's master) gives back into that layer's
// record while it lies, and nothing once it went. What a run leaves behind by its own rule (RunLeaves) is no loan.
// A save while a run runs writes the user's record (PutUsersBackUnderRuns).

// One run of each of these at a time.
enum class LoanRun { Selective, FrequencyMaster, LevelMaster, Sync };
inline constexpr int LoanRunCount = 4;

// The run lays `lay` on what is in force: `lay` writes the record in force, itself and through the commands it calls.
// The first lay of a run takes its loan, under the layer in force then.
void LayForRun(LoanRun run, const std::function<void(TDeviceSettings &laid)> &lay);
// The same for a lay that only calls commands (a generator blocked).
void LayForRun(LoanRun run, const std::function<void()> &lay);

// The run lends a row's analysis for its time (a master's curve reaches its graph window only while its row is
// analysed); the row goes back with the rest.
void LendRowForRun(LoanRun run, TRowKey row);

// What a give-back changed, for the windows and the instrument to follow.
struct TGivenBack {
    bool Record = false;     // a field of the record
    bool Generators = false; // a generator's state: another generator is the user's again
    bool Rows = false;       // a row's analysis
};

// The run ended: what it laid goes back (into the record in force, or into the user's record where a layer came
// since), and the loan ends. Nothing when the run has no loan.
TGivenBack GiveBackRunLoan(LoanRun run);
bool RunLoanOpen(LoanRun run);

// The user's values in place of every open loan's in `record` (a copy of the user's record a save writes): each field
// a run laid on the user's record that still holds the run's value.
void PutUsersBackUnderRuns(TDeviceSettings &record);

// The user set what is in force, which was `before`: every field that changed is the user's, and no give-back takes
// it back.
void UserTookFields(const TDeviceSettings &before, const TDeviceSettings &after);

// A configuration is read over the user's settings: its record is the user's, so no loan has anything left to give
// back. A run the configuration stores takes a loan of its own when it lays again.
void ForgetRunLoans();

#pragma once

#include <cstdint>
#include <vector>

struct ParamSettings;

// A run may switch the analysis of a row on for its own time (a master's curve reaches its graph window
// only while the curve's row is analysed) and gives the user's setting back however it ends. Only a row
// the user left off is lent; while it is, what the user set is read through UsersAnalyse, so that a
// configuration saved during the run holds the user's setting, not the run's. A loan keeps the row's key and
// finds the row in the catalogue when it is read or given back, never the row's address.

// A row of the catalogue by its graph kind and signal kind, as GraphParamSettings finds it.
struct TRowKey {
    int32_t GraphKind;
    int32_t SignalKind;
    bool operator==(const TRowKey &) const = default;
};

// Switches the row's analysis on; false (and nothing done) when it is on already or there is no such row.
bool LendRowAnalysis(TRowKey row);
// Switches a lent row off again; false when the row was not lent.
bool GiveBackRowAnalysis(TRowKey row);
uint8_t UsersAnalyse(const ParamSettings &row);
// The user has set the row (by hand or by loading a configuration): that setting is theirs, and no later
// give-back changes it.
void EndRowAnalysisLoan(const ParamSettings &row);
// Every loan forgotten, as when the catalogue is built afresh.
void ForgetRowAnalysisLoans();
// While a layer lays the tables, a run that lends is the layer's, and so is the row it lent: with the user's
// rows standing in their places for a while (a save), no loan may be read on them. The loans set aside, to be
// put back once the layer's rows stand there again.
std::vector<TRowKey> SetAsideRowAnalysisLoans();
void PutBackRowAnalysisLoans(std::vector<TRowKey> loans);

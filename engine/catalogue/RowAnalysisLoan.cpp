/*
 * Keeps the keys of rows whose analysis a run switched on. Each key is resolved through
 * GraphParamSettings whenever a loan is checked, so a loan follows whichever row that slot points
 * at now. A row counts as lent while any stored key resolves to its address.
 */
#include "engine/catalogue/RowAnalysisLoan.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/catalogue/ParamSettingsWrite.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The rows lent now; the masters lend at most one each.
std::vector<TRowKey> &LentRows() {
    // Function-local static, built on first use.
    static std::vector<TRowKey> rows;
    return rows;
}

const ParamSettings *RowOf(TRowKey key) {
    if (key.GraphKind < 0 || key.GraphKind >= GraphKindCount || key.SignalKind < 0 || key.SignalKind >= 8)
        return nullptr;
    return GraphParamSettings[key.GraphKind][key.SignalKind];
}

bool IsLent(const ParamSettings &row) {
    const std::vector<TRowKey> &rows = LentRows();
    return std::any_of(rows.begin(), rows.end(), [&row](TRowKey key) { return RowOf(key) == &row; });
}

} // namespace

bool LendRowAnalysis(TRowKey key) {
    ParamSettings *row = WritableGraphParamSettings(key.GraphKind, key.SignalKind);
    // Lending only a row whose Analyse is 0 is what lets UsersAnalyse answer 0 for any lent row.
    if (!row || row->Analyse)
        return false;
    row->Analyse = 1;
    LentRows().push_back(key);
    return true;
}

bool GiveBackRowAnalysis(TRowKey key) {
    ParamSettings *row = WritableGraphParamSettings(key.GraphKind, key.SignalKind);
    if (!row || !IsLent(*row))
        return false;
    // Every key that resolves to this row is dropped before Analyse is cleared, so a later IsLent
    // on the row is false.
    EndRowAnalysisLoan(*row);
    row->Analyse = 0;
    return true;
}

uint8_t UsersAnalyse(const ParamSettings &row) {
    return IsLent(row) ? 0 : row.Analyse;
}

void EndRowAnalysisLoan(const ParamSettings &row) {
    std::erase_if(LentRows(), [&row](TRowKey key) { return RowOf(key) == &row; });
}

void ForgetRowAnalysisLoans() {
    LentRows().clear();
}

std::vector<TRowKey> SetAsideRowAnalysisLoans() {
    return std::exchange(LentRows(), {});
}

void PutBackRowAnalysisLoans(std::vector<TRowKey> loans) {
    LentRows() = std::move(loans);
}

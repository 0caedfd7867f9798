#include "engine/catalogue/RowAnalysisLoan.h"

#include "engine/catalogue/ParamDescriptor.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The rows of the catalogue's static tables that are lent now; the masters lend at most one each.
std::vector<const ParamSettings *> &LentRows() {
    static std::vector<const ParamSettings *> rows;
    return rows;
}

bool IsLent(const ParamSettings &row) {
    const std::vector<const ParamSettings *> &rows = LentRows();
    return std::find(rows.begin(), rows.end(), &row) != rows.end();
}

} // namespace

bool LendRowAnalysis(ParamSettings &row) {
    if (row.Analyse)
        return false;
    row.Analyse = 1;
    LentRows().push_back(&row);
    return true;
}

bool GiveBackRowAnalysis(ParamSettings &row) {
    if (!IsLent(row))
        return false;
    EndRowAnalysisLoan(row);
    row.Analyse = 0;
    return true;
}

uint8_t UsersAnalyse(const ParamSettings &row) {
    return IsLent(row) ? 0 : row.Analyse;
}

void EndRowAnalysisLoan(const ParamSettings &row) {
    std::erase(LentRows(), &row);
}

void ForgetRowAnalysisLoans() {
    LentRows().clear();
}

std::vector<const ParamSettings *> SetAsideRowAnalysisLoans() {
    return std::exchange(LentRows(), {});
}

void PutBackRowAnalysisLoans(std::vector<const ParamSettings *> loans) {
    LentRows() = std::move(loans);
}

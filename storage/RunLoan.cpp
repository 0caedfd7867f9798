#include "storage/RunLoan.h"

#include "state/DeviceSettingsFields.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/RunLeaves.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "storage/SettingsSnapshotApply.h"
#include "storage/UsersDeviceSettingsWrite.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

struct TLoan {
    bool Open = false;
    // The layer in force when the run began to lay: the record it lays on is that layer's, or the user's.
    SettingsLayerKind Layer = SettingsLayerKind::None;
    // The record as the run found it; under each field the run laid, the user's value there when it first laid it.
    TDeviceSettings Found{};
    // The run's own value of each field it laid, as it last laid it.
    TDeviceSettings Laid{};
    // By field (DeviceSettingsFields): the run laid it, and the user has not taken it since.
    std::vector<bool> Lays;
    std::vector<TRowKey> Rows;
};

std::array<TLoan, LoanRunCount> &Loans() {
    static std::array<TLoan, LoanRunCount> loans;
    return loans;
}

TLoan &LoanOf(LoanRun run) {
    return Loans()[std::size_t(run)];
}

const std::byte *Bytes(const TDeviceSettings &record) {
    return reinterpret_cast<const std::byte *>(&record);
}

std::byte *Bytes(TDeviceSettings &record) {
    return reinterpret_cast<std::byte *>(&record);
}

bool Same(const TDeviceSettings &a, const TDeviceSettings &b, const TSettingsField &f) {
    return std::memcmp(Bytes(a) + f.Offset, Bytes(b) + f.Offset, f.Size) == 0;
}

void CopyField(TDeviceSettings &to, const TDeviceSettings &from, const TSettingsField &f) {
    std::memcpy(Bytes(to) + f.Offset, Bytes(from) + f.Offset, f.Size);
}

bool IsGeneratorState(const TSettingsField &f) {
    for (std::size_t at : {offsetof(TDeviceSettings, Sin.State), offsetof(TDeviceSettings, Sin2.State),
                           offsetof(TDeviceSettings, Mtts.State), offsetof(TDeviceSettings, Rnd.State),
                           offsetof(TDeviceSettings, Block.State), offsetof(TDeviceSettings, Noise.State)})
        if (f.Offset == at)
            return true;
    return false;
}

// Whether `record` still holds what the run laid in `f`: its value, or for a generator the run started (state 1)
// that start confirmed by the instrument since (state 2).
bool HoldsRunsValue(const TDeviceSettings &record, const TDeviceSettings &laid, const TSettingsField &f) {
    if (Same(record, laid, f))
        return true;
    if (!IsGeneratorState(f))
        return false;
    int32_t started = 0, now = 0;
    std::memcpy(&started, Bytes(laid) + f.Offset, sizeof started);
    std::memcpy(&now, Bytes(record) + f.Offset, sizeof now);
    return started == 1 && now == 2;
}

void Take(TLoan &loan) {
    loan.Open = true;
    loan.Layer = SettingsLayer();
    loan.Found = *DeviceSettings;
    loan.Laid = *DeviceSettings;
    loan.Lays.assign(DeviceSettingsFields().size(), false);
    loan.Rows.clear();
}

// The user's value into `record` where it still holds the run's; what went back.
TGivenBack PutBack(const TLoan &loan, TDeviceSettings &record) {
    TGivenBack back;
    const auto fields = DeviceSettingsFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TSettingsField &f = fields[i];
        if (!loan.Lays[i] || !HoldsRunsValue(record, loan.Laid, f) || Same(record, loan.Found, f))
            continue;
        CopyField(record, loan.Found, f);
        back.Record = true;
        back.Generators = back.Generators || IsGeneratorState(f);
    }
    return back;
}

} // namespace

void LayForRun(LoanRun run, const std::function<void(TDeviceSettings &laid)> &lay) {
    TLoan &loan = LoanOf(run);
    if (!loan.Open)
        Take(loan);
    const TDeviceSettings before = *DeviceSettings;
    lay(WritableDeviceSettings());
    const TDeviceSettings &after = *DeviceSettings;
    if (std::memcmp(&before, &after, sizeof before) == 0)
        return;
    const auto fields = DeviceSettingsFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TSettingsField &f = fields[i];
        if (f.Progress || Same(before, after, f) || RunLeaves(run, after, f.Offset))
            continue;
        if (!loan.Lays[i]) {
            loan.Lays[i] = true;
            CopyField(loan.Found, before, f);
        }
        CopyField(loan.Laid, after, f);
    }
}

void LayForRun(LoanRun run, const std::function<void()> &lay) {
    LayForRun(run, [&lay]([[maybe_unused]] TDeviceSettings &laid) { lay(); });
}

void LendRowForRun(LoanRun run, TRowKey row) {
    TLoan &loan = LoanOf(run);
    if (!loan.Open)
        Take(loan);
    if (LendRowAnalysis(row)) {
        loan.Rows.push_back(row);
        RefreshParamTables();
    }
}

TGivenBack GiveBackRunLoan(LoanRun run) {
    TLoan &loan = LoanOf(run);
    if (!loan.Open)
        return {};
    // A layer that came since lies over the record the run laid on: the user's record under it gets the give-back,
    // and so does the meter's view in force where the layer left it the user's.
    // A run a layer started laid on that layer's record, which went with the layer: nothing of it is the user's.
    TGivenBack back;
    if (SettingsLayer() == loan.Layer) {
        back = PutBack(loan, WritableDeviceSettings());
    } else if (loan.Layer == SettingsLayerKind::None) {
        back = PutBack(loan, WritableUsersDeviceSettings());
        if (!(LaidParts() & LaysMeterView)) {
            TDeviceSettings view = *DeviceSettings;
            back.Record = PutBack(loan, view).Record || back.Record;
            CopyMeterView(WritableDeviceSettings(), view);
        }
    }
    for (TRowKey row : loan.Rows)
        back.Rows = GiveBackRowAnalysis(row) || back.Rows;
    if (back.Rows)
        RefreshParamTables();
    loan = TLoan{};
    return back;
}

bool RunLoanOpen(LoanRun run) {
    return LoanOf(run).Open;
}

void PutUsersBackUnderRuns(TDeviceSettings &record) {
    // A run a layer started laid on that layer's record, never on the user's.
    for (const TLoan &loan : Loans())
        if (loan.Open && loan.Layer == SettingsLayerKind::None)
            PutBack(loan, record);
}

void UserTookFields(const TDeviceSettings &before, const TDeviceSettings &after) {
    const auto fields = DeviceSettingsFields();
    for (TLoan &loan : Loans()) {
        if (!loan.Open)
            continue;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (loan.Lays[i] && !Same(before, after, fields[i]))
                loan.Lays[i] = false;
    }
}

void ForgetRunLoans() {
    for (TLoan &loan : Loans()) {
        // The rows a run lent stay lent: a row the configuration sets is the user's by its own rule, and the run
        // gives back the others as it ends.
        std::vector<TRowKey> rows = std::move(loan.Rows);
        loan = TLoan{};
        if (rows.empty())
            continue;
        Take(loan);
        loan.Rows = std::move(rows);
    }
}

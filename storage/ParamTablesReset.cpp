/*
 * Resets the stored results of every parameter table row and redraws them. When asked to, it also
 * closes the value text windows that are not row windows and releases the time series. It then
 * rebinds each row's settings while the load state is briefly forced to 1.
 */
#include "storage/ParamTablesReset.h"

#include "engine/TimeSeries.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/DispatchTargets.h"
#include "state/SettingsLoadState.h"
#include "storage/ConfigWindows.h"

void ResetParamTables(bool closeWindows) {
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t row = 0; row < table.RowCount; ++row)
            table.Rows[row].Result = UnmeasuredResult;
    }
    ShowResultsAnew();
    TConfigWindowHost *host = ConfigWindowHost();
    if (closeWindows && host)
        for (int32_t slot = 0; slot < ConfigValueWindowCount; ++slot)
            if (const std::optional<TTextWindowEntry> entry = host->TextWindow(slot); entry && !entry->RowWindow)
                host->Close({ConfigWindowKind::TextWindow, slot});
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot)
        if (TimeSeriesSlots[std::size_t(slot)]) {
            // The count is dropped for every occupied slot, even when the windows stay open; the
            // series is released only when closeWindows is set.
            TimeSeriesSlots[std::size_t(slot)]->RefCount = 0;
            if (closeWindows)
                ReleaseTimeSeries(slot);
        }
    // Without a window host there is nothing to rebind, so only the results and the series are
    // reset.
    if (!host)
        return;
    // The rows bind again even while a load holds the settings lock.
    const int16_t state = SettingsLoadState;
    SettingsLoadState = 1;
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind)
        for (int32_t row = 0; row < ParameterTableOf(kind).RowCount; ++row)
            host->ReapplyRowSettings(kind - 1, row);
    SettingsLoadState = state;
}

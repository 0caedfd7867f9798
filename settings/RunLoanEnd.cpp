/*
 * Ends a run's loan and makes the instrument and the settings window follow what was given back.
 */
#include "settings/RunLoanEnd.h"

#include "settings/GeneratorCommands.h"
#include "settings/SettingsWindowButtons.h"
#include "state/MainGlobals.h"

void EndRunLoan(LoanRun run) {
    const TGivenBack back = GiveBackRunLoan(run);
    if (back.Generators && !Stopping)
        ReissueLocalGenerator();
    if (back.Record) {
        ShowMeterAveraging();
        ShowMeterBand();
    }
}

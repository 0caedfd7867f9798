#pragma once

#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "shell/Main.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"

#include <gtest/gtest.h>

// A scenario of one row, the configuration `row`, in its window, to be saved as `saved`; a row of `seconds` ends by
// itself (none: the row's time as added) and puts nothing into the protocol. The window's host answers stay set for
// the caller's fixture to put back.
inline void AddOneRowScenario(TMainForm &form, const QString &row, const QString &saved, int seconds) {
    ScenarioWindowHost().AskOpenFile = [row](QWidget *, const TSaveDialogRequest &) { return row; };
    ScenarioWindowHost().AskSaveFile = [saved](QWidget *, const TSaveDialogRequest &) { return saved; };
    form.N_ScenarClick();
    ASSERT_NE(ScenarioWindow(), nullptr);
    ScenarioWindow()->Tlb_AddCfgClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    if (seconds > 0) {
        CurrentScenario->Rows[0].Duration = seconds;
        CurrentScenario->Rows[0].Prt = 0;
    }
}

// The scenario above, started from its window.
inline void StartOneRowScenario(TMainForm &form, const QString &row, const QString &saved, int seconds) {
    ASSERT_NO_FATAL_FAILURE(AddOneRowScenario(form, row, saved, seconds));
    ScenarioWindow()->Tlb_StartClick();
}

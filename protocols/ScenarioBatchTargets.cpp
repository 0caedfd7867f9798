/*
 * Points the batch control's targets at one scenario window. Starting, pausing and opening a file
 * are passed on to the window. The three run queries read the shared run phase rather than the
 * window, and the step query reads the window's Busy field. Closing or destroying the window
 * empties all seven targets, so none is left holding the window pointer.
 */
#include "protocols/BatchTargets.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarioRunState.h"

namespace {

void ClearScenarioBatchTargets() {
    BatchTargets &targets = BatchControlTargets();
    targets.StartScenario = {};
    targets.PauseScenario = {};
    targets.OpenScenarioFile = {};
    targets.ScenarioRunning = {};
    targets.ScenarioRunInProgress = {};
    targets.ScenarioRunHeld = {};
    targets.ScenarioStepUnderWay = {};
}

} // namespace

void RegisterScenarioBatchTargets(TForm_Scenario *window) {
    BatchTargets &targets = BatchControlTargets();
    targets.StartScenario = [window] { window->Tlb_StartClick(); };
    targets.PauseScenario = [window] { return window->Tlb_PauseClick(); };
    targets.OpenScenarioFile = [window](const QString &fileName) { window->OpenScenarioFile(fileName); };
    // Batch control refuses what the window locks: both read the run's state.
    targets.ScenarioRunning = [] { return ScenarioRunUnderWay(ScenarioRunState().Phase); };
    targets.ScenarioRunInProgress = [] { return ScenarioCommandsLocked(ScenarioRunState().Phase); };
    targets.ScenarioRunHeld = [] { return ScenarioRunHeld(ScenarioRunState().Phase); };
    // Any nonzero Busy counts as a step under way.
    targets.ScenarioStepUnderWay = [window] { return window->Busy != 0; };
    QObject::connect(window, &TForm_Scenario::Closed, ClearScenarioBatchTargets);
    QObject::connect(window, &QObject::destroyed, ClearScenarioBatchTargets);
}

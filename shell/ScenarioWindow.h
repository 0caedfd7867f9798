#pragma once

class TForm_Scenario;

// The scenario window while it exists (null otherwise).
TForm_Scenario *ScenarioWindow();
// One step of the scenario run, when a run is in progress and its window exists.
void StepRunningScenario();
// The scenario's run or the wait of its series locks the commands that would change what it runs with
// (the settings, parameter and program settings windows ask this).
bool ScenarioCommandsLockedNow();

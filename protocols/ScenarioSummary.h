#pragma once

class TForm_Scenario;

// The end of a scenario run in the open protocol: a grey "Итог" row in the contents page and, in the data
// page, the scenario window's grid (configuration, duration, state and both results) with each row's
// result linked to that row's entry. Nothing when no protocol is open or it holds a piece of a failed
// entry; written whole to both pages or, when one of them cannot take its part, to none.
void WriteScenarioSummary(const TForm_Scenario &window);

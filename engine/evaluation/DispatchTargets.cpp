/*
 * Holds the one lazily built table of dispatch targets, and repaints the result table and value
 * windows.
 */
#include "engine/evaluation/DispatchTargets.h"

TDispatchTargets &DispatchTargets() {
    static TDispatchTargets targets;
    return targets;
}

void ShowResultsAnew() {
    Dispatch(DispatchTargets().RefreshResultTable);
    Dispatch(DispatchTargets().UpdateValueWindows);
}

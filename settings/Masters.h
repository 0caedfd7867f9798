#pragma once

#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterLev.h"

// The frequency and level masters as the rest of the program calls them (the main window's timers and
// frequency range, the remote link, configuration loading), with their response to a new maximum
// frequency: a change by the factor r stops a run silently and rescales the plan.
void RescaleMasterFreq(double r);
void RescaleMasterLev(double r);

// The end of a measurement ends both masters' runs silently and deletes their characteristics: what the
// runs lent (the analysis of their curve rows, the averaging interval) goes back to the user's settings.
// A run lives no longer than the measurement it steps: carried on after the next Start, it would measure
// with neither its loans nor its curve, and a configuration saved in between would start it when loaded.
void EndMastersRuns();

// A run started while a layer lay (the peer's remote start) ends silently with that layer, as a run the
// peer's next message finds running does: its loans go back into the layer's settings, not the user's.
void EndMasterRunsOf(SettingsLayerKind layer);

// The masters join the evaluation (their characteristics and frame hooks after every judged frame) and
// the recording (the level master's step level, and a recorded run begun anew in playback).
void RegisterMasterServices();

#pragma once

#include "storage/SettingsLayer.h"

#include <functional>

// A run a layer started (a master the peer started here by a remote start) belongs to that layer and ends
// with it, by whatever road the layer ends: before the user's settings are put back, so that what the run
// gives back at its end (the averaging interval, the analysis of its curve's row) goes into the layer's
// settings, which then go, and its timer steps nothing of the user's afterwards. The runs register how
// they end at start; an empty entry is a part of the program not built into this run.
struct TLayerRuns {
    std::function<void(SettingsLayerKind)> EndRunsOf;
};
TLayerRuns &LayerRuns();

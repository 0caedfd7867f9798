#pragma once

#include <cstdint>

struct TDeviceSettings;

// The signal kind that the settings' generator state makes the analyser measure: a frequency or level
// master measures a SIN (1), a selective run is kind 6, a SYNC run 7, then the first generator on among
// SIN (1), SIN2 (2), PRBS (4), MTTS (3) and NOISE (5), in the order a configuration load starts them; with
// none on, the line is quiet: NOISE.
int32_t ConfiguredSignalKind(const TDeviceSettings &settings);

// The kind whose table the local results show: the kind of the last analysed block, or, while none is
// known (at start, or a block that is settling), the kind the settings' generator makes the analyser measure.
int32_t ShownSignalKind();

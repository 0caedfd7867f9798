#pragma once

#include "engine/ImpedanceMeasurement.h"

#include <QByteArray>

#include <optional>

// The impedance meter's state in the settings records of connection types 3 and 8 with the MTTS on, in the
// place the layout keeps for it (MttsAdjustStateSize bytes): int16 ImpedanceCalState; int32 the calibration's
// progress (its top byte the mark of a record that carries the state); the model's Cp, Rs and Ls; its magnitude
// and phase corrections per comb line.
QByteArray EncodeImpedanceState(const TImpedanceMeterState &state);

// The state a record carries; none where it lacks it (a recording made before records carried it writes the
// state -2 and zeros there) or where it is no whole record.
std::optional<TImpedanceMeterState> DecodeImpedanceState(const QByteArray &bytes);

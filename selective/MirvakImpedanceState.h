#pragma once

#include <QString>

#include <cstdint>

// Set for an item the instrument's converter clipped (its error count above zero); the point the item
// belongs to reads no impedance. Cleared at the point's end.
extern bool MirvakItemClipped;
// A point of the present impedance pass was clipped: told at the pass's end.
extern bool MirvakPassClipped;
// The tone overloads the meter's input: set with the first clipped point, it lasts until a pass ends without
// one (or the run starts anew). The status bar shows it as long as it lasts.
extern bool MirvakOverload;
// The status bar's text while a selective run's tone overloads the meter's input.
QString InputOverloadText();

// The selective impedance meter's calibration state, numbered as the status bar's impedance texts are:
// 0 calibrated, 1 calibrated neither with open nor with shorted ends, 2 the open-ends calibration runs,
// 3 not calibrated with shorted ends, 4 the shorted-ends calibration runs, 5 not calibrated with open
// ends; -2 outside the impedance sub-modes. Settings changed since that every calibration depends on
// leave nothing calibrated: the next run drops the calibrations.
int16_t MirvakImpedanceCalState();

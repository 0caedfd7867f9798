#pragma once

#include <cstdint>

// Y-axis presets of the time-diagram windows, one per unit group. The windows write their shown
// range back, so a reopened window shows the last range. Held in double: the axis's ticks step by the
// increment times a power of two, and a single-precision 0.1 widened so reads 3276.80005 on the axis.
struct TimeDiagramAxis {
    double YLowest;
    double YHighest;
    double YIncrement;
    double YMin; // shown range
    double YMax;
};

inline constexpr int32_t UnitGroupCount = 13;

extern TimeDiagramAxis TimeDiagramAxes[UnitGroupCount];
void InitTimeDiagramAxes();

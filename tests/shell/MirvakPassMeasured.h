#pragma once

#include "platform/NoValue.h"
#include "selective/MirvakWork.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Whether the pass under way of the sub-mode has measured anything: a value in one of the curves it measures.
inline bool MirvakPassMeasuredSomething(int8_t subMode) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    std::vector<const std::vector<float> *> curves = {&w.R, &w.X};
    if (subMode == -1 || subMode == 0)
        curves = {&w.Afc};
    else if (subMode == 1 || subMode == 2)
        curves = {&w.BinLevel};
    return std::any_of(curves.begin(), curves.end(), [](const std::vector<float> *curve) {
        return std::any_of(curve->begin(), curve->end(), [](float v) { return v != NoValue && v > SelectiveGap; });
    });
}

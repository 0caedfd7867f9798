#pragma once

#include "engine/catalogue/ParameterTable.h"

#include <QByteArray>

#include <cstdint>

// The row of the SIN parameter table that `test` picks; -1 for none.
inline int32_t FindRow(bool (*test)(const ParamDescriptor &)) {
    const ParameterTable sin = ParameterTableOf(1);
    for (int32_t i = 0; i < sin.RowCount; ++i)
        if (test(sin.Rows[i]))
            return i;
    return -1;
}

// The signal-to-noise row, whose norms are numbers.
inline int32_t SnrRow() {
    return FindRow([](const ParamDescriptor &r) { return QByteArray(r.Caption) == "Сигн/шум,дБ\n"; });
}

// The first row whose lower norm is a mask.
inline int32_t LowerMaskRow() {
    return FindRow([](const ParamDescriptor &r) { return r.TextNorms && r.MaskSlot >= 0 && r.LowerNormAllowed; });
}

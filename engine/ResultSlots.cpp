/*
 * Reads and writes engine results through ParamResultSlots, where a null entry stands for a row
 * the catalogue has not published. ResultAnalysed maps a slot back to its parameter-table row by
 * the address of its value.
 */
#include "engine/ResultSlots.h"

#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"

void SetResult(ResultSlot slot, float value) {
    if (float *row = ParamResultSlots[slot])
        *row = value;
}

float ResultValue(ResultSlot slot) {
    const float *row = ParamResultSlots[slot];
    return row ? *row : NoValue;
}

void SetNoResults(std::initializer_list<ResultSlot> rows) {
    for (ResultSlot slot : rows)
        SetResult(slot, NoValue);
}

bool ResultAnalysed(ResultSlot slot) {
    const float *value = ParamResultSlots[slot];
    if (!value)
        return false;
    // The first row, in any table kind, whose result value is the slot's storage decides.
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i)
            if (&table.Rows[i].Result.Value == value)
                return table.Rows[i].Settings->Analyse != 0;
    }
    return false;
}

#pragma once

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamDescriptor.h"

#include <cstring>
#include <memory>

// The writing side of the parameter tables' settings. A playback with its recording's settings and a peer that
// holds this analyser lay their tables over the user's, so a row's settings are written through the owner
// (storage/SettingsLayer) or by a unit whose rule the layers check names; a row's result is the run's own and
// stays writable everywhere. The check lists every unit that may include this header.

struct RowSettingsWriter {
    static ParamSettings &Of(RowSettings &settings) { return settings.value_; }
};

// A row's settings, to write.
inline ParamSettings &WritableRowSettings(ParamDescriptor &row) {
    return RowSettingsWriter::Of(row.Settings);
}

// A row overwritten whole, its settings with it (a row cannot be assigned: that would write the settings around
// this header).
inline void WriteWholeRow(ParamDescriptor &row, const ParamDescriptor &from) {
    std::memcpy(static_cast<void *>(std::addressof(row)), std::addressof(from), sizeof row);
}

// The settings GraphParamSettings publishes for a graph kind and signal kind, to write; null where it has none.
ParamSettings *WritableGraphParamSettings(int32_t graphKind, int32_t signalKind);

// The slot of GraphParamSettings for a graph kind and signal kind, which the catalogue points as it builds the
// tables; graphKind below GraphKindCount and signalKind below 8.
const ParamSettings *&PublishedGraphSettings(int32_t graphKind, int32_t signalKind);

// The switch and the norm EventNormPointers publishes for an event counting, to write.
uint8_t &WritableEventApply(EventNormIndex index);
float &WritableEventNorm(EventNormIndex index);

/*
 * Publishes where the catalogue's rows keep their results, curve settings and random-event
 * switches and norms, and builds everything from scratch. Readers get const pointers to curve
 * settings and event norms. The writing functions find the same row in its table and return that
 * row's writable settings. BuildParamCatalogue clears every pointer slot, sets up the shared lists
 * and settings, runs the table builders, and only then points the event slots at the filled rows.
 */
#include "engine/catalogue/ParamCatalogue.h"

#include "engine/catalogue/ConnectionTypes.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/RowAnalysisLoan.h"
#include "engine/catalogue/TimeDiagramAxes.h"
#include "engine/catalogue/ValueQuantizer.h"

#include "chartlib/Chartlib.h"
#include "state/ProgramSettingsWrite.h"

#include <algorithm>
#include <iterator>

float *ParamResultSlots[ParamResultSlotCount];
namespace {

const ParamSettings *GraphSlots[GraphKindCount][8];
TEventNormPointers EventSlots;

} // namespace

TGraphParamSettings &GraphParamSettings = GraphSlots;
const TEventNormPointers &EventNormPointers = EventSlots;

// The only way to set a slot of GraphParamSettings; the caller's indices are not checked here.
const ParamSettings *&PublishedGraphSettings(int32_t graphKind, int32_t signalKind) {
    return GraphSlots[graphKind][signalKind];
}

namespace {

struct EventNormRow {
    int32_t SignalKind;
    int32_t Row;
    bool Upper; // the row counts values above its upper norm
};

// In EventNormIndex order.
constexpr EventNormRow EventNormRows[EventNormCount] = {
    {5, 4, false},  // NOISE "Таймер,с"
    {5, 5, true},   // NOISE "Макс.Шум,дБм0"
    {1, 17, false}, // SIN "Таймер,с"
    {1, 18, false}, // SIN "Мин.Сигн.,дБм0"
    {1, 21, true},  // SIN "Макс.Шум,дБм0"
    {1, 24, false}, // SIN "Мин.Сигн/шум,дБ"
    {3, 10, false}, // MTTS "Таймер,с"
    {3, 11, false}, // MTTS "Мин.Сигн/шум,дБ"
};

ParamDescriptor &EventRow(int32_t index) {
    const EventNormRow &where = EventNormRows[index];
    return ParameterTableOf(where.SignalKind).Rows[where.Row];
}

} // namespace

// Maps a published read pointer back to a writable one by finding the row whose Settings address
// matches it. Null for indices out of range, for an empty slot, or when no row of that signal
// kind's table holds the published settings.
ParamSettings *WritableGraphParamSettings(int32_t graphKind, int32_t signalKind) {
    if (graphKind < 0 || graphKind >= GraphKindCount || signalKind < 0 || signalKind >= 8)
        return nullptr;
    const ParamSettings *published = GraphParamSettings[graphKind][signalKind];
    const ParameterTable table = ParameterTableOf(signalKind);
    for (int32_t i = 0; published && i < table.RowCount; ++i)
        if (&table.Rows[i].Settings == published)
            return &WritableRowSettings(table.Rows[i]);
    return nullptr;
}

// Upper in EventNormRows picks the upper switch, else the lower one.
uint8_t &WritableEventApply(EventNormIndex index) {
    ParamSettings &settings = WritableRowSettings(EventRow(index));
    return EventNormRows[index].Upper ? settings.ApplyUpper : settings.ApplyLower;
}

float &WritableEventNorm(EventNormIndex index) {
    ParamSettings &settings = WritableRowSettings(EventRow(index));
    return EventNormRows[index].Upper ? settings.UpperNorm : settings.LowerNorm;
}

// Each event slot points at the switch and norm on the side its row counts.
void InitEventNormPointers() {
    for (int32_t i = 0; i < EventNormCount; ++i) {
        const EventNormRow &where = EventNormRows[i];
        const ParamSettings &settings = EventRow(i).Settings;
        EventSlots.Apply[i] = where.Upper ? &settings.ApplyUpper : &settings.ApplyLower;
        EventSlots.Norm[i] = where.Upper ? &settings.UpperNorm : &settings.LowerNorm;
    }
}

void BuildParamCatalogue() {
    // Empties every published pointer, so a rebuild leaves no slot pointing at old rows.
    std::fill(std::begin(ParamResultSlots), std::end(ParamResultSlots), nullptr);
    std::fill(&GraphSlots[0][0], &GraphSlots[0][0] + GraphKindCount * 8, nullptr);

    WritableMaskNameList().clear();
    ForgetRowAnalysisLoans();
    InitConnectionTypeLists();
    InitValueQuantizers();
    InitTimeDiagramAxes();
    InitProgramSettings();
    // Reads the precision that InitProgramSettings has just set, so it must follow it.
    SetPrecisionZeros(ProgramSettings.Precision);
    BuildSinTable();
    BuildSin2Table();
    BuildMttsTable();
    BuildPrbsTable();
    BuildNoiseTable();
    BuildMirvakTable();
    BuildSyncTable();
    // Runs last, after the builders have filled the rows it points into.
    InitEventNormPointers();
}

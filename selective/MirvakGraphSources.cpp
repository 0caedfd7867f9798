/*
 * Serves the selective graph kinds 21–36 as curves over arrays of MirvakWorkArrays, hands them to
 * result slots as curve sources, and registers the selective callbacks with the lower layers.
 */
#include "selective/MirvakGraphSources.h"

#include "engine/RandomEventAnalysis.h"
#include "engine/SstParam2.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/SlotCurves.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakRecording.h"
#include "selective/MirvakWork.h"
#include "selective/SstResultProcessing.h"

#include <algorithm>
#include <vector>

namespace {

TCurveArrays Curve(const std::vector<float> &x, const std::vector<float> &y, int32_t count) {
    // The count is cut to the shortest array and never goes below zero. The pointers stay valid
    // only until those vectors reallocate.
    const int32_t n = std::min({count, int32_t(x.size()), int32_t(y.size())});
    return {x.data(), y.data(), std::max(n, 0)};
}

} // namespace

std::optional<TCurveArrays> MirvakGraphCurve(int kind) {
    if (!SstParam)
        return std::nullopt;
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    if (kind == 21)
        return Curve(w.BinFreq, w.BinLevel, w.BinCount);
    if (kind == 22)
        return Curve(w.BinFreq, w.BinWeighted, w.BinCount);
    // A kind's place here is kind − 23, so kind 32 is LineAtt; the order must follow the kind
    // numbering.
    const std::vector<float> *points[] = {&w.Afc,       &w.R,         &w.X, &w.ZMod,    &w.ZPhase,    &w.MismatchA,
                                          &w.MismatchK, &w.C,         &w.L, &w.LineAtt, &w.LinePhase, &w.LineVelocity,
                                          &w.LineZMod,  &w.LineZPhase};
    if (kind < 23 || kind >= 23 + int(std::size(points)))
        return std::nullopt;
    return Curve(w.PointFreq, *points[kind - 23], w.PointCount);
}

void PublishMirvakCurves() {
    const ParameterTable table = ParameterTableOf(6);
    for (int32_t i = 0; i < table.RowCount; ++i) {
        const int kind = table.Rows[i].GraphKind;
        // Only the rows whose graph kind is selective get a source.
        if (kind < 21 || kind > 36)
            continue;
        // The lambda keeps only the kind and rereads the work arrays on each call, so later passes
        // show.
        SetSlotCurveSource(table.Rows[i].MaskSlot, [kind] {
            const std::optional<TCurveArrays> curve = MirvakGraphCurve(kind);
            return curve ? TCurve{curve->X, curve->Y, curve->Count} : TCurve{};
        });
    }
}

void RegisterMirvakServices() {
    GraphSources.Selective = MirvakGraphCurve;
    // With no result holder, the bin lookup answers −1.
    GraphSources.SelectiveFindBin = [](float frequency) { return SstParam ? SstParam->FindBin(frequency) : -1; };
    MirvakResultProcessing = ProcessMirvakResult;
    RegisterMirvakRecording();
}

/*
 * Saves the whole selective work state into one shared record and returns a closure that writes it
 * back. SetAsideMirvakWork copies the flags, leads values, snapshot, work record, selection
 * frequency, AFC reference, pass state, clip flags and band figures, and takes the result holder
 * out of SstParam, leaving it null. PutBack restores each, deletes whatever holder SstParam then
 * has and reinstates the kept one. The calibration page repaints only when a restored flag differs
 * from the one in force.
 */
#include "selective/MirvakWorkAside.h"

#include "engine/SstParam2.h"
#include "link/Library.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakPassNote.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "selective/SstSettingsSnapshot.h"
#include "state/MirvakGrid.h"

#include <QString>

#include <array>
#include <memory>
#include <utility>

namespace {

constexpr std::size_t FlagCount = 6;

struct TMirvakWorkInForce {
    std::array<int32_t, FlagCount> Flags{};
    float LeadsCapacitance = 0, LeadsInductance = 0, LeadsResistance = 0;
    QString CalibrationRefusal;
    TMirvakSnapshot Snapshot;
    TMirvakWorkArrays Work;
    float SelectionFreq = 0;
    float AfcReference = 0;
    bool PassUnderWay = false;
    bool ItemClipped = false, PassClipped = false, Overload = false;
    std::unique_ptr<TSST_Param2> Holder;
    double Quantum = 0, TopFreq = 0, LowestFreq = 0;
    int32_t PointsPerBand = 0;
};

void PutBack(TMirvakWorkInForce &kept) {
    const std::array<int32_t *, FlagCount> flags = MirvakCalibrationFlags();
    bool flagsChanged = false;
    for (std::size_t i = 0; i < FlagCount; ++i)
        flagsChanged = std::exchange(*flags[i], kept.Flags[i]) != kept.Flags[i] || flagsChanged;
    MirvakLeadsCapacitance = kept.LeadsCapacitance;
    MirvakLeadsInductance = kept.LeadsInductance;
    MirvakLeadsResistance = kept.LeadsResistance;
    MirvakCalibrationRefusal = kept.CalibrationRefusal;
    MirvakSnapshot = kept.Snapshot;
    MirvakWorkArrays = kept.Work;
    MirvakSelectionFreq = kept.SelectionFreq;
    RestoreMirvakAfcReference(kept.AfcReference);
    RestoreMirvakPassUnderWay(kept.PassUnderWay);
    MirvakItemClipped = kept.ItemClipped;
    MirvakPassClipped = kept.PassClipped;
    MirvakOverload = kept.Overload;
    // The holder the playback measured into is deleted; release hands the kept one to SstParam, so
    // a second call of the closure finds it empty and leaves SstParam null.
    DeleteSstParam();
    SstParam = kept.Holder.release();
    MirvakQuantum = kept.Quantum;
    MirvakTopFreq = kept.TopFreq;
    MirvakLowestFreq = kept.LowestFreq;
    MirvakPointsPerBand = kept.PointsPerBand;
    if (flagsChanged)
        NoteMirvakCalibrationChanged();
}

} // namespace

std::function<void()> SetAsideMirvakWork() {
    // Shared so that the returned std::function, which must be copyable, can hold a record owning
    // a unique_ptr.
    auto kept = std::make_shared<TMirvakWorkInForce>();
    const std::array<int32_t *, FlagCount> flags = MirvakCalibrationFlags();
    for (std::size_t i = 0; i < FlagCount; ++i)
        kept->Flags[i] = *flags[i];
    kept->LeadsCapacitance = MirvakLeadsCapacitance;
    kept->LeadsInductance = MirvakLeadsInductance;
    kept->LeadsResistance = MirvakLeadsResistance;
    kept->CalibrationRefusal = MirvakCalibrationRefusal;
    kept->Snapshot = MirvakSnapshot;
    kept->Work = MirvakWorkArrays;
    kept->SelectionFreq = MirvakSelectionFreq;
    kept->AfcReference = MirvakAfcReference();
    kept->PassUnderWay = MirvakPassUnderWay();
    kept->ItemClipped = MirvakItemClipped;
    kept->PassClipped = MirvakPassClipped;
    kept->Overload = MirvakOverload;
    // SstParam is left null, so whatever runs next must set up a holder of its own.
    kept->Holder.reset(std::exchange(SstParam, nullptr));
    kept->Quantum = MirvakQuantum;
    kept->TopFreq = MirvakTopFreq;
    kept->LowestFreq = MirvakLowestFreq;
    kept->PointsPerBand = MirvakPointsPerBand;
    return [kept] { PutBack(*kept); };
}

/*
 * Connects the frequency and level masters to the rest of the program. It rescales their plans
 * when the maximum frequency changes, ends their runs when a measurement or a layer ends, and
 * installs their entry points into the layer, dispatch and recording tables. Each Rescale call
 * stops the master's run before it writes the plan.
 */
#include "settings/Masters.h"

#include "engine/MasterParam.h"
#include "engine/evaluation/DispatchTargets.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/LayerRuns.h"
#include "storage/recording/RecordingServices.h"

namespace {

// A master's band back to SampleRate / 1024 .. MaxFrequency, at least 0.3 kHz on the types above 5.
void ResetMasterBand(MasterBlock &master) {
    const TDeviceSettings &s = *DeviceSettings;
    // Same bounds as ResetMeterBand, but written into the master's band fields instead of the
    // meter's.
    float f0 = s.SampleRate / 1024;
    if (s.ConnectionType > 5 && f0 < 0.3f)
        f0 = 0.3f;
    master.BandF0 = f0;
    master.BandF1 = s.MaxFrequency;
}

} // namespace

void RescaleMasterFreq(double r) {
    StopMasterFreq();
    MasterBlock &master = WritableDeviceSettings().MasterF;
    // Only the SetRowCount rows of the plan are scaled. The range start and step scale by the same
    // r, so r = 2 turns a 10 kHz step into 20.
    const int rows = SetRowCount(master);
    for (int i = 0; i < rows; ++i)
        master.Set[i].Value = float(master.Set[i].Value * r);
    master.RangeStart = float(master.RangeStart * r);
    master.RangeStep = float(master.RangeStep * r);
    ResetMasterBand(master);
}

void RescaleMasterLev(double r) {
    StopMasterLev();
    MasterBlock &master = WritableDeviceSettings().MasterL;
    ResetMasterBand(master);
    master.SinValue = float(master.SinValue * r);
}

void EndMastersRuns() {
    EndMasterRun(MasterFreqKind);
    EndMasterRun(MasterLevKind);
    DeleteMasterParams();
}

void EndMasterRunsOf(SettingsLayerKind layer) {
    for (const TMasterKind *kind : {&MasterFreqKind, &MasterLevKind})
        if (BlockOf(*kind).State > 0 && kind->Run->Layer == layer)
            StopMaster(*kind);
}

void RegisterMasterServices() {
    LayerRuns().EndRunsOf = EndMasterRunsOf;
    TDispatchTargets &targets = DispatchTargets();
    targets.UpdateMasterParams = [] {
        UpdateMasterFreqParam();
        UpdateMasterLevParam();
    };
    targets.MasterFrameHooks = [] {
        MasterFreqFrameHook();
        MasterLevFrameHook();
    };
    TRecordingServices &recording = RecordingServices();
    recording.LevelMasterStepLevel = LevelMasterStepLevel;
    recording.RestoreLevelMasterStep = RestoreLevelMasterStep;
    recording.ResetMasterFreqRun = ResetMasterFreqRun;
    recording.ResetMasterLevRun = ResetMasterLevRun;
}

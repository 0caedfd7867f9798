#pragma once

// A frequency or level master's manual run in demonstration mode, as the user sets one up on its page: two marked
// plan values in a narrow band, the master's own SIN, the run's curve row not analysed and the user's averaging
// interval, both of which the run lends itself while it goes on.

#include "engine/MasterParam.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "settings/Masters.h"
#include "state/DeviceSettingsWrite.h"

#include <cstdint>
#include <span>

struct MasterCase {
    const char *name;
    bool level;
    int graphKind; // the graph of the run's curve; its SIN row is the row the run lends
    float plan[2];
    float sinValue; // the frequency master's SIN level, the level master's SIN frequency
};

inline const MasterCase FrequencyRun{"frequency", false, 18, {2.0f, 5.0f}, -10.0f};
inline const MasterCase LevelRun{"level", true, 19, {-20.0f, -10.0f}, 3.0f};

// The user's averaging interval; a run measures with 0 and gives it back at its end.
inline constexpr int32_t UsersInterval = 30;

inline MasterBlock &WritableMaster(const MasterCase &c) {
    return c.level ? WritableDeviceSettings().MasterL : WritableDeviceSettings().MasterF;
}

inline ParamSettings &MasterCurveRow(const MasterCase &c) {
    return *WritableGraphParamSettings(c.graphKind, 1);
}

// A manual run over the plan's values, all marked, in a narrow band, with the master's own SIN at `sinValue`.
inline void PlanManualMasterRun(MasterBlock &m, std::span<const float> plan, float sinValue) {
    int8_t rows = 0;
    for (float value : plan)
        m.Set[rows++] = {value, 1};
    m.SetCount = rows;
    m.Source = 0;
    m.SinOn = 1;
    m.SinValue = sinValue;
    m.BandType = 0;
    m.AutoByTime = 0;
}

inline void PrepareMasterRun(const MasterCase &c) {
    PlanManualMasterRun(WritableMaster(c), c.plan, c.sinValue);
    MasterCurveRow(c).Analyse = 0;
    WritableDeviceSettings().AveragingInterval = UsersInterval;
}

inline void StartMasterRun(const MasterCase &c) {
    c.level ? StartMasterLev() : StartMasterFreq();
}

inline void StopMasterRun(const MasterCase &c) {
    c.level ? StopMasterLev() : StopMasterFreq();
}

// The run's characteristic has a point: the frames of its first step reached the analysis.
inline bool MasterRunMeasured(const MasterCase &c) {
    const TMaster_Param *characteristic = c.level ? LevelMasterParam : FreqMasterParam;
    return characteristic && characteristic->ArrayCount >= 1 && MasterCurveRow(c).Analyse == 1;
}

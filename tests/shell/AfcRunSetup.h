#pragma once

#include "state/DeviceSettings.h"

#include <span>

// The settings of an AFC run on the simulated instrument at connection type 4 (generator and meter at one
// end of a line, the generator on), B = 0.1 kHz, over the plan's frequencies (kHz); the 1024 kHz range is
// the caller's, through the main window's frequency panel.
inline void SetAfcRun(TDeviceSettings &s, std::span<const float> plan) {
    s.ConnectionType = 4;
    // The simulated instrument plays the generator's level words straight into the converter: on the
    // input range of -5 dB the line's attenuation reads about 17 dB, inside the graph's default range.
    s.MaxLevelIndex = 2;
    s.AutoMaxLevel = 0;
    s.AveragingInterval = 0;
    MirvakBlock &m = s.Mirvak;
    m.SubMode = 0;
    m.SinOn = 1;
    m.SinLevel = -10;
    m.B = 0.1f;
    m.Flags = 0;
    m.Options = 0;
    m.RunState = 0;
    m.RunActive = 0;
    m.SetCount = 0;
    for (float f : plan)
        m.Set[m.SetCount++] = {f, 1};
}

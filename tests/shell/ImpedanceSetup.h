#pragma once

#include <cstdint>

// One set-up of an impedance meter on the simulated instrument: the connection type (3 balanced, 8 coaxial),
// the generator's impedance, the test level (dBm), the maximum frequency (kHz; the sample rate is 2.5 times it)
// and the input range (maximum-level index).
struct ImpedanceSetup {
    const char *name;
    int16_t connectionType;
    float ohms;
    float level;
    float maxFrequency;
    int8_t maxLevelIndex;
};

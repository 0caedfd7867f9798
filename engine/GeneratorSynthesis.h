#pragma once

#include <cstdint>

struct TDeviceSettings;

inline constexpr int32_t SynthBufferLength = 10240;

// The generator's synthesis table.
extern int16_t SynthBuffer[SynthBufferLength];

// +1 when the generator's output stage is raised, -1 when lowered, 0 otherwise; sent with the
// generator commands. What the last command chose: the analysis of a block takes the stage from the
// block's own settings (OutputStageOf), since a later command (the mute at Stop) and a playback change
// this one without changing what a block was measured with.
extern int16_t GenRangeStep;

// The thresholds of the output-stage choice by signal: the amplitude of its peak (volts per unit code) and
// the largest code the direct stage takes.
struct TStageLimits {
    float Amplitude, Limit;
};
inline constexpr TStageLimits SingleToneLimits = {1.0f, 10952};
inline constexpr TStageLimits TwoToneLimits = {0.7071f, 7744.159f};
inline constexpr TStageLimits ManyToneLimits = {0.3162f, 3463.02f};

// An output stage and the amplitude code for that stage.
struct TOutputStage {
    int32_t Code;
    int16_t Step;
};

// The output stage that an amplitude code chooses on a connection type, with the generator's low-impedance flag.
TOutputStage ChooseOutputStage(float code, TStageLimits limits, int16_t connectionType, bool lowImpedance);

// Chooses the output stage for an amplitude code under the settings in force (code for amplitude volts, limit
// the largest code the stage takes), sets GenRangeStep and returns the code for that stage.
int32_t ChooseGenRangeStep(float code, float amplitude, float limit);

// The output stage that the generator's command chose for a signal of this level under the settings s: its
// load, reference, connection type and low-impedance flag.
int16_t OutputStageOf(const TDeviceSettings &s, float level, TStageLimits limits);

// The frequency nearest to f (kHz) whose whole number of periods fits a table of at most maxLen
// samples at fs kHz. Returns the table length (at least 1024) and gives the frequency it holds and the
// phase step of the 32-bit phase accumulator. A sample rate that is not a positive number gives a
// silent table of 1024 samples.
int16_t FitGeneratorFrequency(int16_t maxLen, float f, float fs, float &actualFrequency, uint32_t &phaseStep);

// Scales SynthBuffer by a Q14 gain; results beyond the int16 range saturate.
void ScaleWaveTable(int16_t gain);

int32_t SynthesisTableLength();

int32_t MulShift16(int16_t a, int16_t b, int32_t s);

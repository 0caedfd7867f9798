#pragma once

#include "engine/BlockProcessing.h"
#include "engine/DslRatePotential.h"
#include "engine/EngineBuffers.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/LineAnalysis.h"
#include "engine/NoiseMeasurement.h"
#include "engine/PrbsMeasurement.h"
#include "engine/SpectrumAveraging.h"

#include <vector>

// What the analysis of a block reads besides the block, its settings and the impedance meter's state: what the
// blocks before it left. The averages (the spectrum's and its clock, the multitone's line phases, the
// reflectogram, the phasogram), what recognition saw last, the SIN level's statistics, the NOISE run's count,
// and the results kept from earlier measurements that later ones read (the noise spectrum, the line response,
// the cable's length and type, the loop resistance and the capacitance, and whether they were fresh). A
// recording carries it at the start of its first block, so that a playback of a recording started while a mode
// was measuring reads that block, and the ones after it, as they were read live.
struct TAnalysisCarry {
    int32_t SignalKind = 0;
    TLastRecognition LastRecognition;
    TSinLevelStats SinLevelStats;
    int32_t AveragingContinues = 0;
    TAveragingClock Clock;
    std::vector<float> AveragedPower;
    float LinePhase[MaxCombLines] = {};
    std::vector<float> Reflectogram; // the averaged one
    TPrbsTailModel PrbsTail;
    TPhasogramState Phasogram;
    std::vector<float> BandNoiseCurve;     // the phasogram's averaged levels, its band ...
    std::vector<float> WeightedNoiseCurve; // ... and weighted
    TNoiseRunMemory NoiseRun;
    TNoiseReference NoiseReference;
    TLineAfc LineAfc;
    float CableLengthKm = NoValue;
    int32_t CableModelIndex = 2;
    TStampedValue LoopResistance;
    TStampedValue Capacitance102;
    TReferenceFreshness Freshness;
};

// What is in force now.
TAnalysisCarry AnalysisCarryInForce();
// What was in force when the newest block's analysis began, noted by ProcessBlock before it reads anything.
const TAnalysisCarry &AnalysisCarryAtBlockStart();
void NoteAnalysisCarryAtBlockStart();
// Puts a carried state in force for the next block; arrays longer than the engine's are cut to them.
void RestoreAnalysisCarry(const TAnalysisCarry &carry);
// As the program starts: no average under way, nothing recognised, no result kept.
void ResetAnalysisCarry();

#pragma once

#include "state/DeviceSettings.h"

#include <cstddef>
#include <vector>

// The ranges that the settings pages offer for the fields of the settings record. The pages bound their
// edits with them, and a configuration load puts a file's value into force within the same range
// (BringSettingsIntoBounds), so that what a damaged or hand-edited file holds is never used as it is.

struct SettingRange {
    double Min;
    double Max;
};

inline constexpr int16_t MaxConnectionType = 12;
inline constexpr int GeneratorReferencePresets = 5; // items of the generator's reference list
inline constexpr int MeterReferencePresets = 6;     // items of the meter's reference list
inline constexpr int MaxLevelItems = 4;             // items of the meter's maximum-level list
inline constexpr int16_t MaxExchangeMode = 2;       // 0 forbidden, 1 allowed, 2 raised reliability

// Levels and impedances, which the remote link's value codes cover as well.
inline constexpr SettingRange ReferenceLevelRange{-60, 40};   // dBm, generator and meter
inline constexpr SettingRange LoadImpedanceRange{30, 1500};   // Ohm, generator and meter
inline constexpr SettingRange ControlLevelRange{-40, 20};     // dBm, the remote link's control multitone
inline constexpr SettingRange LminRange{-140, 80};            // dBm0
inline constexpr SettingRange MinSnrRange{-10, 80};           // dB
inline constexpr SettingRange EventMergeRange{0.1, 10};       // s
inline constexpr SettingRange CableVelocityRange{1, 300};     // m/us
inline constexpr SettingRange GeneratorLevelRange{-100, 100}; // dBm0, before the generator's own limits

// The generator's frequency grids are fractions of the sample rate, 2.5 times the maximum frequency.
inline constexpr int Sin2ToneGap = 4; // grid steps between the two SIN2 tones
inline constexpr int MttsMinTones = 3;
inline constexpr int MttsMaxTones = 255;
inline constexpr int MttsMaxSpacingSteps = 32;

// The presentation step is at most an eighth of the spectrum's size in spectrum steps.
inline constexpr int32_t SpectrumSizePerStepIndex = 8;
// The phasogram's reference frequency, kHz, from the lowest to this fraction of the maximum frequency.
inline constexpr double PhasogramLowestRef = 0.001;
inline constexpr double PhasogramRefPerMaxFrequency = 0.001;

inline constexpr int32_t MasterMaxRangePoints = 1000;
// The masters' step interval, s: the pages raise it further to what the block size needs.
inline constexpr int32_t MasterShortestInterval = 3;
inline constexpr int32_t MasterLongestInterval = 3599;

inline constexpr int32_t MirvakMaxRangePoints = 340;
inline constexpr int8_t MirvakLowestSubMode = -1;
inline constexpr int8_t MirvakHighestSubMode = 8;
inline constexpr SettingRange MirvakBandRange{0.001, 0.5};       // kHz, the selection band
inline constexpr SettingRange MirvakAfcCalRange{-140, 140};      // dB
inline constexpr SettingRange MirvakLoadRange{30, 3000};         // Ohm
inline constexpr SettingRange MirvakCableLengthRange{1, 100000}; // m

inline constexpr int8_t SyncEdgeModes = 4;
inline constexpr double SyncDelayMax = 1000000; // us, each edge mode's delay
inline constexpr int32_t SyncCountMax = 10000;

// Every bounded field of the record brought into its range, and what follows from a field that moved
// recomputed (the MTTS last frequency, the presentation step). Frequencies are bounded by the maximum
// frequency, the presentation step by the spectrum size; both are taken as they stand, so the loads make
// them valid first. A float that is no finite number is left to the loads, which give it the key's default.
// Returns the offsets of the fields it moved, so that a load can tell which of a file's values were out of
// range.
std::vector<std::size_t> BringSettingsIntoBounds(TDeviceSettings &settings);

/*
 * Holds the link's shared state (packet layer, emulator, emulator waveform, calibration flag,
 * frequency-correction table) and turns DeviceSettings into the small integer codes that the mode
 * and generator packets carry. Fixed tables map sample rate, impedance, maximum-level index and
 * connection type to codes, with a fallback for anything outside them. For the generator,
 * GenAmplitude chooses GenRangeStep from the level, and CalibrKoef_set reads the calibration row
 * of that step, so the amplitude code must be worked out before the calibration is read.
 * PrepareOutputRange then applies GenRangeStep to the BC board's attenuator bit.
 */
#include "link/Library.h"

#include "engine/Calibration.h"
#include "engine/EngineBuffers.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/LevelConversion.h"
#include "link/Dspio9.h"
#include "link/Emulator.h"
#include "link/Ft_spi.h"
#include "link/LibraryPackets.h"
#include "platform/CommandWait.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

TDspIo9 *DspIo = nullptr;
TEmulator *Emulator = nullptr;
std::int32_t EmuGenMode = 0;
std::int16_t GenCalibrationMode = 1;
std::int16_t FreqCorrTable[FreqCorrTableLength] = {};

bool ConnectionOpen() {
    return DspIo != nullptr || Emulator != nullptr;
}

// Either source is enough: the link inside its window procedure, or the emulator handing a block
// over.
bool ConnectionDelivering() {
    return (DspIo && DspIo->InWindowProcedure()) || (Emulator && Emulator->HandingOver());
}

namespace {

// Sample rates (kHz) above which each code applies; below the last one the code is 10.
constexpr std::array<float, 10> SampleRateSteps = {10000, 5000, 2500, 1250, 625, 312, 156, 78, 39, 19};

struct ImpedanceCode {
    int ohms;
    std::int16_t code;
};
constexpr std::array<ImpedanceCode, 5> GenImpedanceCodes = {{{75, 0}, {100, 1}, {120, 3}, {135, 4}, {600, 6}}};
constexpr std::array<ImpedanceCode, 5> MeterImpedanceCodes = {{{75, 6}, {100, 1}, {120, 2}, {135, 3}, {600, 5}}};
constexpr std::int16_t OtherImpedanceCode = 1;

constexpr std::array<float, 4> MeterScaleLevels = {35, 15, -5, -25};
constexpr float OtherMeterScaleLevel = -5;
constexpr std::array<std::int16_t, 4> InputRangeCodes = {3, 0, 1, 2};

std::int16_t ImpedanceCodeOf(float ohms, const std::array<ImpedanceCode, 5> &table) {
    const std::int64_t rounded = RoundCode(ohms);
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const ImpedanceCode &e) { return e.ohms == rounded; });
    return found != table.end() ? found->code : OtherImpedanceCode;
}

} // namespace

// The first step the rate lies strictly above gives the code, so a rate equal to a step takes the
// next code. For example, 3000 and 5000 both give 2, and 10 gives 10.
std::int16_t SampleRateCode() {
    const float fs = DeviceSettings->SampleRate;
    for (std::size_t i = 0; i < SampleRateSteps.size(); ++i)
        if (fs > SampleRateSteps[i])
            return std::int16_t(i);
    return std::int16_t(SampleRateSteps.size());
}

// Types 4, and those above 5 other than 11, have no impedance choice and give 0, as does a
// low-impedance generator. Otherwise the impedance is rounded first, so 119.6 ohms gives 120 and
// code 3, and a value not in the table gives 1.
std::int16_t GenImpedanceCode() {
    const std::int16_t type = DeviceSettings->ConnectionType;
    if (type == 4 || (type > 5 && type != 11))
        return 0;
    return DeviceSettings->GenLowImpedance ? 0 : ImpedanceCodeOf(DeviceSettings->GenImpedance, GenImpedanceCodes);
}

// The meter scale level is refreshed on every call, before any early return. Types 4, and those
// above 5 other than 12, give 6, the same code as a high-impedance meter.
std::int16_t MeterImpedanceCode() {
    SetMeterScaleLevel();
    const std::int16_t type = DeviceSettings->ConnectionType;
    if (type == 4 || (type > 5 && type != 12))
        return 6;
    return DeviceSettings->MeterHighImpedance ? 6
                                              : ImpedanceCodeOf(DeviceSettings->MeterImpedance, MeterImpedanceCodes);
}

void SetMeterScaleLevel() {
    const int index = DeviceSettings->MaxLevelIndex;
    EngineBuffers.MeterScaleLevel = index >= 0 && index < 4 ? MeterScaleLevels[index] : OtherMeterScaleLevel;
}

// An index outside 0..3 goes out unchanged as the code, whereas the scale level falls back to -5
// for it.
std::int16_t InputRangeCode() {
    const int index = DeviceSettings->MaxLevelIndex;
    return index >= 0 && index < 4 ? InputRangeCodes[index] : std::int16_t(index);
}

// high is true for sample-rate codes 7 to 10, that is, rates of 156 kHz and below.
PathCodes PathCodesFor(std::int16_t s) {
    const std::int16_t high = s > 6;
    switch (DeviceSettings->ConnectionType) {
    case 2:
    case 3:
    case 4:
        return {3, 6, std::int16_t(high ? 6 : 1)};
    case 5:
        return {5, std::int16_t(high ? 5 : 1), std::int16_t(high ? 6 : 1)};
    case 7:
    case 8:
    case 10:
        return {8, 6, 0};
    case 9:
        return {9, 6, 0};
    default:
        return {3, 6, 1};
    }
}

std::int16_t ConnectionModeCode() {
    const std::int16_t type = DeviceSettings->ConnectionType;
    if (type == 10)
        return 8;
    if (type == 11 || type == 12)
        return 9;
    return type;
}

// The row depends on GenRangeStep, so the step must already have been chosen for the level. The
// row's words are then adjusted for the sample rate.
void CalibrKoef_set(GenCalibration &out, float maxFrequency, bool bcPath) {
    const TCalibrationRow row = ReadCalibrationRow(CalibrationIndex(maxFrequency, bcPath ? 1 : 0, 0, GenRangeStep));
    out = {row.c0, row.c1, row.c2};
    AdjustCalibration(DeviceSettings->SampleRate, out.k0, out.k1, out.k2);
}

GenCalibration CurrentGenCalibration() {
    GenCalibration calibration;
    CalibrKoef_set(calibration, DeviceSettings->MaxFrequency, BcGeneratorPath(DeviceSettings->ConnectionType));
    return calibration;
}

// x runs from 0 to 511/1024 of the sample rate. k0 is an offset from 8192 (1.0 in Q13), so
// all-zero words weight curve 0 by 8192 alone.
void CalcFreqCorrTable(std::int16_t k0, std::int16_t k1, std::int16_t k2) {
    for (int i = 0; i < FreqCorrTableLength; ++i) {
        const float x = float(i) / 1024;
        const double gain =
            double(PassbandCurve0(x)) * (k0 + 8192) + double(PassbandCurve1(x)) * k1 + double(PassbandCurve2(x)) * k2;
        FreqCorrTable[i] = std::int16_t(std::clamp<std::int64_t>(RoundCode(gain), INT16_MIN, INT16_MAX));
    }
}

// Each call rebuilds FreqCorrTable from the current calibration, overwriting the shared table. For
// example, a phase step of 0x40000000 (a quarter of the sample rate) reads entry 256, where 8192
// leaves the code as it is and 4096 halves it.
std::int16_t CalcDacCode(float level, std::uint32_t phaseStep) {
    const std::int64_t code =
        GenAmplitude(level, DeviceSettings->GenImpedance, DeviceSettings->GenRef, DeviceSettings->ConnectionType,
                     DeviceSettings->GenLowImpedance, SingleToneLimits.Amplitude, SingleToneLimits.Limit);
    const GenCalibration k = CurrentGenCalibration();
    CalcFreqCorrTable(k.k0, k.k1, k.k2);
    const std::uint32_t entry = std::min<std::uint32_t>(phaseStep >> 22, FreqCorrTableLength - 1);
    const std::int64_t corrected = (FreqCorrTable[entry] * code) >> 13;
    return std::int16_t(std::clamp<std::int64_t>(corrected, INT16_MIN, INT16_MAX));
}

std::int32_t GenAmplitude(float level, float R, float ref, std::int32_t connectionType, bool lowImpedance,
                          float amplitude, float limit) {
    return ChooseGenRangeStep(LevelToCode(level, R, ref, connectionType, lowImpedance), amplitude, limit);
}

// Without the SPI link, or off the BC path, the range word is GenRangeStep unchanged and the board
// is not touched.
std::int16_t PrepareOutputRange() {
    const std::int16_t type = DeviceSettings->ConnectionType;
    if (!FtSpi || !BcGeneratorPath(type))
        return GenRangeStep;
    if (!FtSpi->BusBC)
        FtSpi->SelectBusBC(true);
    // On the BC path, step 1 is carried by the board's attenuator, so the packet's range word is 0
    // for it.
    const std::int16_t range = GenRangeStep == 1 ? 0 : GenRangeStep;
    std::int32_t value = 0;
    if (!FtSpi->ReadRegs(RelayRegister, TFT_SPI::BcBoardChip, 1, &value)) {
        // Without the register's value the other relay bits cannot be kept: leave the register alone.
        ShowI2CError();
        return range;
    }
    // Only the attenuator bit is changed: steps below 1 set it, step 1 clears it, and other steps
    // keep the bit as read.
    std::int32_t wanted = value;
    if (GenRangeStep < 1)
        wanted |= AttenuatorBit;
    else if (GenRangeStep == 1)
        wanted &= ~AttenuatorBit;
    // The register is written only when the bit actually changes, and the relay is then given time
    // to settle.
    if (wanted != value) {
        if (!FtSpi->WriteReg(RelayRegister, TFT_SPI::BcBoardChip, wanted))
            ShowI2CError();
        WaitServingWindows(RegisterSettleMs);
    }
    return range;
}

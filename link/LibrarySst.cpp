/*
 * Sends the DSP its sweep setup for the Mirvak run, built from the device settings. With no run
 * active, an empty setup goes out. Otherwise the code derives the points per band and the phase
 * unit, mode codes from SubMode, and a settle or repeat count chosen by sample rate. It then sends
 * a DAC level for every planned step along with the step and level arrays. In sub-modes 0 and -1
 * with the sine on, a second setup carries the generator's shift. Demo mode only switches the
 * emulator's generator mode.
 */
#include "link/Library.h"

#include "link/Dspio9.h"
#include "link/LibraryPackets.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

// The plan count is clamped to MirvakPlanCapacity before use, and the levels are recomputed on
// every call from SinLevel and each step.
std::int32_t MirvakPlanCount = 0;
std::uint32_t MirvakPlanSteps[MirvakPlanCapacity] = {};
std::int16_t MirvakPlanLevels[MirvakPlanCapacity] = {};
// Set on each active call to SampleRate / B, rounded and clamped to int32; 0 when B is not
// positive.
std::int32_t MirvakPointsPerBand = 0;

namespace {

// Indexed by the first j with 2^(j + 2) x 2.5 + 1 > SampleRate; the last value holds beyond the table.
constexpr std::array<int, 11> AfcSettleSamples = {12, 12, 12, 12, 12, 12, 13, 10, 9, 9, 9};
// Used when FirstRateIndex returns -1, i.e. for sample rates of 10241 or more.
constexpr int AfcSettleBeyond = 12;
// Chosen by the same index for sub-modes 3 to 8; e.g. SampleRate 20 gives j = 1 (8 x 2.5 + 1 = 21
// > 20), so 60 repeats and 12 settle samples.
constexpr std::array<int, 11> ImpedanceRepeats = {120, 60, 30, 17, 9, 5, 3, 2, 2, 2, 2};
constexpr int ImpedanceRepeatsBeyond = 2;

// A spectrum shift: its phase step and sign, used only when its option bit is set and its frequency is
// positive.
struct Shift {
    std::int16_t sign = 1;
    std::uint32_t phase = 0;
};

// Gives the default {1, 0} when the option bit is clear or the frequency is not positive, which
// includes NaN because of the negated test. The sign is +1 with directBit set, else -1.
Shift ShiftOf(int onBit, int directBit, float frequency) {
    const std::int32_t options = DeviceSettings->Mirvak.Options;
    if (!(options & onBit) || !(frequency > 0))
        return {};
    return {std::int16_t(options & directBit ? 1 : -1), PhaseStepOf(frequency, DeviceSettings->SampleRate)};
}

// Thresholds run 11, 21, 41 ... 10241 for j = 0 to 10; -1 past the last one, e.g. for 48000.
int FirstRateIndex() {
    const float fs = DeviceSettings->SampleRate;
    for (int j = 0; j <= 10; ++j)
        if (std::ldexp(1.0, j + 2) * 2.5 + 1 > fs)
            return j;
    return -1;
}

bool Refused() {
    return CommandRefused(NotIssued("R9_setSST"));
}

} // namespace

// Returns true without touching the DSP in demo mode, with no DspIo, or when no point per band
// results. Returns false only when a SetSst call fails.
bool R9_setSST() {
    if (DemoMode()) {
        EmuGenMode = EmuGenSelective;
        return true;
    }
    if (!DspIo)
        return true;
    const MirvakBlock m = DeviceSettings->Mirvak;
    // An idle run still sends a default setup so the DSP leaves any earlier sweep.
    if (m.RunActive == 0)
        return DspIo->SetSst(SstSetup(), nullptr, nullptr) || Refused();

    const double fs = DeviceSettings->SampleRate;
    const double points = m.B > 0 ? fs / m.B : 0;
    MirvakPointsPerBand = std::int32_t(std::clamp<std::int64_t>(RoundCode(points), 0, INT32_MAX));
    const std::int32_t n = MirvakPointsPerBand;
    // n is 0 when B is not positive or exceeds twice the sample rate; nothing is sent then.
    if (n == 0)
        return true;
    // The step that wraps a 32-bit phase once in n samples, e.g. n = 1000 gives 4294967.
    const std::uint32_t unit = std::uint32_t(4294967296.0 / n);
    const Shift meter = ShiftOf(0x01, 0x02, m.FcM);
    const Shift generator = ShiftOf(0x40, 0x80, m.FcG);

    SstSetup s;
    s.first = unit;
    s.second = n;
    const int sub = m.SubMode;
    const std::int16_t runKind = MirvakRunsContinuously(m) ? 2 : 1;
    // Sub-modes outside -1 to 8 leave p3 and p4 at the defaults of SstSetup.
    if (sub == 0 || sub == 1 || sub == 2 || sub == 3 || sub == 7 || sub == 8)
        s.p3 = runKind;
    else if (sub == -1 || (sub >= 4 && sub <= 6))
        s.p3 = 1;
    if (sub >= -1 && sub <= 8)
        s.p4 = sub <= 0 ? 0 : sub == 1 ? 2 : sub == 2 ? 3 : 1;
    const int j = FirstRateIndex();
    if (sub == 0 || sub == -1) {
        const int v = j >= 0 ? AfcSettleSamples[j] : AfcSettleBeyond;
        // Below 1024 points the settle count scales with 1024 / fs, e.g. v = 12 and fs = 20 give
        // ceil(614.4) = 615. Otherwise it is ceil((v + 1) / B). Either result is clamped into
        // int16.
        const double p7 = n < 1024 ? std::ceil(v * 1024.0 / fs) : std::ceil((v + 1) / double(m.B));
        s.p7 = std::int16_t(std::clamp(p7, 0.0, 32767.0));
    } else if (sub >= 3 && sub <= 8) {
        s.p6 = std::int16_t(j >= 0 ? ImpedanceRepeats[j] : ImpedanceRepeatsBeyond);
    }

    const int count = std::clamp(MirvakPlanCount, 0, MirvakPlanCapacity);
    for (int i = 0; i < count; ++i)
        MirvakPlanLevels[i] = CalcDacCode(m.SinLevel, MirvakPlanSteps[i]);
    s.p5 = PrepareOutputRange();
    s.p8 = 1500;
    s.p9 = 300;
    s.p10 = 1000;
    s.count = count;
    s.p12 = meter.sign;
    s.p13 = meter.phase;
    if (!DspIo->SetSst(s, MirvakPlanSteps, MirvakPlanLevels))
        return Refused();

    // Sent only after the main setup succeeded; g keeps SstSetup defaults except the fields set
    // here.
    if ((sub == 0 || sub == -1) && m.SinOn) {
        SstSetup g;
        g.p3 = 4;
        g.p4 = s.p4;
        g.p5 = s.p5;
        g.p12 = generator.sign;
        g.p13 = generator.phase;
        if (!DspIo->SetSst(g, nullptr, nullptr))
            return Refused();
    }
    return true;
}

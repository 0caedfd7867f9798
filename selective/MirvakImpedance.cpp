#include "selective/MirvakImpedance.h"

#include "engine/EngineMath.h"
#include "engine/GeneratorSourceResistance.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/LevelConversion.h"
#include "engine/ResultSlots.h"
#include "engine/SignalPath.h"
#include "engine/SstParam2.h"
#include "platform/NoValue.h"
#include "selective/LineParameters.h"
#include "selective/MirvakImpedanceComplex.h"
#include "selective/MirvakImpedancePhaseTable.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakWork.h"
#include "selective/SstItemMath.h"
#include "selective/SstSettingsSnapshot.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

float MirvakLeadsCapacitance = 2.0e-7f;
float MirvakLeadsInductance = 0.00015f;
float MirvakLeadsResistance = 0.67f;
QString MirvakCalibrationRefusal;

namespace {

enum : int32_t { SubOpenCal = 4, SubShortCal = 5, SubLoadCal = 6, SubOpenLine = 7, SubShortLine = 8 };

constexpr double TwoPi = 2 * std::numbers::pi;
constexpr float BalancedLeadsCapacitance = 1.5e-7f;
constexpr float LeadsCapacitance = 2.0e-7f;
constexpr float LeadsInductance = 0.00015f;
constexpr float LeadsResistance = 0.67f;
// The level of an impedance point: the item's power level plus the detector's fixed corrections, dB.
constexpr float ImpedanceLevelCorrection = 1.7609f + 0.026f - 0.063f;
// Below this share of the sample rate the calibrations leave the reactive values out.
constexpr float CalibrationLowShare = 0.04f;
constexpr float ReactiveShare = 0.259f; // |X| above this share of |Z| counts as a capacitance or inductance
constexpr float MinModulus = 0.1f;
constexpr float MinMismatch = 0.00001f;
constexpr float Capacitance102KHz = 1.02f;
constexpr float Capacitance102Window = 0.02f;

double Wrap(double a) {
    return std::remainder(a, TwoPi);
}

// The phase step (degrees) of the selective tone's output stage when it was raised (+1) or lowered (-1).
float OutputStagePhase(const TDeviceSettings &s) {
    const int16_t stage = OutputStageOf(s, s.Mirvak.SinLevel, SingleToneLimits);
    const int16_t connectionType = s.ConnectionType;
    if (stage < 0)
        return connectionType == 3 ? -5.36f : -5.55f;
    if (stage > 0)
        return connectionType == 3 ? 0.79f : 0.28f;
    return 0;
}

bool FullPass() {
    return MirvakWorkArrays.PointCount == MirvakWorkArrays.PlanPoints && MirvakWorkArrays.PointCount > 0;
}

void SetPoint(std::vector<float> &re, std::vector<float> &im, std::size_t j, TComplex z) {
    re[j] = z.re;
    im[j] = z.im;
}

// The checks of a calibration pass. Thresholds, and why:
// - Open ends leave the instrument's shunt with the leads' stray capacitance, at most 500 pF (a lead that
//   long is no measuring lead; the MTTS meter takes the same as the most an open end shows). The divider
//   of source k tells a load from an open only up to about 25 k (there the level is 0.7 dB from an open's),
//   so an open reads at least the smaller of the two; half of that leaves room for the level and phase
//   errors of an uncalibrated path. A load far below it at any point is not an open end.
// - Shorted ends leave the leads alone: at most 10 Ohm in series with 5 uH (again the MTTS meter's bound,
//   some hundred times the ohms and inductance of the leads). More at any point is not a short.
// - A lead resistance below zero is no lead: the leads' 0.67 Ohm reads within some 0.05 Ohm at a short.
// - A known load corrects what the open and short calibrations leave of the divider's scale and phase:
//   a few per cent and a few degrees. A correction beyond 30 % (17 degrees of phase) is another load
//   (150 Ohm on a 600 Ohm set-up is a factor of 4).
constexpr float MaxStrayCapacitance = 5e-7f; // model units: 500 pF
constexpr float OpenShareOfRange = 0.5f;
constexpr float DividerRange = 25;
constexpr float MaxLeadsResistance = 10;     // Ohm
constexpr float MaxLeadsInductance = 0.005f; // model units: 5 uH
constexpr float MaxLoadCorrection = 0.3f;

float Omega(std::size_t j) {
    return float(TwoPi * MirvakWorkArrays.PointFreq[j]);
}

// The first point whose reading is plainly not an open end, or -1.
int32_t NotOpenPoint(float k, float Rsh) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    for (int32_t j = 0; j < w.PointCount; ++j) {
        const std::size_t i = std::size_t(j);
        const TComplex h = MakeComplex(w.TransferRe[i], w.TransferIm[i]);
        const float open = 1 / ComplexModulus(MakeComplex(1 / Rsh, Omega(i) * MaxStrayCapacitance));
        const float least = OpenShareOfRange * std::min(open, DividerRange * k);
        // |k h / (2 - h)| >= least, without dividing by a difference that an open makes nearly zero.
        if (!(k * ComplexModulus(h) >= least * ComplexModulus(SubtractComplex(MakeComplex(2, 0), h))))
            return j;
    }
    return -1;
}

// The first point whose reading is plainly not shorted ends, or -1.
int32_t NotShortPoint() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    for (int32_t j = 0; j < w.PointCount; ++j) {
        const std::size_t i = std::size_t(j);
        const float most = ComplexModulus(MakeComplex(MaxLeadsResistance, Omega(i) * MaxLeadsInductance));
        if (!(w.ZMod[i] <= most))
            return j;
    }
    return -1;
}

QString Kilohertz(float f) {
    return QString::number(double(f), 'g', 6);
}

QString Ohms(float r) {
    return QString::number(double(r), 'g', 4);
}

QString NoPointAbove(const char *calibration, const char *what, float lowest) {
    return QStringLiteral("Калибровка %1 не выполнена: %2 измеряется только на частотах выше %3 кГц, а в плане "
                          "таких частот нет.\nДобавьте в план частоты выше %3 кГц и повторите калибровку %1.")
        .arg(QString::fromUtf8(calibration), QString::fromUtf8(what), Kilohertz(lowest));
}

// The refusal of an open-ends pass, empty when it calibrates; fills C and X above the lowest frequency only.
QString CheckOpenPass(float k, float Rsh, float lowest, float &cp) {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    const int32_t n = w.PointCount;
    const int32_t wrong = NotOpenPoint(k, Rsh);
    std::fill_n(w.L.begin(), n, NoValue);
    bool above = false;
    for (int32_t j = 0; j < n; ++j) {
        if (w.PointFreq[std::size_t(j)] < lowest)
            w.C[std::size_t(j)] = w.X[std::size_t(j)] = NoValue;
        else
            above = true;
    }
    const float mean = MeanOfValid(w.C.data(), n);
    cp = mean == NoValue ? NoValue : mean * 1e-6f;
    const QString connect = QStringLiteral("\nРазомкните концы измерительных проводов и повторите калибровку ХХ.");
    if (wrong >= 0)
        return QStringLiteral("Калибровка ХХ не выполнена: на %1 кГц измерено %2 Ом - концы проводов не разомкнуты.")
                   .arg(Kilohertz(w.PointFreq[std::size_t(wrong)]), Ohms(w.ZMod[std::size_t(wrong)])) +
               connect;
    if (!above)
        return NoPointAbove("ХХ", "емкость проводов", lowest);
    if (cp == NoValue || cp > MaxStrayCapacitance)
        return QStringLiteral("Калибровка ХХ не выполнена: емкость на концах проводов не похожа на емкость "
                              "разомкнутых проводов.") +
               connect;
    return {};
}

// The refusal of a shorted-ends pass, empty when it calibrates; R and L stay above the lowest frequency only.
QString CheckShortPass(float lowest, float &rl, float &ll) {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    const int32_t n = w.PointCount;
    const int32_t wrong = NotShortPoint();
    std::fill_n(w.C.begin(), n, NoValue);
    for (int32_t j = 0; j < n; ++j)
        if (w.PointFreq[std::size_t(j)] < lowest)
            w.L[std::size_t(j)] = w.R[std::size_t(j)] = NoValue;
    rl = MeanOfValid(w.R.data(), n);
    const float l = MeanOfValid(w.L.data(), n);
    // Where no point shows the inductance against the resistance (X below a quarter of |Z|), the leads'
    // inductance is too small to matter at the plan's frequencies and the default stands in.
    ll = l == NoValue ? LeadsInductance : l * 0.001f;
    const QString connect = QStringLiteral("\nЗамкните концы измерительных проводов накоротко и повторите "
                                           "калибровку КЗ.");
    if (wrong >= 0)
        return QStringLiteral("Калибровка КЗ не выполнена: на %1 кГц измерено %2 Ом - концы проводов не замкнуты.")
                   .arg(Kilohertz(w.PointFreq[std::size_t(wrong)]), Ohms(w.ZMod[std::size_t(wrong)])) +
               connect;
    if (rl == NoValue)
        return NoPointAbove("КЗ", "сопротивление проводов", lowest);
    if (rl < 0)
        return QStringLiteral("Калибровка КЗ не выполнена: сопротивление замкнутых проводов получилось "
                              "отрицательным (%1 Ом).\nЗамкните концы измерительных проводов накоротко, повторите "
                              "калибровку ХХ с разомкнутыми концами, затем калибровку КЗ.")
            .arg(Ohms(rl));
    return {};
}

// The refusal of a known-load pass, empty when it calibrates; the correction of every point is filled.
QString CheckLoadPass(float load, std::vector<TComplex> &correction) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    correction.resize(std::size_t(w.PointCount));
    for (int32_t j = 0; j < w.PointCount; ++j) {
        const std::size_t i = std::size_t(j);
        correction[i] = MultiplyComplex(MakeComplex(load, 0), ReciprocalComplex(MakeComplex(w.R[i], w.X[i])));
        if (!(ComplexModulus(SubtractComplex(correction[i], MakeComplex(1, 0))) <= MaxLoadCorrection))
            return QStringLiteral("Калибровка по нагрузке не выполнена: на %1 кГц измерено %2 Ом, а не %3 Ом.\n"
                                  "Подключите к концам измерительных проводов нагрузку %3 Ом и повторите "
                                  "калибровку.")
                .arg(Kilohertz(w.PointFreq[i]), Ohms(w.ZMod[i]), Ohms(load));
    }
    return {};
}

void CompletePass(int32_t sub, float k, float Rsh) {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    const int32_t n = w.PointCount;
    const float lowest = CalibrationLowShare * DeviceSettings->SampleRate;
    switch (sub) {
    case SubOpenCal: {
        float cp = NoValue;
        MirvakCalibrationRefusal = CheckOpenPass(k, Rsh, lowest, cp);
        if (!MirvakCalibrationRefusal.isEmpty())
            return;
        ComputeOpenCalibration(k, Rsh, cp);
        MirvakLeadsCapacitance = cp;
        MirvakCalOpenValid = 1;
        break;
    }
    case SubShortCal: {
        float rl = NoValue;
        float ll = NoValue;
        MirvakCalibrationRefusal = CheckShortPass(lowest, rl, ll);
        if (!MirvakCalibrationRefusal.isEmpty())
            return;
        MirvakLeadsInductance = ll;
        MirvakLeadsResistance = rl;
        MirvakCalShortValid = 1;
        break;
    }
    case SubLoadCal: {
        std::vector<TComplex> correction;
        MirvakCalibrationRefusal = CheckLoadPass(DeviceSettings->Mirvak.LoadOhm, correction);
        if (!MirvakCalibrationRefusal.isEmpty())
            return;
        for (int32_t j = 0; j < n; ++j)
            SetPoint(w.CalLoadRe, w.CalLoadIm, MirvakPointPlace(j), correction[std::size_t(j)]);
        MirvakCalLoadValid = 1;
        break;
    }
    case SubOpenLine:
        LineCapacitanceFromOpen();
        if (MirvakZShortValid == 1) {
            LineResistanceFromShort();
            LineVelocityFromPhase();
        }
        MirvakZOpenValid = 1;
        break;
    case SubShortLine:
        LineResistanceFromShort();
        if (MirvakZOpenValid == 1) {
            LineCapacitanceFromOpen();
            LineVelocityFromPhase();
        }
        MirvakZShortValid = 1;
        break;
    default:
        return;
    }
    SnapshotMirvakSettings();
    NoteMirvakCalibrationChanged();
}

} // namespace

void MirvakCapacitance102() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    SetResult(SlotMirvakCapacitance102, NoValue);
    const int32_t n = w.PointCount;
    if (n == 1 && FullPass()) {
        if (std::fabs(w.PointFreq[0] - Capacitance102KHz) < Capacitance102Window && w.C[0] != NoValue)
            SetResult(SlotMirvakCapacitance102, w.C[0]);
        return;
    }
    for (int32_t j = 1; j < n; ++j) {
        const float f0 = w.PointFreq[std::size_t(j - 1)];
        const float f1 = w.PointFreq[std::size_t(j)];
        const float c0 = w.C[std::size_t(j - 1)];
        const float c1 = w.C[std::size_t(j)];
        if (f0 <= Capacitance102KHz && Capacitance102KHz < f1 && c0 != NoValue && c1 != NoValue) {
            SetResult(SlotMirvakCapacitance102, c0 + (c1 - c0) * (Capacitance102KHz - f0) / (f1 - f0));
            return;
        }
    }
}

void MirvakDcResistance() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    SetResult(SlotMirvakResistance, NoValue);
    const int32_t n = w.PointCount;
    const float *f = w.PointFreq.data();
    const float *r = w.R.data();
    float value = NoValue;
    if (n >= 3) {
        if (f[1] == f[0] || f[2] == f[1] || r[0] == NoValue || r[1] == NoValue || r[2] == NoValue)
            return;
        const float s1 = (r[1] - r[0]) / (f[1] - f[0]);
        const float s2 = (r[2] - r[1]) / (f[2] - f[1]);
        value = r[0] - f[0] * (s1 - (s2 - s1));
    } else if (n == 2 && FullPass()) {
        if (f[1] == f[0] || r[0] == NoValue || r[1] == NoValue)
            return;
        value = r[0] - f[0] * (r[1] - r[0]) / (f[1] - f[0]);
    } else if (n == 1 && FullPass()) {
        value = r[0];
    }
    if (value == NoValue || value < -1)
        return;
    SetResult(SlotMirvakResistance, std::max(value, 0.0f));
}

float MeanOfValid(const float *values, int32_t count) {
    double sum = 0;
    int32_t n = 0;
    for (int32_t j = 0; j < count; ++j)
        if (values[j] != NoValue) {
            sum += values[j];
            ++n;
        }
    return n > 0 ? float(sum / n) : NoValue;
}

TComplex MeasuredTransfer(float frequency, float level, float phase) {
    const TDeviceSettings &s = *DeviceSettings;
    const double f = frequency;
    const double fs = s.SampleRate;
    const double m = std::pow(10.0, (double(s.MeterRef) + level - s.GenRef - s.Mirvak.SinLevel) / 20);
    const double delay = SignalPathDelay(NearestInt(s.MaxFrequency), s.ConnectionType);
    double q = Wrap(phase - delay * TwoPi * f / fs);
    double theta0 = 0;
    double r = 0;
    double c = 0;
    if (s.ConnectionType == 3 || s.ConnectionType == 8) {
        theta0 = PhaseCalibrationWord(s.ConnectionType, s.MaxFrequency) / 32768.0 * 1.5708;
        r = OutputStagePhase(s);
        c = -MirvakPhaseCorrection(s.ConnectionType, s.SampleRate, s.MaxLevelIndex, frequency);
    }
    const double d = s.MaxFrequency > 0 ? f * 1.28 / s.MaxFrequency * (theta0 - r * std::numbers::pi / 180) : 0;
    if (fs > 319.5) {
        const double w = fs / 1024;
        const double n = std::round(f / w);
        q = Wrap(q - (f - n * w) / w * TwoPi);
    }
    q = Wrap(q - d);
    q = Wrap(q - 1.5707964);
    q = Wrap(q - c * std::numbers::pi / 180);
    return MakeComplex(float(m * std::cos(-q)), float(m * std::sin(-q)));
}

void ComputeImpedanceCurve(float Rm, float k, float Rsh, float Cp, float Rl, float Ll, TAppliedCalibration with) {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    const int32_t sub = DeviceSettings->Mirvak.SubMode;
    const TComplex neutral = MakeComplex(1, 0);
    for (int32_t j = 0; j < w.PointCount; ++j) {
        const std::size_t i = std::size_t(j);
        const float omega = float(TwoPi * w.PointFreq[i]);
        const std::size_t p = MirvakPointPlace(j);
        const TComplex open = with.Open ? MakeComplex(w.CalOpenRe[p], w.CalOpenIm[p]) : neutral;
        const TComplex h = MultiplyComplex(MakeComplex(w.TransferRe[i], w.TransferIm[i]), open);
        const TComplex zin =
            MultiplyComplex(MakeComplex(k * h.re, k * h.im), ReciprocalComplex(SubtractComplex(MakeComplex(2, 0), h)));
        const TComplex y = SubtractComplex(ReciprocalComplex(zin), MakeComplex(1 / Rsh, omega * Cp));
        TComplex z = SubtractComplex(ReciprocalComplex(y), MakeComplex(Rl, omega * Ll));
        if (with.Load)
            z = MultiplyComplex(z, MakeComplex(w.CalLoadRe[p], w.CalLoadIm[p]));
        w.R[i] = z.re;
        w.X[i] = z.im;
        const float modulus = ComplexModulus(z);
        w.ZMod[i] = modulus;
        if (sub == SubOpenLine) {
            SetPoint(w.ZOpenRe, w.ZOpenIm, p, z);
            if (MirvakZShortValid == 1)
                LineStep(j);
        } else if (sub == SubShortLine) {
            SetPoint(w.ZShortRe, w.ZShortIm, p, z);
            if (MirvakZOpenValid == 1)
                LineStep(j);
        }
        w.C[i] = w.L[i] = w.ZPhase[i] = NoValue;
        if (modulus > MinModulus) {
            if (z.im < -ReactiveShare * modulus)
                w.C[i] = -1e6f / (omega * z.im);
            if (z.im > ReactiveShare * modulus)
                w.L[i] = z.im * 1e3f / omega;
            w.ZPhase[i] = float(std::atan2(z.im, z.re) * 180 / std::numbers::pi);
        }
        const float mismatch = std::max(
            ComplexModulus(MultiplyComplex(SubtractComplex(z, MakeComplex(Rm, 0)),
                                           ReciprocalComplex(AddComplex(z, MakeComplex(Rm, 0))))),
            MinMismatch);
        w.MismatchK[i] = 100 * mismatch;
        w.MismatchA[i] = -20 * std::log10(mismatch);
    }
}

void ComputeOpenCalibration(float k, float Rsh, float Cp) {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    for (int32_t j = 0; j < w.PointCount; ++j) {
        const std::size_t i = std::size_t(j);
        const TComplex zc = ReciprocalComplex(MakeComplex(0, float(TwoPi * w.PointFreq[i] * Cp)));
        const TComplex rsh = MakeComplex(Rsh, 0);
        const TComplex zp = MultiplyComplex(MultiplyComplex(rsh, zc), ReciprocalComplex(AddComplex(rsh, zc)));
        const TComplex expected = MultiplyComplex(MakeComplex(2 * zp.re, 2 * zp.im),
                                                  ReciprocalComplex(AddComplex(MakeComplex(k, 0), zp)));
        SetPoint(w.CalOpenRe, w.CalOpenIm, MirvakPointPlace(j),
                 MultiplyComplex(expected, ReciprocalComplex(MakeComplex(w.TransferRe[i], w.TransferIm[i]))));
    }
}

void ProcessMirvakImpedance(int32_t end) {
    if (end != 1 || !SstParam)
        return;
    const bool clipped = std::exchange(MirvakItemClipped, false);
    TMirvakWorkArrays &w = MirvakWorkArrays;
    TSST_Param2 &holder = *SstParam;
    const TDeviceSettings &s = *DeviceSettings;
    const int32_t sub = s.Mirvak.SubMode;
    const int32_t b = holder.CurrentBin;
    const int32_t last = holder.LastSlot;
    if (b < 0 || b >= w.BinCount || last < 0 || last >= int32_t(holder.ReSlots.size()))
        return;
    const double re = holder.ReSlots[std::size_t(last)];
    const double im = holder.ImSlots[std::size_t(last)];
    if (re == NoValue || im == NoValue)
        return;
    const std::size_t bi = std::size_t(b);
    const float p = SstItemPower(float(re), float(im), w.BinFreq[bi]);
    w.BinPower[bi] = p;
    w.BinLevel[bi] = PowerToDbm0(p) + ImpedanceLevelCorrection;
    w.BinPhase[bi] = float(std::atan2(im, re));
    if (clipped) {
        // A clipped tone gives a wrong ratio: the point stays unmeasured rather than read wrong, also when
        // the pass's end item closes its group once more.
        w.BinLevel[bi] = SelectiveGap;
        holder.ReSlots[std::size_t(last)] = holder.ImSlots[std::size_t(last)] = NoValue;
        MirvakPassClipped = MirvakOverload = true;
    }
    SetResult(SlotMirvakFrequency, w.BinFreq[bi]);
    SetResult(SlotMirvakLevel, w.BinLevel[bi]);
    MirvakSelectionFreq = w.BinFreq[bi];

    // A calibration pass measures without the calibration it makes, which stays in force until the pass
    // has shown that it measured the end it calibrates.
    float cp = s.ConnectionType == 3 ? BalancedLeadsCapacitance : LeadsCapacitance;
    float ll = LeadsInductance;
    float rl = LeadsResistance;
    if (sub == SubOpenCal) {
        cp = 0;
    } else if (MirvakCalOpenValid == 1) {
        cp = MirvakLeadsCapacitance;
    }
    if (sub == SubShortCal) {
        ll = rl = 0;
    } else if (MirvakCalShortValid == 1) {
        ll = MirvakLeadsInductance;
        rl = MirvakLeadsResistance;
    }
    const float k = GeneratorSourceResistance(s.GenImpedance, s.SampleRate);
    if (k == NoValue || (s.ConnectionType != 3 && s.ConnectionType != 8))
        return;

    CollectMeasuredPoints([&](std::size_t c, std::size_t i) {
        SetPoint(w.TransferRe, w.TransferIm, c, MeasuredTransfer(w.BinFreq[i], w.BinLevel[i], w.BinPhase[i]));
    });
    ComputeImpedanceCurve(s.MeterImpedance, k, MirvakShuntResistance, cp, rl, ll,
                          {sub != SubOpenCal, sub != SubLoadCal});
    if (FullPass())
        CompletePass(sub, k, MirvakShuntResistance);
    MirvakCapacitance102();
    MirvakDcResistance();
}

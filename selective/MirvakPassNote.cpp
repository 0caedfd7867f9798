#include "selective/MirvakPassNote.h"

#include "platform/NoValue.h"
#include "selective/MirvakWork.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The frequency (kHz) the last whole AFC pass was referred to by its least attenuated point.
float KeptAfcReference = NoValue;

QString Khz(float f) {
    return QString::number(double(f), 'g', 7);
}

bool BinMeasured(int32_t b) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    return b >= 0 && std::size_t(b) < w.BinLevel.size() && w.BinLevel[std::size_t(b)] != SelectiveGap;
}

// The plan's bins that the pass did not measure, and their frequencies.
std::vector<int32_t> UnmeasuredPlanBins() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    std::vector<int32_t> lost;
    for (int32_t b : w.PlanBins)
        if (!BinMeasured(b) && std::size_t(b) < w.BinFreq.size())
            lost.push_back(b);
    return lost;
}

std::vector<float> UnmeasuredPlanFreqs() {
    std::vector<float> freqs;
    for (int32_t b : UnmeasuredPlanBins())
        freqs.push_back(MirvakWorkArrays.BinFreq[std::size_t(b)]);
    return freqs;
}

// The bands of a scan's range that its sweep did not measure, and how many bands the range has.
std::vector<int32_t> UnsweptScanBands(int32_t &bands) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    const MirvakBlock &m = DeviceSettings->Mirvak;
    std::vector<int32_t> unswept;
    bands = 0;
    for (int32_t b = 0; b < w.BinCount && std::size_t(b) < w.BinFreq.size(); ++b) {
        const float f = w.BinFreq[std::size_t(b)];
        if (f < m.Fc1 || f > m.FcN)
            continue;
        ++bands;
        if (std::size_t(b) >= w.ScanBinSwept.size() || w.ScanBinSwept[std::size_t(b)] == 0)
            unswept.push_back(b);
    }
    return unswept;
}

bool ScanPass() {
    return DeviceSettings->Mirvak.SubMode == 1;
}

// The measured points of the pass's AFC curve, when the curve is referred to a point of its own: the
// least attenuated one, or a reference frequency inside the curve.
bool AfcReferredToItsPoints() {
    const TDeviceSettings &s = *DeviceSettings;
    const int32_t sub = s.Mirvak.SubMode;
    return (sub == 0 || sub == -1) && s.ConnectionType != 4 && s.ConnectionType != 10 && s.AfcRef >= 0;
}

bool Contains(const std::vector<float> &freqs, float f) {
    return std::find(freqs.begin(), freqs.end(), f) != freqs.end();
}

// What the curve of a pass that lost points is referred to, where its reference was among them.
QString AfcReferenceNote(const std::vector<float> &lost) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    const float ref = DeviceSettings->AfcRef;
    const int32_t n = std::min<int32_t>(w.PointCount, int32_t(std::min(w.PointFreq.size(), w.Afc.size())));
    if (ref == 0) {
        if (n <= 0 || lost.empty())
            return {};
        const auto least = std::min_element(w.Afc.begin(), w.Afc.begin() + n);
        const float now = w.PointFreq[std::size_t(least - w.Afc.begin())];
        const float kept = KeptAfcReference;
        if (kept == NoValue || !Contains(lost, kept))
            return {};
        return QStringLiteral("; АЧХ отнесена к %1 кГц вместо опорной %2 кГц").arg(Khz(now), Khz(kept));
    }
    // The reference frequency lies between two plan points (or on one): the curve is referred to it through
    // them, and through the measured points next to it once one of them is lost.
    std::vector<float> planFreqs;
    for (int32_t b : w.PlanBins)
        if (std::size_t(b) < w.BinFreq.size())
            planFreqs.push_back(w.BinFreq[std::size_t(b)]);
    const auto above = std::lower_bound(planFreqs.begin(), planFreqs.end(), ref);
    if (above == planFreqs.end() || (*above != ref && above == planFreqs.begin()))
        return {};
    const bool lostAbove = Contains(lost, *above);
    const bool lostBelow = *above != ref && Contains(lost, *(above - 1));
    if (!lostAbove && !lostBelow)
        return {};
    // Short enough for the status bar of a small screen beside the count.
    const float *freq = w.PointFreq.data();
    if (n <= 0 || ref < freq[0] || ref > freq[n - 1])
        return QStringLiteral("; АЧХ не нормирована: опорная %1 кГц вне точек").arg(Khz(ref));
    const float *upper = std::lower_bound(freq, freq + n, ref);
    return QStringLiteral("; АЧХ отнесена к %1 кГц по точкам %2 и %3 кГц")
        .arg(Khz(ref), Khz(*(upper - 1)), Khz(*upper));
}

// A whole AFC pass referred to its least attenuated point: that point is kept as the reference.
void KeepAfcReference() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    const int32_t n = std::min<int32_t>(w.PointCount, int32_t(std::min(w.PointFreq.size(), w.Afc.size())));
    if (n <= 0 || DeviceSettings->AfcRef != 0)
        return;
    const auto least = std::min_element(w.Afc.begin(), w.Afc.begin() + n);
    if (*least != NoValue)
        KeptAfcReference = w.PointFreq[std::size_t(least - w.Afc.begin())];
}

} // namespace

QString MirvakPassNote() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    if (ScanPass()) {
        int32_t bands = 0;
        const std::size_t unswept = UnsweptScanBands(bands).size();
        return unswept > 0 ? QStringLiteral("Полосы сканирования не измерены: %1 из %2").arg(unswept).arg(bands)
                           : QString();
    }
    const std::vector<float> lost = UnmeasuredPlanFreqs();
    const bool afc = AfcReferredToItsPoints();
    if (lost.empty()) {
        if (afc)
            KeepAfcReference();
        return {};
    }
    QString note = QStringLiteral("Точки плана не измерены: %1 из %2").arg(lost.size()).arg(w.PlanBins.size());
    if (afc)
        note += AfcReferenceNote(lost);
    return note;
}

void ForgetMirvakAfcReference() {
    KeptAfcReference = NoValue;
}

float MirvakAfcReference() {
    return KeptAfcReference;
}

void RestoreMirvakAfcReference(float frequency) {
    KeptAfcReference = frequency;
}

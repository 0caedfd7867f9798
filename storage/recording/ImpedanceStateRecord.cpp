/*
 * Packs the impedance meter's state into a record of exactly MttsAdjustStateSize bytes and unpacks
 * it again. The record holds the state field, one progress word, then the model's Cp, Rs, Ls and
 * its magnitude and phase corrections, all in host byte order. The progress word carries a fixed
 * top byte, so decoding refuses a record of the right size that lacks it.
 */
#include "storage/recording/ImpedanceStateRecord.h"

#include "storage/recording/RecordingFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t CarriedMark = 0x5Au << 24;
constexpr uint32_t MarkMask = 0xFFu << 24;

// The calibration's progress in one word: whether the model is calibrated, and the steps each of its ends has to go.
uint32_t PackProgress(const TImpedanceModel &m) {
    // Each step count is clamped to 0..127 so that it fits its field; the open steps take bits 1-7
    // and the calibrated flag takes bit 0. E.g. calibrated with open 3, load 2 and short 1 gives
    // 0x5A010207.
    const auto byte = [](int32_t v) { return uint32_t(std::clamp(v, 0, 127)); };
    return CarriedMark | byte(m.ShortSteps) << 16 | byte(m.LoadSteps) << 8 | byte(m.OpenSteps) << 1 |
           (m.Calibrated ? 1u : 0u);
}

void UnpackProgress(uint32_t word, TImpedanceModel &m) {
    m.Calibrated = (word & 1) != 0;
    m.OpenSteps = int32_t((word >> 1) & 0x7F);
    m.LoadSteps = int32_t((word >> 8) & 0xFF);
    m.ShortSteps = int32_t((word >> 16) & 0xFF);
}

template <typename T>
void Put(QByteArray &out, const T &value) {
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T>
void Take(const char *&at, T &value) {
    // No bounds check here; DecodeImpedanceState checks the whole size before the first Take.
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
}

} // namespace

// The record's size is the sum of a 2-byte field, the 4-byte progress word, three 4-byte fields
// and two runs of MaxCombLines 4-byte values.
static_assert(MttsAdjustStateSize == 2 + 4 + 3 * 4 + 2 * MaxCombLines * 4);

QByteArray EncodeImpedanceState(const TImpedanceMeterState &state) {
    const TImpedanceModel &m = state.Model;
    QByteArray out;
    out.reserve(MttsAdjustStateSize);
    Put(out, state.State);
    Put(out, PackProgress(m));
    Put(out, m.Cp);
    Put(out, m.Rs);
    Put(out, m.Ls);
    Put(out, m.MagnitudeCorrection);
    Put(out, m.PhaseCorrection);
    return out;
}

std::optional<TImpedanceMeterState> DecodeImpedanceState(const QByteArray &bytes) {
    if (bytes.size() != MttsAdjustStateSize)
        return std::nullopt;
    TImpedanceMeterState state;
    TImpedanceModel &m = state.Model;
    const char *at = bytes.constData();
    uint32_t progress = 0;
    Take(at, state.State);
    Take(at, progress);
    if ((progress & MarkMask) != CarriedMark)
        return std::nullopt;
    UnpackProgress(progress, m);
    Take(at, m.Cp);
    Take(at, m.Rs);
    Take(at, m.Ls);
    Take(at, m.MagnitudeCorrection);
    Take(at, m.PhaseCorrection);
    return state;
}

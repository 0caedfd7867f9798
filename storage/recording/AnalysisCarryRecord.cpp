/*
 * Writes the analysis's carried state as a marked, length-prefixed record and reads it back. One
 * template, Fields, lists every field in record order and runs against either TWriter or TReader.
 * TWriter appends raw host-order bytes and never fails. TReader checks each field against the
 * bytes that remain and each array count against its capacity. Encoding clamps the two variable
 * counts first, so what it writes passes the reader's checks; reading looks for the mark without
 * moving the file, then requires the payload to be used up exactly.
 */
#include "storage/recording/AnalysisCarryRecord.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr char Mark[] = {'\xFF', '\xFF', '\xFF', '\xFF', 'R', '9', 'A', 'C'};
constexpr qsizetype MarkSize = sizeof Mark;
// The largest state: the arrays at their engine's lengths and the scalars well within it.
constexpr qsizetype LargestPayload = 512 * 1024;

struct TWriter {
    QByteArray out;
    template <typename T> bool operator()(T &value) {
        out.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof value));
        return true;
    }
    // The capacity is not used when writing: the whole vector goes out, its int32 size first, and
    // the reader refuses that size if it exceeds its own capacity.
    bool Floats(std::vector<float> &values, int32_t) {
        int32_t n = int32_t(values.size());
        (*this)(n);
        out.append(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * sizeof(float)));
        return true;
    }
    bool Floats(float *values, int32_t &count, int32_t) {
        (*this)(count);
        out.append(reinterpret_cast<const char *>(values), qsizetype(count) * qsizetype(sizeof(float)));
        return true;
    }
};

struct TReader {
    const char *at;
    const char *end;
    template <typename T> bool operator()(T &value) {
        // Fails, leaving `at` unmoved, when fewer bytes remain than the value needs; the && chain
        // in Fields then stops at that field.
        if (end - at < qsizetype(sizeof value))
            return false;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return true;
    }
    // The record's floats need not be aligned.
    bool Copy(float *values, int32_t n) {
        // No bounds check of its own: callers pass only a count that Count has checked against the
        // bytes left. The guard keeps an empty vector's data pointer, which may be null, out of
        // memcpy when n is zero.
        if (n > 0)
            std::memcpy(values, at, std::size_t(n) * sizeof(float));
        at += qsizetype(n) * qsizetype(sizeof(float));
        return true;
    }
    bool Count(int32_t &n, int32_t capacity) {
        // Accepts the int32 count only within 0..capacity and with that many floats still in the
        // payload; e.g. with capacity 4 a count of 5 fails, and so does a count of 3 with only 8
        // bytes left.
        return (*this)(n) && n >= 0 && n <= capacity && end - at >= qsizetype(n) * qsizetype(sizeof(float));
    }
    bool Floats(std::vector<float> &values, int32_t capacity) {
        int32_t n = 0;
        if (!Count(n, capacity))
            return false;
        values.resize(std::size_t(n));
        return Copy(values.data(), n);
    }
    bool Floats(float *values, int32_t &count, int32_t capacity) {
        if (!Count(count, capacity))
            return false;
        return Copy(values, count);
    }
};

// The fields in their order in the record, for the writer and the reader alike.
template <typename Io> bool Fields(Io &io, TAnalysisCarry &c) {
    TLastRecognition &r = c.LastRecognition;
    TPrbsTailModel &t = c.PrbsTail;
    TPhasogramState &p = c.Phasogram;
    TNoiseRunMemory &m = c.NoiseRun;
    TNoiseReference &n = c.NoiseReference;
    // Flags and counts pass through locals: the writer sends them, and the reader fills them so
    // they can be checked and written back at the end.
    uint8_t clockStarted = c.Clock.Started ? 1 : 0;
    uint8_t fresh[3] = {c.Freshness.Capacitance, c.Freshness.Resistance, c.Freshness.Noise};
    int32_t noiseCount = n.Count;
    // Each pair of parallel arrays carries its count twice, and reading requires both copies to be
    // equal, so the pair always gets a single count.
    int32_t noiseCount2 = noiseCount;
    int32_t lineCount = c.LineAfc.Count;
    int32_t lineCount2 = lineCount;
    // LinePhase always goes out with MaxCombLines entries, and a record whose count differs is
    // refused.
    int32_t linePhases = MaxCombLines;
    const bool whole =
        io(c.SignalKind) && io(r.Kind) && io(r.ToneBin1) && io(r.ToneBin2) && io(r.CombStart) && io(r.CombSpacing) &&
        io(r.CombLineCount) && io(c.SinLevelStats.Count) && io(c.SinLevelStats.Mean) &&
        io(c.SinLevelStats.MeanOfSquares) && io(c.AveragingContinues) && io(clockStarted) && io(c.Clock.PreviousTime) &&
        io.Floats(c.AveragedPower, MaxSpectrumBins) && io.Floats(c.LinePhase, linePhases, MaxCombLines) &&
        linePhases == MaxCombLines && io.Floats(c.Reflectogram, ReflectogramLength) && io(t.Tau) && io(t.Amplitude) &&
        io(t.RatioAverage) && io(t.AmplitudeErrorAverage) && io(t.TauGain) && io(t.AmplitudeGain) &&
        io(t.PassCounter) && io(p.Valid) && io(p.Segment) && io(p.Step) && io(p.Period) &&
        io.Floats(c.BandNoiseCurve, MaxBlockSize) && io.Floats(c.WeightedNoiseCurve, MaxBlockSize) && io(m.Count) &&
        io(m.ConnectionType) && io(m.SampleRate) && io(m.AdcSize) && io(m.SampleGain) && io(n.Stamp) &&
        io(n.Impedance) && io.Floats(n.Frequencies, noiseCount, NoiseReferenceCapacity) &&
        io.Floats(n.Levels, noiseCount2, NoiseReferenceCapacity) && noiseCount2 == noiseCount &&
        io.Floats(c.LineAfc.Frequencies, lineCount, LineAfcCapacity) &&
        io.Floats(c.LineAfc.Attenuation, lineCount2, LineAfcCapacity) && lineCount2 == lineCount &&
        io(c.CableLengthKm) && io(c.CableModelIndex) && io(c.LoopResistance.Value) && io(c.LoopResistance.Stamp) &&
        io(c.Capacitance102.Value) && io(c.Capacitance102.Stamp) && io(fresh);
    // A flag is 0 or 1, the two counts of each pair of arrays one.
    const bool flags = clockStarted <= 1 && fresh[0] <= 1 && fresh[1] <= 1 && fresh[2] <= 1;
    // These are written back even when reading failed; ReadAnalysisCarry then discards the whole
    // value.
    c.Clock.Started = clockStarted != 0;
    c.Freshness = {fresh[0] != 0, fresh[1] != 0, fresh[2] != 0};
    n.Count = noiseCount;
    c.LineAfc.Count = lineCount;
    return whole && flags;
}

} // namespace

QByteArray EncodeAnalysisCarry(const TAnalysisCarry &carry) {
    TAnalysisCarry copy = carry;
    // Counts outside 0..capacity are clamped on a copy, leaving the caller's state untouched, so
    // the written arrays never exceed what the reader accepts; e.g. a negative count is written as
    // 0.
    copy.NoiseReference.Count = std::clamp(copy.NoiseReference.Count, 0, NoiseReferenceCapacity);
    copy.LineAfc.Count = std::clamp(copy.LineAfc.Count, 0, LineAfcCapacity);
    TWriter writer;
    Fields(writer, copy);
    QByteArray out(Mark, MarkSize);
    // The length is written in host byte order, like every field.
    const uint32_t length = uint32_t(writer.out.size());
    out.append(reinterpret_cast<const char *>(&length), qsizetype(sizeof length));
    out.append(writer.out);
    return out;
}

std::optional<TAnalysisCarry> ReadAnalysisCarry(QIODevice &file, bool &damaged) {
    damaged = false;
    const qint64 start = file.pos();
    // peek leaves the position unchanged, so where there is no mark the file stands where it stood
    // and damaged stays false.
    if (file.peek(MarkSize) != QByteArray::fromRawData(Mark, MarkSize))
        return std::nullopt;
    file.seek(start + MarkSize);
    uint32_t length = 0;
    const QByteArray head = file.read(qsizetype(sizeof length));
    if (head.size() == qsizetype(sizeof length))
        std::memcpy(&length, head.constData(), sizeof length);
    // A length above LargestPayload is not read at all; the empty payload then fails the size
    // check below, and the record counts as damaged.
    const QByteArray payload = length <= LargestPayload ? file.read(qsizetype(length)) : QByteArray();
    TAnalysisCarry carry;
    TReader reader{payload.constData(), payload.constData() + payload.size()};
    if (head.size() != qsizetype(sizeof length) || payload.size() != qsizetype(length) || length == 0 ||
        !Fields(reader, carry) || reader.at != reader.end) {
        damaged = true;
        return std::nullopt;
    }
    return carry;
}

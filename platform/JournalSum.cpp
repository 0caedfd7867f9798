/*
 * Computes a journal's checksum as a 64-bit running hash over little-endian 8-byte words.
 * TJournalSum's Add keeps up to seven leftover bytes in a tail between calls, and Text finishes a
 * copy of the state without changing it. BeginningsWithSums carries one sum forward through
 * increasing lengths, so each marked sum costs only its new bytes; unmarked sums fall back to
 * truncated SHA-256.
 */
#include "platform/JournalSum.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kSumPrime1 = 0x9e3779b185ebca87ULL;
constexpr std::uint64_t kSumPrime2 = 0xc2b2ae3d27d4eb4fULL;
constexpr std::uint64_t kSumPrime3 = 0x165667b19e3779f9ULL;

// This program's sums are told from the older ones by their mark.
constexpr char kSumMark = 'x';
constexpr qsizetype kSumDigits = 16;

std::uint64_t SumRotated(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

std::uint64_t SumMixed(std::uint64_t state, std::uint64_t word) {
    return SumRotated(state ^ (word * kSumPrime2), 31) * kSumPrime1;
}

bool SumHexDigits(const QByteArray &field) {
    return std::all_of(field.begin(), field.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

void TJournalSum::Add(const char *data, qsizetype size) {
    length_ += std::uint64_t(size);
    // Tops up a partial tail first so that words stay aligned to the whole stream: 3 bytes then 6
    // mix the same words as 9 at once.
    while (size > 0 && tailSize_ > 0 && tailSize_ < 8) {
        tail_[tailSize_++] = static_cast<unsigned char>(*data++);
        --size;
    }
    if (tailSize_ == 8) {
        state_ = SumMixed(state_, qFromLittleEndian<std::uint64_t>(tail_));
        tailSize_ = 0;
    }
    for (; size >= 8; data += 8, size -= 8)
        state_ = SumMixed(state_, qFromLittleEndian<std::uint64_t>(data));
    // At most seven bytes remain; they wait for the next Add or for Text.
    std::memcpy(tail_, data, std::size_t(size));
    tailSize_ += int(size);
}

QByteArray TJournalSum::Text() const {
    unsigned char last[8] = {};
    std::memcpy(last, tail_, std::size_t(tailSize_));
    // The zero-padded tail is mixed with the length, so one byte and that byte followed by a zero
    // byte still differ.
    std::uint64_t sum = SumMixed(state_ ^ (length_ * kSumPrime3), qFromLittleEndian<std::uint64_t>(last));
    sum ^= sum >> 33;
    sum *= kSumPrime2;
    sum ^= sum >> 29;
    sum *= kSumPrime3;
    sum ^= sum >> 32;
    // Zero padding keeps 16 digits: a sum of 0xabc becomes the mark, thirteen zeros and abc.
    return kSumMark + QByteArray::number(qulonglong(sum), 16).rightJustified(kSumDigits, '0');
}

QByteArray JournalChecksum(const QByteArray &bytes) {
    TJournalSum sum;
    sum.Add(bytes);
    return sum.Text();
}

bool IsJournalChecksum(const QByteArray &field) {
    const bool marked = field.startsWith(kSumMark);
    return field.size() == kSumDigits + (marked ? 1 : 0) && SumHexDigits(marked ? field.mid(1) : field);
}

bool HasJournalChecksum(const QByteArray &bytes, const QByteArray &sum) {
    if (sum.startsWith(kSumMark))
        return JournalChecksum(bytes) == sum;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(kSumDigits) == sum;
}

std::vector<qint64> BeginningsWithSums(const QByteArray &bytes,
                                       const std::vector<std::pair<qint64, QByteArray>> &beginnings) {
    std::vector<qint64> found;
    TJournalSum sum;
    qint64 summed = 0;
    for (const auto &[length, expected] : beginnings) {
        // Later beginnings are longer, so none of them fits either.
        if (length > bytes.size())
            break;
        bool same = false;
        if (expected.startsWith(kSumMark)) {
            // Only bytes past the last marked beginning are added: for lengths 10 then 25, bytes
            // 0–9 then 10–24.
            sum.Add(bytes.constData() + summed, length - summed);
            summed = length;
            same = sum.Text() == expected;
        } else {
            same = HasJournalChecksum(bytes.left(length), expected);
        }
        if (same)
            found.push_back(length);
    }
    return found;
}

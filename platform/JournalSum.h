#pragma once

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

// The checksum a journal keeps of bytes a change wrote, to know them again where they stand: against a torn
// write of the program's own bytes a fast checksum is enough. It is carried along the bytes, so that the sums
// of an append's beginnings (where a cut write may have stopped) come out of the one pass over it.
class TJournalSum {
public:
    void Add(const char *data, qsizetype size);
    void Add(const QByteArray &bytes) { Add(bytes.constData(), bytes.size()); }
    // The sum of the bytes added so far, as a journal writes it; more may be added after.
    QByteArray Text() const;

private:
    std::uint64_t state_ = 0x27d4eb2f165667c5ULL;
    std::uint64_t length_ = 0;
    unsigned char tail_[8] = {};
    int tailSize_ = 0;
};

// The checksum of the bytes, as TJournalSum gives it.
QByteArray JournalChecksum(const QByteArray &bytes);
// Whether a field of a journal is a checksum: this program's, or the truncated SHA-256 that the program
// before wrote (16 hex digits), which its journals, still played back, hold.
bool IsJournalChecksum(const QByteArray &field);
// Whether the bytes have the checksum, of either kind.
bool HasJournalChecksum(const QByteArray &bytes, const QByteArray &sum);
// The lengths of the bytes' beginnings (`beginnings`: lengths, each longer than the one before, with their sums)
// that have their sums: this program's carried along the bytes in one pass.
std::vector<qint64> BeginningsWithSums(const QByteArray &bytes,
                                       const std::vector<std::pair<qint64, QByteArray>> &beginnings);

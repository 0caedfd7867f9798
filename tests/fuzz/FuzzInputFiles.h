#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// An input that holds several files, each as a little-endian 32-bit length and its bytes (a length past
// the input takes what is left): cuts the next one off the input.
inline QByteArray NextFile(const std::uint8_t *&data, std::size_t &left) {
    std::uint32_t length = 0;
    const std::size_t header = left < sizeof length ? left : sizeof length;
    std::memcpy(&length, data, header);
    data += header;
    left -= header;
    const std::size_t taken = length < left ? length : left;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(taken));
    data += taken;
    left -= taken;
    return bytes;
}

inline void WriteFile(const QString &name, const QByteArray &bytes) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

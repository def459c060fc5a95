#include "CarveChecksum.h"

#include <array>

namespace CarveChecksum {

namespace {

// Eight tables, so that eight bytes are taken in each step: the data of a large archive is
// summed at about the speed it is read.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

const CrcTables &crcTables()
{
    static const CrcTables tables = [] {
        CrcTables t = {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[0][i] = c;
        }
        for (quint32 i = 0; i < 256; ++i) {
            for (size_t k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        return t;
    }();
    return tables;
}

} // namespace

quint32 crc32(quint32 crc, const unsigned char *data, qint64 size)
{
    const CrcTables &t = crcTables();
    crc = ~crc;
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        const unsigned char *p = data + i;
        const quint32 low = crc ^ (quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) |
                                   (quint32(p[3]) << 24));
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; i < size; ++i)
        crc = (crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF];
    return ~crc;
}

std::optional<quint32> crc32At(CarveSource &source, qint64 position, qint64 length)
{
    quint32 crc = 0;
    qint64 done = 0;
    while (done < length) {
        const qint64 want = std::min(length - done, CarveSource::kBlock);
        const CarveSource::Span span = source.at(position + done, want, want);
        if (span.size < want)
            return std::nullopt;
        crc = crc32(crc, span.data, want);
        done += want;
    }
    return crc;
}

} // namespace CarveChecksum

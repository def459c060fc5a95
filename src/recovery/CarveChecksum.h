#pragma once

#include "CarveSource.h"

#include <QtGlobal>

#include <optional>

// The CRC-32 that archives and PNG chunks carry over their data: whether those bytes are still
// the ones the file was written with, or something else was written over them since.
namespace CarveChecksum {

// The checksum of size bytes, going on from crc (0 to begin).
[[nodiscard]] quint32 crc32(quint32 crc, const unsigned char *data, qint64 size);

// The checksum of length bytes of the source from position; none when the source ends (or
// can't be read) before them.
[[nodiscard]] std::optional<quint32> crc32At(CarveSource &source, qint64 position, qint64 length);

} // namespace CarveChecksum

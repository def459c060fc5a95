#pragma once

#include <QByteArray>

// Random bytes for the images benches make: fast enough to fill gigabytes, and the same bytes
// every run of one bench (one generator for the whole process, in the order asked).
namespace BenchRandom {

[[nodiscard]] quint64 next();
[[nodiscard]] QByteArray bytes(qint64 size);

} // namespace BenchRandom

#include "BenchRandom.h"

#include <algorithm>
#include <cstring>

namespace BenchRandom {

namespace {

quint64 g_state = 0x9E3779B97F4A7C15ULL;

} // namespace

quint64 next()
{
    // xorshift64*
    g_state ^= g_state >> 12;
    g_state ^= g_state << 25;
    g_state ^= g_state >> 27;
    return g_state * 0x2545F4914F6CDD1DULL;
}

QByteArray bytes(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; i += 8) {
        const quint64 r = next();
        std::memcpy(out.data() + i, &r, size_t(std::min<qint64>(8, size - i)));
    }
    return out;
}

} // namespace BenchRandom

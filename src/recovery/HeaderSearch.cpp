#include "HeaderSearch.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORVANE_HEADER_SIMD 1
#endif

HeaderSearch::HeaderSearch(QList<QByteArray> patterns) : m_patterns(std::move(patterns))
{
    m_patterns.removeIf([](const QByteArray &p) { return p.size() < 2; });
    if (m_patterns.size() > 8)
        m_patterns.resize(8);
    m_count = int(m_patterns.size());
    for (int k = 0; k < m_count; ++k) {
        m_first[k] = static_cast<unsigned char>(m_patterns[k][0]);
        m_second[k] = static_cast<unsigned char>(m_patterns[k][1]);
    }
}

void HeaderSearch::confirm(const char *data, qsizetype size, qsizetype index,
                           std::vector<Hit> &hits) const
{
    for (int k = 0; k < m_count; ++k) {
        const QByteArray &p = m_patterns[k];
        if (index + p.size() <= size && std::memcmp(data + index, p.constData(), p.size()) == 0)
            hits.push_back({index, k});
    }
}

void HeaderSearch::findScalar(const char *data, qsizetype size, qsizetype from,
                              std::vector<Hit> &hits) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = from; i + 1 < size; ++i) {
        for (int k = 0; k < m_count; ++k) {
            if (bytes[i] == m_first[k] && bytes[i + 1] == m_second[k]) {
                confirm(data, size, i, hits);
                break;
            }
        }
    }
}

#ifdef KORVANE_HEADER_SIMD
namespace {

// A pair of leading bytes matches rarely in disk data (a few in 65,536 positions), so the
// wide compare of both leading bytes of every pattern decides nearly every block at once.
__attribute__((target("avx2"))) qsizetype scanAvx2(const unsigned char *bytes, qsizetype size,
                                                    const unsigned char *first,
                                                    const unsigned char *second, int count,
                                                    std::vector<qsizetype> &blocks,
                                                    qsizetype from = 0, bool stopAtFirst = false)
{
    __m256i a[8];
    __m256i b[8];
    for (int k = 0; k < count; ++k) {
        a[k] = _mm256_set1_epi8(static_cast<char>(first[k]));
        b[k] = _mm256_set1_epi8(static_cast<char>(second[k]));
    }
    qsizetype i = from;
    for (; i + 33 <= size; i += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i + 1));
        __m256i any = _mm256_setzero_si256();
        for (int k = 0; k < count; ++k)
            any = _mm256_or_si256(any, _mm256_and_si256(_mm256_cmpeq_epi8(v0, a[k]),
                                                        _mm256_cmpeq_epi8(v1, b[k])));
        if (!_mm256_testz_si256(any, any)) {
            auto mask = static_cast<unsigned>(_mm256_movemask_epi8(any));
            while (mask) {
                blocks.push_back(i + __builtin_ctz(mask));
                mask &= mask - 1;
            }
            if (stopAtFirst)
                return i + 32;
        }
    }
    return i;
}

qsizetype scanSse2(const unsigned char *bytes, qsizetype size, const unsigned char *first,
                   const unsigned char *second, int count, std::vector<qsizetype> &blocks,
                   qsizetype from = 0, bool stopAtFirst = false)
{
    __m128i a[8];
    __m128i b[8];
    for (int k = 0; k < count; ++k) {
        a[k] = _mm_set1_epi8(static_cast<char>(first[k]));
        b[k] = _mm_set1_epi8(static_cast<char>(second[k]));
    }
    qsizetype i = from;
    for (; i + 17 <= size; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i + 1));
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < count; ++k)
            any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(v0, a[k]),
                                                  _mm_cmpeq_epi8(v1, b[k])));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(any));
        while (mask) {
            blocks.push_back(i + __builtin_ctz(mask));
            mask &= mask - 1;
        }
        if (stopAtFirst && !blocks.empty())
            return i + 16;
    }
    return i;
}

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

} // namespace
#endif

void HeaderSearch::find(const char *data, qsizetype size, std::vector<Hit> &hits) const
{
    if (m_count == 0 || size < 2)
        return;
    qsizetype done = 0;
#ifdef KORVANE_HEADER_SIMD
    // Positions whose two leading bytes match some pattern, confirmed one by one afterwards.
    thread_local std::vector<qsizetype> pairs;
    pairs.clear();
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    done = hasAvx2() ? scanAvx2(bytes, size, m_first, m_second, m_count, pairs)
                     : scanSse2(bytes, size, m_first, m_second, m_count, pairs);
    for (const qsizetype index : pairs)
        confirm(data, size, index, hits);
#endif
    findScalar(data, size, done, hits);
}

qsizetype HeaderSearch::findFirst(const char *data, qsizetype size) const
{
    if (m_count == 0 || size < 2)
        return -1;
    std::vector<Hit> hits;
    qsizetype done = 0;
#ifdef KORVANE_HEADER_SIMD
    thread_local std::vector<qsizetype> pairs;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    // Block by block: a pair of leading bytes alone may not be the whole pattern.
    while (true) {
        pairs.clear();
        const qsizetype next = hasAvx2()
                                   ? scanAvx2(bytes, size, m_first, m_second, m_count, pairs, done, true)
                                   : scanSse2(bytes, size, m_first, m_second, m_count, pairs, done, true);
        for (const qsizetype index : pairs) {
            confirm(data, size, index, hits);
            if (!hits.empty())
                return hits.front().index;
        }
        if (next == done || pairs.empty()) {
            done = next;
            break;
        }
        done = next;
    }
#endif
    findScalar(data, size, done, hits);
    return hits.empty() ? -1 : hits.front().index;
}

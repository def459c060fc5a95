#include "HeaderSearch.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORVANE_HEADER_SIMD 1
#endif

HeaderSearch::HeaderSearch(QList<QByteArray> patterns, QList<Judge> judges)
{
    for (qsizetype given = 0; given < patterns.size(); ++given) {
        const QByteArray &pattern = patterns[given];
        if (pattern.size() < 2 || m_patterns.size() >= 16)
            continue;
        const auto first = static_cast<unsigned char>(pattern[0]);
        const auto second = static_cast<unsigned char>(pattern[1]);
        int pair = 0;
        while (pair < m_pairs && (m_first[pair] != first || m_second[pair] != second))
            ++pair;
        if (pair == 8)
            continue;
        if (pair == m_pairs) {
            m_first[pair] = first;
            m_second[pair] = second;
            ++m_pairs;
        }
        const int k = int(m_patterns.size());
        m_pairOf[k] = pair;
        m_ofPair[pair] |= 1u << k;
        m_byFirst[first] |= 1u << k;
        m_length[k] = pattern.size();
        for (qsizetype b = 0; b < std::min<qsizetype>(pattern.size(), 8); ++b) {
            m_prefix[k] |= quint64(static_cast<unsigned char>(pattern[b])) << (8 * b);
            m_prefixMask[k] |= quint64(0xFF) << (8 * b);
        }
        for (qsizetype b = 8; b < std::min<qsizetype>(pattern.size(), 16); ++b) {
            m_suffix[k] |= quint64(static_cast<unsigned char>(pattern[b])) << (8 * (b - 8));
            m_suffixMask[k] |= quint64(0xFF) << (8 * (b - 8));
        }
        m_patterns.append(pattern);
        const Judge judge = given < judges.size() ? judges[given] : Judge{};
        m_judges.append(judge);
        for (const Follow &follow : judge.follows) {
            const int f = m_followCount[k];
            if (f == 2 || !follow.fits || follow.at < 0)
                continue;
            m_followAt[k][f] = follow.at;
            for (int b = 0; b < 256; ++b) {
                if (follow.fits(static_cast<unsigned char>(b)))
                    m_followFits[k][f][b >> 6] |= quint64(1) << (b & 63);
            }
            ++m_followCount[k];
        }
    }
    m_count = int(m_patterns.size());
    for (int pair = 0; pair < m_pairs; ++pair) {
        // A pair's test is its one pattern's that has one: it lets through the places where
        // the pair's other patterns lie.
        int tested = -1;
        for (quint32 bits = m_ofPair[pair]; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            if (m_judges[k].firstTest)
                tested = tested < 0 ? k : 16;
        }
        if (tested < 0 || tested == 16)
            continue;
        m_firstTest[pair] = m_judges[tested].firstTest;
        m_firstFits[pair] = m_judges[tested].firstFits;
        m_firstTest64[pair] = m_judges[tested].firstTest64;
    }

    // For the wide search, per pair: at each distance every pattern of the pair asks about,
    // the bytes any of them takes there (a pair stands for all its patterns).
    for (int pair = 0; pair < m_pairs; ++pair) {
        const auto ofPair = [&](int k) {
            return static_cast<unsigned char>(m_patterns[k][0]) == m_first[pair] &&
                   static_cast<unsigned char>(m_patterns[k][1]) == m_second[pair];
        };
        int first = 0;
        while (!ofPair(first))
            ++first;
        for (int f = 0; f < m_followCount[first]; ++f) {
            const qsizetype distance = m_followAt[first][f];
            quint64 allowed[4] = {};
            bool everyOne = true;
            for (int k = 0; k < m_count && everyOne; ++k) {
                if (!ofPair(k))
                    continue;
                int g = 0;
                while (g < m_followCount[k] && m_followAt[k][g] != distance)
                    ++g;
                everyOne = g < m_followCount[k];
                for (int w = 0; w < 4 && everyOne; ++w)
                    allowed[w] |= m_followFits[k][g][w];
            }
            int d = 0;
            while (d < m_followDistances && m_followDistance[d] != distance)
                ++d;
            if (!everyOne || d == 8)
                continue;
            if (m_exactCount[pair] < 2) {
                const int e = m_exactCount[pair]++;
                m_exactAt[pair][e] = distance;
                std::memcpy(m_exactFits[pair][e], allowed, sizeof allowed);
            }
            if (d == m_followDistances) {
                m_followDistance[d] = distance;
                ++m_followDistances;
                // Every pair passes at a new distance until it is asked there.
                std::memset(m_followLow[d], 0xFF, 16);
                std::memset(m_followHigh[d], 0xFF, 16);
            }
            const unsigned char bit = static_cast<unsigned char>(1u << pair);
            for (int n = 0; n < 16; ++n) {
                m_followLow[d][n] &= static_cast<unsigned char>(~bit);
                m_followHigh[d][n] &= static_cast<unsigned char>(~bit);
            }
            for (int b = 0; b < 256; ++b) {
                if (allowed[b >> 6] & (quint64(1) << (b & 63))) {
                    m_followLow[d][b & 15] |= bit;
                    m_followHigh[d][b >> 4] |= bit;
                }
            }
        }
    }
}

__attribute__((always_inline)) inline quint32 HeaderSearch::matchesAt(const unsigned char *data,
                                                                      qsizetype size,
                                                                      qsizetype readable,
                                                                      qsizetype index) const
{
    quint32 matched = 0;
    quint32 bits = m_byFirst[data[index]];
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && index + 8 <= readable) {
        // Eight bytes at once tell most patterns apart.
        quint64 eight = 0;
        std::memcpy(&eight, data + index, 8);
        for (; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            if ((eight & m_prefixMask[k]) != m_prefix[k] || index + m_length[k] > size)
                continue;
            if (m_length[k] <= 8) {
                matched |= 1u << k;
                continue;
            }
            if (m_length[k] <= 16 && index + 16 <= readable) {
                quint64 next = 0;
                std::memcpy(&next, data + index + 8, 8);
                if ((next & m_suffixMask[k]) == m_suffix[k])
                    matched |= 1u << k;
                continue;
            }
            if (std::memcmp(data + index + 8, m_patterns[k].constData() + 8,
                            size_t(m_length[k] - 8)) == 0)
                matched |= 1u << k;
        }
        return matched;
    }
    for (; bits; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        if (index + m_length[k] <= size &&
            std::memcmp(data + index, m_patterns[k].constData(), size_t(m_length[k])) == 0)
            matched |= 1u << k;
    }
    return matched;
}

void HeaderSearch::confirm(const char *data, qsizetype size, qsizetype index,
                           std::vector<Hit> &hits) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    for (quint32 bits = matchesAt(bytes, size, size, index); bits; bits &= bits - 1)
        hits.push_back({index, __builtin_ctz(bits)});
}

namespace {

// The plain loop, for what the wide blocks leave: from from on, in the same way.
template<typename OnPair>
qsizetype scanScalar(const unsigned char *bytes, qsizetype size, qsizetype from,
                     const unsigned char *first, const unsigned char *second, int count,
                     OnPair &onPair)
{
    qsizetype i = from;
    while (i >= 0 && i + 1 < size) {
        qsizetype next = i + 1;
        for (int k = 0; k < count; ++k) {
            if (bytes[i] == first[k] && bytes[i + 1] == second[k]) {
                next = onPair(i);
                break;
            }
        }
        i = next;
    }
    return i;
}

// Where the stretch that begins at index ends, when its first kRepeatSpan bytes repeat a unit
// of at most kMostPeriod bytes; -1 otherwise. A unit that repeats holds the first two bytes
// again one period on, so only those places are tried.
qsizetype repeatsUntil(const unsigned char *bytes, qsizetype size, qsizetype index)
{
    constexpr qsizetype span = HeaderSearch::kRepeatSpan;
    if (index + span > size)
        return -1;
    const unsigned char *p = bytes + index;
    quint64 first = 0;
    std::memcpy(&first, p, 8);
    // The periods where the first two bytes come again, as bits (bit k: period k + 1), found
    // for all at once; the others can't repeat.
    static_assert(HeaderSearch::kMostPeriod == 32 && span >= 34);
    quint32 again2 = 0;
#ifdef KORVANE_HEADER_SIMD
    const __m128i first0 = _mm_set1_epi8(char(p[0]));
    const __m128i first1 = _mm_set1_epi8(char(p[1]));
    for (int half = 0; half < 2; ++half) {
        const unsigned char *q = p + 1 + 16 * half;
        const __m128i at0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q)),
                                           first0);
        const __m128i at1 = _mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 1)), first1);
        again2 |= quint32(_mm_movemask_epi8(_mm_and_si128(at0, at1))) << (16 * half);
    }
#else
    for (qsizetype period = 1; period <= HeaderSearch::kMostPeriod; ++period) {
        if (p[period] == p[0] && p[period + 1] == p[1])
            again2 |= 1u << (period - 1);
    }
#endif
    for (; again2; again2 &= again2 - 1) {
        const qsizetype period = __builtin_ctz(again2) + 1;
        // The first eight bytes again one period on, then the rest.
        quint64 again = 0;
        std::memcpy(&again, p + period, 8);
        if (again != first || std::memcmp(p, p + period, size_t(span - period)) != 0)
            continue;
        qsizetype end = index + span;
        while (end + 32 <= size && std::memcmp(bytes + end, bytes + end - period, 32) == 0)
            end += 32;
        while (end < size && bytes[end] == bytes[end - period])
            ++end;
        return end;
    }
    return -1;
}

} // namespace

#ifdef KORVANE_HEADER_SIMD
namespace {

// Which of the (up to eight) leading pairs of bytes a byte value can stand for at one place in
// a pair, split by nibble: bit k of low[v & 15] and of high[v >> 4] are both set exactly when
// byte v is pair k's byte there. A vector shuffle looks up 32 or 64 bytes at once, so the cost per
// block stays the same however many patterns there are.
// Each row is repeated four times, since the shuffles look up within 16-byte lanes.
// Beside them, alike, the nibbles the byte at each distance after a pair may have
// (HeaderSearch::m_followLow): a block's pairs whose next byte no judge would take are dropped
// before they are handed on one by one.
struct NibbleTables
{
    alignas(64) unsigned char low[2][64] = {};
    alignas(64) unsigned char high[2][64] = {};
    int distances = 0;
    qsizetype distance[8] = {};
    qsizetype farthest = 0;
    // Per distance, the pairs whose judges ask there (as bits): the others pass whatever byte
    // lies there, so a block holding none of them needs no look at that distance.
    unsigned char askedAt[8] = {};
    alignas(64) unsigned char followLow[8][64] = {};
    alignas(64) unsigned char followHigh[8][64] = {};

    NibbleTables(const unsigned char *first, const unsigned char *second, int count)
    {
        for (int lane = 0; lane < 64; lane += 16) {
            for (int k = 0; k < count; ++k) {
                const unsigned char bit = static_cast<unsigned char>(1u << k);
                low[0][lane + (first[k] & 15)] |= bit;
                high[0][lane + (first[k] >> 4)] |= bit;
                low[1][lane + (second[k] & 15)] |= bit;
                high[1][lane + (second[k] >> 4)] |= bit;
            }
        }
    }
    // Per pair, the bytes its judges take at each distance they ask about, exactly: bit h of
    // exactLow[lo] (h < 8) or exactHigh[lo] (h - 8) is set when byte (h << 4 | lo) is taken;
    // powers[h] is that bit. A block's byte picks its row by its sign (its high nibble's top
    // bit) and its bit by its high nibble.
    unsigned int exactPairs = 0;
    unsigned int testedPairs = 0; // those with a first test of their judge's
    int exactCount[8] = {};
    qsizetype exactAt[8][2] = {};
    alignas(32) unsigned char exactLow[8][2][32] = {};
    alignas(32) unsigned char exactHigh[8][2][32] = {};
    alignas(32) unsigned char powers[32] = {};
    quint32 (*firstTest[8])(const unsigned char *block) = {};
    bool (*firstFits[8])(const unsigned char *header) = {};
    quint64 (*firstTest64[8])(const unsigned char *block) = {};

    void exact(int pairs, const int *count, const qsizetype (*at)[2],
               const quint64 (*fits)[2][4], quint32 (*const *tests)(const unsigned char *),
               bool (*const *fitsOne)(const unsigned char *),
               quint64 (*const *tests64)(const unsigned char *))
    {
        for (int h = 0; h < 32; ++h)
            powers[h] = static_cast<unsigned char>(1u << (h & 7));
        for (int p = 0; p < pairs; ++p) {
            exactCount[p] = count[p];
            firstTest[p] = tests[p];
            firstFits[p] = tests[p] ? fitsOne[p] : nullptr;
            firstTest64[p] = tests[p] ? tests64[p] : nullptr;
            if (count[p] > 0 || tests[p])
                exactPairs |= 1u << p;
            if (tests[p])
                testedPairs |= 1u << p;
            for (int f = 0; f < count[p]; ++f) {
                exactAt[p][f] = at[p][f];
                for (int b = 0; b < 256; ++b) {
                    if (!(fits[p][f][b >> 6] & (quint64(1) << (b & 63))))
                        continue;
                    const int lo = b & 15;
                    const int hi = b >> 4;
                    unsigned char *row = hi < 8 ? exactLow[p][f] : exactHigh[p][f];
                    row[lo] |= static_cast<unsigned char>(1u << (hi & 7));
                    row[16 + lo] |= static_cast<unsigned char>(1u << (hi & 7));
                }
            }
        }
    }

    void follow(int count, const qsizetype *at, const unsigned char (*lows)[16],
                const unsigned char (*highs)[16])
    {
        distances = count;
        for (int d = 0; d < count; ++d) {
            distance[d] = at[d];
            farthest = std::max(farthest, at[d]);
            unsigned char passAll = 0xFF;
            for (int n = 0; n < 16; ++n)
                passAll &= static_cast<unsigned char>(lows[d][n] & highs[d][n]);
            askedAt[d] = static_cast<unsigned char>(~passAll);
            for (int lane = 0; lane < 64; lane += 16) {
                std::memcpy(followLow[d] + lane, lows[d], 16);
                std::memcpy(followHigh[d] + lane, highs[d], 16);
            }
        }
    }
};

// Hands the places of a block's set bits (from the block at i on) to onPair, in order: where
// to go on from, the next block unless onPair asks for another place (or -1, to stop).
// The wide search turns down a block's pairs by the bytes the judges ask about first, before
// onPair sees them; but onPair is also where a run of one header repeated (a card filled with
// it) is passed over at once. After this many blocks of 32 bytes in a row whose pairs were all
// turned down so, the first pair of the next is handed on all the same: a run costs a look now
// and then, not a wide search of every block of it.
constexpr int kTurnedDownBlocks = 64;

// What is quiet over the whole block of width bytes at i: the pairs passed over wholly, as
// bits; and those passed over where their third byte is a pattern's own, as that pattern's
// numbers (byThird, as bits).
inline void quietOver(const HeaderSearch::QuietPairs *quiet, qsizetype i, qsizetype width,
                      unsigned char &whole, quint32 &byThird)
{
    whole = 0;
    byThird = 0;
    if (!quiet)
        return;
    for (quint32 bits = quiet->patterns; bits; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        if (i + width > quiet->until[k])
            continue;
        if (quiet->byThird >> k & 1)
            byThird |= 1u << k;
        else
            whole |= static_cast<unsigned char>(1u << quiet->pair[k]);
    }
}

// Whether pair p's places left (as bits) are so few, one or two (a run of one family's headers
// mostly leaves so few), that its judge's test of one place is asked of each rather than its
// test of a whole block.
inline bool askedOneByOne(const NibbleTables &t, int p, quint64 left)
{
    const quint64 others = left & (left - 1);
    return t.firstFits[p] && (others & (others - 1)) == 0;
}

// Of the places left to pair p among the 32 from block on (as bits; block[-8, 64) readable),
// those its judge's own first test turns down: a few one by one, more all 32 at once.
__attribute__((always_inline)) inline quint32
firstTestTurnsDown(const NibbleTables &t, int p, const unsigned char *block, quint32 left)
{
    if (left == 0)
        return 0;
    quint32 takes = 0;
    if (askedOneByOne(t, p, left)) {
        for (quint32 b = left; b; b &= b - 1) {
            const int k = __builtin_ctz(b);
            takes |= quint32(t.firstFits[p](block + k)) << k;
        }
    } else {
        takes = t.firstTest[p](block);
    }
    return left & ~takes;
}

template<typename OnPair>
qsizetype pairsInBlock(qsizetype i, quint64 mask, qsizetype width, OnPair &onPair)
{
    for (; mask; mask &= mask - 1) {
        const qsizetype at = i + __builtin_ctzll(mask);
        const qsizetype go = onPair(at);
        if (go != at + 1)
            return go;
    }
    return i + width;
}

// Hands each position whose first two bytes match some pattern to onPair, in order, going on
// from where onPair says (pairsInBlock). Returns where the wide blocks ended (-1 when onPair
// stopped), the rest being left to the plain loop. The loops carry their instruction set, so
// the table loads stay out of them.
// GCC 12's 512-bit intrinsics start some results from a value left undefined on purpose, and
// its flow analysis then warns of it wherever they are inlined: a false alarm in its own headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template<typename OnPair>
__attribute__((target("avx512f,avx512bw"))) qsizetype
scanAvx512(const unsigned char *bytes, qsizetype size, const NibbleTables &t, OnPair &onPair,
           const HeaderSearch::QuietPairs *quiet)
{
#define KORVANE_TABLE(row) _mm512_load_si512(row)
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i low0 = KORVANE_TABLE(t.low[0]);
    const __m512i high0 = KORVANE_TABLE(t.high[0]);
    const __m512i low1 = KORVANE_TABLE(t.low[1]);
    const __m512i high1 = KORVANE_TABLE(t.high[1]);
#undef KORVANE_TABLE
    qsizetype i = 0;
    int turnedDown = 0;
    while (i >= 0 && i + 65 <= size) {
        const __m512i v0 = _mm512_loadu_si512(bytes + i);
        const __m512i v1 = _mm512_loadu_si512(bytes + i + 1);
        const __m512i m0 = _mm512_and_si512(
            _mm512_shuffle_epi8(low0, _mm512_and_si512(v0, nibble)),
            _mm512_shuffle_epi8(high0, _mm512_and_si512(_mm512_srli_epi16(v0, 4), nibble)));
        const __m512i m1 = _mm512_and_si512(
            _mm512_shuffle_epi8(low1, _mm512_and_si512(v1, nibble)),
            _mm512_shuffle_epi8(high1, _mm512_and_si512(_mm512_srli_epi16(v1, 4), nibble)));
        __m512i both = _mm512_and_si512(m0, m1);
        unsigned char whole = 0;
        quint32 byThird = 0;
        quietOver(quiet, i, 64, whole, byThird);
        if (whole)
            both = _mm512_andnot_si512(_mm512_set1_epi8(char(whole)), both);
        if (byThird && i + 66 <= size) {
            const __m512i v2 = _mm512_loadu_si512(bytes + i + 2);
            for (quint32 bits = byThird; bits; bits &= bits - 1) {
                const int k = __builtin_ctz(bits);
                const __m512i at = _mm512_movm_epi8(
                    _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8(char(quiet->third[k]))));
                both = _mm512_andnot_si512(
                    _mm512_and_si512(at, _mm512_set1_epi8(char(1u << quiet->pair[k]))), both);
            }
        }
        quint64 mask = _mm512_test_epi8_mask(both, both);
        const quint64 pairs = mask;
        if (mask && t.distances > 0 && i + 64 + t.farthest <= size) {
            // Only the distances where a pair the block holds is asked about.
            quint64 any = quint64(_mm512_reduce_or_epi64(both));
            any |= any >> 32;
            any |= any >> 16;
            any |= any >> 8;
            const auto held = static_cast<unsigned char>(any);
            for (int d = 0; d < t.distances; ++d) {
                if (!(t.askedAt[d] & held))
                    continue;
                const __m512i v = _mm512_loadu_si512(bytes + i + t.distance[d]);
                both = _mm512_and_si512(
                    both, _mm512_and_si512(_mm512_shuffle_epi8(_mm512_load_si512(t.followLow[d]),
                                                               _mm512_and_si512(v, nibble)),
                                           _mm512_shuffle_epi8(
                                               _mm512_load_si512(t.followHigh[d]),
                                               _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble))));
            }
            mask = _mm512_test_epi8_mask(both, both);
            // The judges' own first tests, as the 256-bit search asks them, of each half of the
            // block: the tables above only ask about a byte or two, so headers that vary in
            // the bytes after those (an archive entry's fields, a JPEG's first segment) would
            // each be handed on.
            // A test of all 64 places at once where the judge has one; one or two places left
            // are asked one by one.
            if (mask && i >= 8 && i + 96 <= size) {
                for (unsigned int tested = t.testedPairs & held; tested; tested &= tested - 1) {
                    const int p = __builtin_ctz(tested);
                    const quint64 left =
                        _mm512_test_epi8_mask(both, _mm512_set1_epi8(char(1u << p))) & mask;
                    if (left == 0)
                        continue;
                    if (t.firstTest64[p] && !askedOneByOne(t, p, left) && i + 128 <= size) {
                        mask &= ~(left & ~t.firstTest64[p](bytes + i));
                        continue;
                    }
                    const quint64 killed =
                        firstTestTurnsDown(t, p, bytes + i, quint32(left)) |
                        quint64(firstTestTurnsDown(t, p, bytes + i + 32, quint32(left >> 32)))
                            << 32;
                    mask &= ~killed;
                }
            }
            if (!mask && ++turnedDown >= kTurnedDownBlocks / 2) {
                turnedDown = 0;
                mask = pairs & (0 - pairs);
            }
        } else if (!mask) {
            turnedDown = 0;
        }
        i = pairsInBlock(i, mask, 64, onPair);
    }
    return i;
}

#pragma GCC diagnostic pop

template<typename OnPair>
__attribute__((target("avx2"))) qsizetype scanAvx2(const unsigned char *bytes, qsizetype size,
                                                   const NibbleTables &t, OnPair &onPair,
                                                   const HeaderSearch::QuietPairs *quiet)
{
#define KORVANE_TABLE(row) _mm256_load_si256(reinterpret_cast<const __m256i *>(row))
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low0 = KORVANE_TABLE(t.low[0]);
    const __m256i high0 = KORVANE_TABLE(t.high[0]);
    const __m256i low1 = KORVANE_TABLE(t.low[1]);
    const __m256i high1 = KORVANE_TABLE(t.high[1]);
#undef KORVANE_TABLE
    qsizetype i = 0;
    int turnedDown = 0;
    unsigned int heldBefore = 0;
    __m256i notHeld = _mm256_set1_epi8(char(0xFF));
    while (i >= 0 && i + 33 <= size) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i + 1));
        const __m256i m0 = _mm256_and_si256(
            _mm256_shuffle_epi8(low0, _mm256_and_si256(v0, nibble)),
            _mm256_shuffle_epi8(high0, _mm256_and_si256(_mm256_srli_epi16(v0, 4), nibble)));
        const __m256i m1 = _mm256_and_si256(
            _mm256_shuffle_epi8(low1, _mm256_and_si256(v1, nibble)),
            _mm256_shuffle_epi8(high1, _mm256_and_si256(_mm256_srli_epi16(v1, 4), nibble)));
        __m256i both = _mm256_and_si256(m0, m1);
        unsigned char whole = 0;
        quint32 byThird = 0;
        quietOver(quiet, i, 32, whole, byThird);
        if (whole)
            both = _mm256_andnot_si256(_mm256_set1_epi8(char(whole)), both);
        if (byThird && i + 34 <= size) {
            const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i + 2));
            for (quint32 bits = byThird; bits; bits &= bits - 1) {
                const int k = __builtin_ctz(bits);
                const __m256i at = _mm256_cmpeq_epi8(v2, _mm256_set1_epi8(char(quiet->third[k])));
                both = _mm256_andnot_si256(
                    _mm256_and_si256(at, _mm256_set1_epi8(char(1u << quiet->pair[k]))), both);
            }
        }
        if (_mm256_testz_si256(both, both)) {
            turnedDown = 0;
            i += 32;
            continue;
        }
        const __m256i pairs = both;
        if (t.distances > 0 && i + 32 + t.farthest <= size) {
            // Only the pairs the block holds are asked about, each at its own distances and by
            // the exact bytes its judges take: a run of one family's headers costs a look or two
            // per block, and only those a judge's first look takes are handed on.
            // Which pairs the block holds: in a run of one family's headers, those of the
            // block before (asked at once), else gathered from every place.
            if (!_mm256_testz_si256(both, notHeld)) {
                __m128i any = _mm_or_si128(_mm256_castsi256_si128(both),
                                           _mm256_extracti128_si256(both, 1));
                any = _mm_or_si128(any, _mm_srli_si128(any, 8));
                any = _mm_or_si128(any, _mm_srli_si128(any, 4));
                any = _mm_or_si128(any, _mm_srli_si128(any, 2));
                any = _mm_or_si128(any, _mm_srli_si128(any, 1));
                heldBefore = unsigned(_mm_cvtsi128_si32(any)) & 0xFF;
                notHeld = _mm256_set1_epi8(char(~heldBefore));
            }
            const __m256i powers =
                _mm256_load_si256(reinterpret_cast<const __m256i *>(t.powers));
            // Places a judge's first test turned down, as bits: at most one pair begins at a
            // place, so they are taken from what the tables left at the end.
            quint32 killed = 0;
            for (unsigned int held = heldBefore & t.exactPairs; held; held &= held - 1) {
                const int p = __builtin_ctz(held);
                const __m256i bit = _mm256_set1_epi8(char(1u << p));
                // A pair whose test of 32 places asks about those bytes too (and has no test of
                // one place to ask instead) is asked that alone: its tables would turn down
                // nothing it doesn't.
                const bool wide = t.firstTest[p] && !t.firstFits[p] && i >= 8 && i + 64 <= size;
                for (int f = 0; f < (wide ? 0 : t.exactCount[p]); ++f) {
                    const __m256i v = _mm256_loadu_si256(
                        reinterpret_cast<const __m256i *>(bytes + i + t.exactAt[p][f]));
                    const __m256i low = _mm256_and_si256(v, nibble);
                    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
                    const __m256i row = _mm256_blendv_epi8(
                        _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i *>(
                                                t.exactLow[p][f])),
                                            low),
                        _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i *>(
                                                t.exactHigh[p][f])),
                                            low),
                        v);
                    const __m256i want = _mm256_shuffle_epi8(powers, high);
                    const __m256i taken = _mm256_cmpeq_epi8(_mm256_and_si256(row, want), want);
                    both = _mm256_andnot_si256(_mm256_andnot_si256(taken, bit), both);
                }
                // The judge's own first test, of the places the tables above left the pair.
                if (t.firstTest[p] && i >= 8 && i + 64 <= size) {
                    killed |= firstTestTurnsDown(t, p, bytes + i,
                                                 quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
                                                     _mm256_and_si256(both, bit), bit))));
                }
            }
            const quint32 left =
                ~quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(both, _mm256_setzero_si256()))) &
                ~killed;
            if (left == 0) {
                if (++turnedDown < kTurnedDownBlocks) {
                    i += 32;
                    continue;
                }
                turnedDown = 0;
                const quint32 first = ~quint32(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(pairs, _mm256_setzero_si256())));
                i = pairsInBlock(i, first & (0u - first), 32, onPair);
                continue;
            }
            i = pairsInBlock(i, left, 32, onPair);
            continue;
        }
        const __m256i none = _mm256_cmpeq_epi8(both, _mm256_setzero_si256());
        i = pairsInBlock(i, ~quint32(_mm256_movemask_epi8(none)), 32, onPair);
    }
    return i;
}

// Baseline x86-64 has no byte shuffle: one compare per leading pair and byte.
template<typename OnPair>
qsizetype scanSse2(const unsigned char *bytes, qsizetype size, const unsigned char *first,
                   const unsigned char *second, int count, OnPair &onPair)
{
    qsizetype i = 0;
    while (i >= 0 && i + 17 <= size) {
        const unsigned char *p = bytes + i;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < count; ++k)
            any = _mm_or_si128(any,
                               _mm_and_si128(_mm_cmpeq_epi8(v0, _mm_set1_epi8(char(first[k]))),
                                             _mm_cmpeq_epi8(v1, _mm_set1_epi8(char(second[k])))));
        i = pairsInBlock(i, quint32(_mm_movemask_epi8(any)), 16, onPair);
    }
    return i;
}

enum class Level { Sse2, Avx2, Avx512 };

Level bestLevel()
{
    static const Level best = __builtin_cpu_supports("avx512bw") ? Level::Avx512
                              : __builtin_cpu_supports("avx2")   ? Level::Avx2
                                                                 : Level::Sse2;
    return best;
}

Level &chosenLevel()
{
    static Level chosen = bestLevel();
    return chosen;
}

Level level()
{
    return chosenLevel();
}

} // namespace
#endif

template<typename OnPair>
void HeaderSearch::scanPairs(const char *data, qsizetype size, OnPair onPair, bool judged,
                             const QuietPairs *quiet) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qsizetype done = 0;
#ifdef KORVANE_HEADER_SIMD
    const auto tables = [&] {
        NibbleTables t(m_first, m_second, m_pairs);
        if (judged) {
            t.follow(m_followDistances, m_followDistance, m_followLow, m_followHigh);
            t.exact(m_pairs, m_exactCount, m_exactAt, m_exactFits, m_firstTest, m_firstFits,
                    m_firstTest64);
        }
        return t;
    };
    switch (level()) {
    case Level::Avx512:
        done = scanAvx512(bytes, size, tables(), onPair, quiet);
        break;
    case Level::Avx2:
        done = scanAvx2(bytes, size, tables(), onPair, quiet);
        break;
    case Level::Sse2:
        done = scanSse2(bytes, size, m_first, m_second, m_pairs, onPair);
        break;
    }
#else
    Q_UNUSED(quiet);
#endif
    scanScalar(bytes, size, done, m_first, m_second, m_pairs, onPair);
}

void HeaderSearch::find(const char *data, qsizetype size, std::vector<Hit> &hits) const
{
    if (m_count == 0 || size < 2)
        return;
    scanPairs(data, size, [&](qsizetype index) {
        confirm(data, size, index, hits);
        return index + 1;
    });
}

qsizetype HeaderSearch::findFirst(const char *data, qsizetype size) const
{
    if (m_count == 0 || size < 2)
        return -1;
    std::vector<Hit> hits;
    scanPairs(data, size, [&](qsizetype index) -> qsizetype {
        confirm(data, size, index, hits);
        return hits.empty() ? index + 1 : -1;
    });
    return hits.empty() ? -1 : hits.front().index;
}

void HeaderSearch::findOutsideRepeats(const char *data, qsizetype size, qsizetype readable,
                                      bool ends, std::vector<Hit> &hits,
                                      std::vector<Stretch> &repeats, DenseRuns *runs,
                                      qint64 origin, qsizetype before) const
{
    if (m_count == 0 || size < 2)
        return;
    readable = std::max(readable, size);
    // Occurrences that begin before this are reported here.
    const qsizetype reported = ends ? size : size - kRepeatSpan + 1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    // The judges are asked with the bytes before data that they may read (a field before a
    // pattern): from their view, data begins that much earlier.
    const unsigned char *judged = bytes - before;
    // Whether bytes repeat is asked of every occurrence reported; of headers their judges
    // turned down once in a span at most: it decides nothing for them, and only lets the
    // search pass over a long run at once.
    qsizetype nextRepeatLook = 0;
    // Patterns watched are passed over for a while (DenseRuns::leaveOut); the wide search is
    // told of each that it can pass over without passing over another: by its pair where the
    // pair is its alone, else by its third byte where the pair's other patterns' differ.
    quint32 quietable = 0;
    quint32 quietPairs = 0;
    // Those that may be quiet so, watched or not, and those not watched.
    quint32 passable = 0;
    quint32 unwatched = 0;
    QuietPairs quiet;
    if (runs) {
        const quint32 all = (m_count < 32 ? 1u << m_count : 0u) - 1;
        unwatched = all & ~runs->watched();
        quietable = (runs->watched() | runs->silenced()) & all;
        for (quint32 bits = all; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            const int pair = m_pairOf[k];
            const quint32 others = m_ofPair[pair] & ~(1u << k);
            quiet.pair[k] = pair;
            if (others == 0) {
                passable |= 1u << k;
                continue;
            }
            bool apart = m_length[k] >= 3;
            for (quint32 o = others; o && apart; o &= o - 1) {
                const int j = __builtin_ctz(o);
                apart = m_length[j] >= 3 && m_patterns[j][2] != m_patterns[k][2];
            }
            if (apart) {
                passable |= 1u << k;
                quiet.byThird |= 1u << k;
                quiet.third[k] = static_cast<unsigned char>(m_patterns[k][2]);
            }
        }
        quietPairs = passable & quietable;
        for (quint32 bits = quietPairs; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            const qint64 until = runs->quietUntil(k) - origin;
            if (until > 0) {
                quiet.patterns |= 1u << k;
                quiet.until[k] = qsizetype(until);
            }
        }
    }
    const auto onPair = [&](qsizetype index) __attribute__((always_inline))->qsizetype
    {
        if (index >= reported)
            return -1;
        quint32 matched = matchesAt(bytes, size, readable, index);
        if (matched == 0)
            return index + 1;
        // Passed over where a run left out is quiet.
        if (matched & quietable) {
            for (quint32 bits = matched & quietable; bits; bits &= bits - 1) {
                const int k = __builtin_ctz(bits);
                if (origin + index < runs->quietUntil(k))
                    matched &= ~(1u << k);
            }
            if (matched == 0)
                return index + 1;
        }
        // Past the most of those not watched the caller takes, they are all silenced here.
        if (runs && (matched & unwatched) && origin + index < runs->before() &&
            !runs->countUnwatched(origin + index, __builtin_popcount(matched & unwatched))) {
            for (quint32 bits = unwatched & ~runs->silenced(); bits; bits &= bits - 1) {
                const int k = __builtin_ctz(bits);
                runs->silence(k);
                quietable |= 1u << k;
                if (passable >> k & 1) {
                    quietPairs |= 1u << k;
                    quiet.patterns |= 1u << k;
                    quiet.until[k] = qsizetype(runs->quietUntil(k) - origin);
                }
            }
            matched &= ~unwatched;
            if (matched == 0)
                return index + 1;
        }
        for (quint32 bits = matched; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            if (!m_judges[k].check)
                continue;
            bool fits = true;
            for (int f = 0; f < m_followCount[k] && fits; ++f) {
                const qsizetype at = index + m_followAt[k][f];
                fits = at >= readable ||
                       (m_followFits[k][f][bytes[at] >> 6] & (quint64(1) << (bytes[at] & 63)));
            }
            if (!fits || !m_judges[k].check(judged, before + index, before + readable))
                matched &= ~(1u << k);
        }
        // Those that continue a run which has listed all it lists are left out, as cheaply as
        // those turned down: the bytes they lie in are looked at for repeats now and then.
        // One where the structure of the one before says the next lies is listed all the same,
        // and counts for no run.
        quint32 leftOut = 0;
        quint32 chained = 0;
        if (runs && (matched & runs->watched()) && origin + index < runs->before()) {
            for (quint32 bits = matched & runs->watched(); bits; bits &= bits - 1) {
                const int k = __builtin_ctz(bits);
                if (const auto next = m_judges[k].next) {
                    if (runs->expected(k) == origin + index)
                        chained |= 1u << k;
                    const qint64 at = next(judged, before + index, before + readable);
                    runs->expect(k, at < 0 ? -1 : origin + at - before);
                }
                if (!(chained >> k & 1) && runs->full(k, origin + index))
                    leftOut |= 1u << k;
            }
            matched &= ~leftOut;
        }
        const auto leave = [&] {
            for (; leftOut; leftOut &= leftOut - 1) {
                const int k = __builtin_ctz(leftOut);
                runs->leaveOut(k, origin + index, true);
                if (quietPairs >> k & 1) {
                    quiet.patterns |= 1u << k;
                    quiet.until[k] = qsizetype(runs->quietUntil(k) - origin);
                }
            }
        };
        if (matched == 0 && index < nextRepeatLook) {
            leave();
            return index + 1;
        }
        const qsizetype end = repeatsUntil(bytes, size, index);
        if (end < 0) {
            if (matched == 0)
                nextRepeatLook = index + (leftOut ? kDenseRepeatLook : kRepeatSpan);
            leave();
            for (; matched; matched &= matched - 1) {
                const int k = __builtin_ctz(matched);
                if (runs && (runs->watched() & (1u << k)) && !(chained >> k & 1) &&
                    origin + index < runs->before())
                    runs->list(k, origin + index);
                hits.push_back({index, k});
            }
            return index + 1;
        }
        // Every occurrence whose first kRepeatSpan bytes lie in the stretch repeats too.
        const qsizetype past = end - kRepeatSpan + 1;
        if (!repeats.empty() && repeats.back().to >= index)
            repeats.back().to = past;
        else
            repeats.push_back({index, past});
        return past;
    };
    scanPairs(data, size, onPair, true, runs ? &quiet : nullptr);
}

bool HeaderSearch::useForTesting(Instructions instructions)
{
#ifdef KORVANE_HEADER_SIMD
    switch (instructions) {
    case Instructions::Best:
        chosenLevel() = bestLevel();
        return true;
    case Instructions::Avx2:
        if (bestLevel() == Level::Sse2)
            return false;
        chosenLevel() = Level::Avx2;
        return true;
    case Instructions::Baseline:
        chosenLevel() = Level::Sse2;
        return true;
    }
    return false;
#else
    return instructions != Instructions::Avx2;
#endif
}

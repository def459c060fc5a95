#include "SeenRuns.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kFirstSlots = 4096;

quint64 seenRunWord(const uchar *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Both halves of the product, folded.
quint64 foldedProduct(quint64 a, quint64 b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return quint64(product) ^ quint64(product >> 64);
}

// The length and three stretches of sixteen bytes of a run of eight bytes or more: its first,
// its middle and its last. Hashing every byte would cost as much again as the comparison
// that follows a match anyway; runs that differ only elsewhere share a slot's chain, which
// is why a chain is cut short (kMaxProbes).
size_t runHash(const uchar *s, qsizetype n)
{
    constexpr quint64 k0 = 0xa0761d6478bd642fULL;
    constexpr quint64 k1 = 0xe7037ed1a0b428dbULL;
    constexpr quint64 k2 = 0x8ebc6af09c88c6e3ULL;
    const qsizetype middle = n / 2 - 8 > 0 ? n / 2 - 8 : 0;
    const qsizetype last = n - 16 > 0 ? n - 16 : 0;
    const auto stretch = [&](qsizetype at, quint64 key) {
        // Eight bytes or more: the second word ends at the run's end at the latest.
        const qsizetype second = std::min(at + 8, n - 8);
        return foldedProduct(seenRunWord(s + at) ^ key, seenRunWord(s + second) ^ k2);
    };
    const quint64 mixed = stretch(0, k0 ^ quint64(n)) ^ stretch(middle, k1) ^ stretch(last, k2);
    return size_t(foldedProduct(mixed ^ k1, k0));
}

} // namespace

bool SeenRuns::seenBefore(const uchar *s, qsizetype n)
{
    // A run too short to hash this way or too long to be worth a place is judged every time.
    if (n < 8 || n > kMaxBytes / 16)
        return false;
    if (m_slots.empty())
        m_slots.resize(kFirstSlots);
    const size_t hash = runHash(s, n);
    const auto tag = quint32(hash >> 32);
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    for (int probe = 0; m_slots[at].start != 0; at = (at + 1) & mask) {
        // Runs alike in the bytes hashed: the rest are judged each time, as if never seen.
        if (++probe > kMaxProbes)
            return false;
        const Slot &slot = m_slots[at];
        if (slot.tag != tag)
            continue;
        const uchar *kept = m_bytes.data() + slot.start;
        quint32 size = 0;
        std::memcpy(&size, kept - sizeof size, sizeof size);
        if (size == quint32(n) && std::memcmp(kept, s, size_t(n)) == 0)
            return true;
    }
    if (qsizetype(m_bytes.size() + sizeof(quint32)) + n > kMaxBytes || m_runs >= kMaxRuns) {
        clear();
        return seenBefore(s, n);
    }
    const auto size = quint32(n);
    const auto *sizeBytes = reinterpret_cast<const uchar *>(&size);
    m_bytes.insert(m_bytes.end(), sizeBytes, sizeBytes + sizeof size);
    m_slots[at] = Slot{tag, quint32(m_bytes.size())};
    m_bytes.insert(m_bytes.end(), s, s + n);
    // At most half full, so that a probe ends soon.
    if (++m_runs * 2 > qsizetype(m_slots.size()))
        grow();
    return false;
}

void SeenRuns::clear()
{
    m_slots.assign(kFirstSlots, Slot());
    m_bytes.clear();
    m_runs = 0;
}

void SeenRuns::grow()
{
    std::vector<Slot> grown(m_slots.size() * 2);
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_slots) {
        if (slot.start == 0)
            continue;
        const uchar *kept = m_bytes.data() + slot.start;
        quint32 size = 0;
        std::memcpy(&size, kept - sizeof size, sizeof size);
        size_t at = runHash(kept, size) & mask;
        while (grown[at].start != 0)
            at = (at + 1) & mask;
        grown[at] = slot;
    }
    m_slots.swap(grown);
}

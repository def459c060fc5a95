#include "CarveIsoTables.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace CarveIsoTables {

namespace {

// The most samples and items a file's tables are read for; past them the file is not known
// whole (a crafted table could name billions).
constexpr qint64 kMostSamples = 1 << 21;
constexpr qint64 kMostTableEntries = 1 << 21;
// Tables are read in windows of this size.
constexpr qint64 kTableWindow = 1024 * 1024;

quint64 isoNumber(const unsigned char *p, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

struct IsoBox
{
    qint64 at = 0;
    qint64 body = 0; // past its header
    qint64 end = 0;
    char type[4] = {};

    [[nodiscard]] bool is(const char *name) const { return std::memcmp(type, name, 4) == 0; }
};

// The box at position, which must end by limit.
std::optional<IsoBox> isoBoxAt(CarveSource &source, qint64 position, qint64 limit)
{
    const CarveSource::Span head = source.at(position, 16);
    if (head.size < 8)
        return std::nullopt;
    qint64 size = qint64(isoNumber(head.data, 4));
    qint64 header = 8;
    if (size == 1) {
        if (head.size < 16)
            return std::nullopt;
        const quint64 large = isoNumber(head.data + 8, 8);
        if (large > quint64(limit - position))
            return std::nullopt;
        size = qint64(large);
        header = 16;
    } else if (size == 0) {
        size = limit - position;
    }
    if (size < header || size > limit - position)
        return std::nullopt;
    IsoBox box;
    box.at = position;
    box.body = position + header;
    box.end = position + size;
    std::memcpy(box.type, head.data + 4, 4);
    return box;
}

// The first child box of type name in [from, to).
std::optional<IsoBox> childBox(CarveSource &source, qint64 from, qint64 to, const char *name)
{
    for (qint64 position = from; position + 8 <= to;) {
        const std::optional<IsoBox> box = isoBoxAt(source, position, to);
        if (!box)
            return std::nullopt;
        if (box->is(name))
            return box;
        position = box->end;
    }
    return std::nullopt;
}

// Reads count entries of width bytes from position (all within until), handing each to each;
// false when they don't all lie there or can't be read.
template<typename Each>
bool forEachEntry(CarveSource &source, qint64 position, qint64 until, qint64 count, int width,
                  Each each)
{
    if (count < 0 || count > kMostTableEntries || position + count * width > until)
        return false;
    qint64 done = 0;
    while (done < count) {
        const qint64 want = std::min((count - done) * width, kTableWindow / width * width);
        const CarveSource::Span span = source.at(position + done * width, want, want);
        if (span.size < want)
            return false;
        for (qint64 i = 0; i < want / width; ++i)
            each(span.data + i * width);
        done += want / width;
    }
    return true;
}

// The samples of one track's sample table [from, to) of the file that begins at start, added to
// out; false when its tables can't be read or don't agree with each other.
bool readTrack(CarveSource &source, qint64 start, qint64 from, qint64 to, std::vector<Data> &out)
{
    const std::optional<IsoBox> stco = childBox(source, from, to, "stco");
    const std::optional<IsoBox> co64 = stco ? std::nullopt : childBox(source, from, to, "co64");
    const std::optional<IsoBox> stsc = childBox(source, from, to, "stsc");
    const std::optional<IsoBox> stsz = childBox(source, from, to, "stsz");
    const std::optional<IsoBox> stz2 = stsz ? std::nullopt : childBox(source, from, to, "stz2");
    const std::optional<IsoBox> &offsets = stco ? stco : co64;
    if (!offsets || !stsc || (!stsz && !stz2))
        return false;

    // Chunk offsets.
    const CarveSource::Span offsetHead = source.at(offsets->body, 8);
    if (offsetHead.size < 8)
        return false;
    const qint64 chunkCount = qint64(isoNumber(offsetHead.data + 4, 4));
    const int offsetWidth = stco ? 4 : 8;
    std::vector<qint64> chunks;
    if (chunkCount > kMostTableEntries)
        return false;
    chunks.reserve(size_t(chunkCount));
    if (!forEachEntry(source, offsets->body + 8, offsets->end, chunkCount, offsetWidth,
                      [&](const unsigned char *p) {
                          chunks.push_back(qint64(isoNumber(p, offsetWidth) & 0x3FFFFFFFFFFFFFFF));
                      }))
        return false;

    // Which chunks hold how many samples: runs from a first chunk on.
    const CarveSource::Span runHead = source.at(stsc->body, 8);
    if (runHead.size < 8)
        return false;
    struct Run
    {
        qint64 firstChunk;
        qint64 samples;
    };
    std::vector<Run> runs;
    const qint64 runCount = qint64(isoNumber(runHead.data + 4, 4));
    if (runCount > kMostTableEntries)
        return false;
    runs.reserve(size_t(runCount));
    if (!forEachEntry(source, stsc->body + 8, stsc->end, runCount, 12,
                      [&](const unsigned char *p) {
                          runs.push_back({qint64(isoNumber(p, 4)), qint64(isoNumber(p + 4, 4))});
                      }))
        return false;

    // Sample sizes: one for all, or one each.
    const CarveSource::Span sizeHead = source.at((stsz ? stsz : stz2)->body, 12);
    if (sizeHead.size < 12)
        return false;
    qint64 sameSize = 0;
    int sizeWidth = 4;
    if (stsz) {
        sameSize = qint64(isoNumber(sizeHead.data + 4, 4));
    } else {
        sizeWidth = sizeHead.data[7] / 8;
        if (sizeWidth != 1 && sizeWidth != 2)
            return false; // four-bit sizes: rare, and not read
    }
    const qint64 sampleCount = qint64(isoNumber(sizeHead.data + 8, 4));
    if (sampleCount > kMostSamples || qint64(out.size()) + sampleCount > kMostSamples)
        return false;
    std::vector<qint64> sizes;
    if (sameSize == 0) {
        sizes.reserve(size_t(sampleCount));
        if (!forEachEntry(source, (stsz ? stsz : stz2)->body + 12, (stsz ? stsz : stz2)->end,
                          sampleCount, sizeWidth, [&](const unsigned char *p) {
                              sizes.push_back(qint64(isoNumber(p, sizeWidth)));
                          }))
            return false;
    }

    // Each chunk's samples lie one after another from its offset.
    qint64 sample = 0;
    size_t run = 0;
    for (qint64 chunk = 0; chunk < qint64(chunks.size()); ++chunk) {
        while (run + 1 < runs.size() && runs[run + 1].firstChunk <= chunk + 1)
            ++run;
        if (runs.empty() || runs[run].firstChunk > chunk + 1)
            return false;
        qint64 position = start + chunks[size_t(chunk)];
        for (qint64 k = 0; k < runs[run].samples; ++k) {
            if (sample >= sampleCount)
                return false;
            const qint64 size = sameSize ? sameSize : sizes[size_t(sample)];
            ++sample;
            if (size <= 0)
                continue;
            out.push_back({position, position + size, true});
            position += size;
        }
    }
    return sample == sampleCount;
}

// Every track's samples in the movie box [from, to) of the file that begins at start; false when
// a track's can't be read.
bool readMovie(CarveSource &source, qint64 start, qint64 from, qint64 to, std::vector<Data> &out)
{
    int tracks = 0;
    for (qint64 position = from; position + 8 <= to;) {
        const std::optional<IsoBox> trak = isoBoxAt(source, position, to);
        if (!trak)
            return false;
        position = trak->end;
        if (!trak->is("trak"))
            continue;
        const std::optional<IsoBox> mdia = childBox(source, trak->body, trak->end, "mdia");
        const std::optional<IsoBox> minf =
            mdia ? childBox(source, mdia->body, mdia->end, "minf") : std::nullopt;
        const std::optional<IsoBox> stbl =
            minf ? childBox(source, minf->body, minf->end, "stbl") : std::nullopt;
        if (!stbl || !readTrack(source, start, stbl->body, stbl->end, out))
            return false;
        ++tracks;
    }
    return tracks > 0;
}

// Item types whose data is a coded picture (or a picture made of others): nothing lies in it.
bool holdsCodedPicture(const unsigned char *type)
{
    static const char *const coded[] = {"hvc1", "hvt1", "av01", "avc1", "grid", "iden", "iovl",
                                        "tmap", "vvc1", "lhv1", "j2k1", "unci"};
    return std::any_of(std::begin(coded), std::end(coded),
                       [type](const char *name) { return std::memcmp(type, name, 4) == 0; });
}

// The items of the meta box [from, to) (a FullBox), where they lie in the file that begins at
// start; false when its location box can't be read.
bool readItems(CarveSource &source, qint64 start, qint64 from, qint64 to, std::vector<Data> &out)
{
    const qint64 children = from + 4; // past version and flags
    const std::optional<IsoBox> iloc = childBox(source, children, to, "iloc");
    if (!iloc)
        return false;
    // The items' types, by number, where the item information box names them.
    std::vector<std::pair<quint32, quint32>> types; // number, type
    if (const std::optional<IsoBox> iinf = childBox(source, children, to, "iinf")) {
        const CarveSource::Span head = source.at(iinf->body, 8);
        if (head.size >= 8) {
            qint64 position = iinf->body + (head.data[0] == 0 ? 6 : 8);
            while (position + 8 <= iinf->end && types.size() < size_t(kMostTableEntries)) {
                const std::optional<IsoBox> infe = isoBoxAt(source, position, iinf->end);
                if (!infe)
                    break;
                position = infe->end;
                const CarveSource::Span entry = source.at(infe->body, 16);
                if (!infe->is("infe") || entry.size < 12 || entry.data[0] < 2)
                    continue;
                const bool wide = entry.data[0] >= 3;
                const qint64 typeAt = wide ? 10 : 8;
                if (infe->body + typeAt + 4 > infe->end || entry.size < typeAt + 4)
                    continue;
                types.push_back({quint32(isoNumber(entry.data + 4, wide ? 4 : 2)),
                                 quint32(isoNumber(entry.data + typeAt, 4))});
            }
        }
    }
    const auto codedItem = [&types](quint32 number) {
        for (const auto &[id, type] : types) {
            if (id == number) {
                const unsigned char name[4] = {uchar(type >> 24), uchar(type >> 16),
                                               uchar(type >> 8), uchar(type)};
                return holdsCodedPicture(name);
            }
        }
        return false;
    };

    // The location box: field widths, then each item's extents.
    CarveCursor cursor(source, iloc->body);
    const auto take = [&](int bytes, quint64 &value) {
        if (bytes == 0) {
            value = 0;
            return true;
        }
        if (cursor.position() + bytes > iloc->end || !cursor.need(bytes))
            return false;
        value = isoNumber(cursor.data(), bytes);
        cursor.skip(bytes);
        return true;
    };
    quint64 word = 0;
    if (!take(4, word))
        return false;
    const int version = int(word >> 24);
    if (version > 2 || !take(2, word))
        return false;
    const int offsetSize = int(word >> 12) & 15;
    const int lengthSize = int(word >> 8) & 15;
    const int baseSize = int(word >> 4) & 15;
    const int indexSize = version >= 1 ? int(word) & 15 : 0;
    const auto allowed = [](int size) { return size == 0 || size == 4 || size == 8; };
    if (!allowed(offsetSize) || !allowed(lengthSize) || !allowed(baseSize) || !allowed(indexSize))
        return false;
    quint64 itemCount = 0;
    if (!take(version < 2 ? 2 : 4, itemCount) || itemCount == 0 ||
        itemCount > quint64(kMostTableEntries))
        return false;
    for (quint64 item = 0; item < itemCount; ++item) {
        quint64 number = 0;
        quint64 method = 0;
        quint64 reference = 0;
        quint64 base = 0;
        quint64 extents = 0;
        if (!take(version < 2 ? 2 : 4, number) || (version >= 1 && !take(2, method)) ||
            !take(2, reference) || !take(baseSize, base) || !take(2, extents))
            return false;
        method &= 15;
        const bool coded = codedItem(quint32(number));
        for (quint64 e = 0; e < extents; ++e) {
            quint64 index = 0;
            quint64 offset = 0;
            quint64 length = 0;
            if (!take(indexSize, index) || !take(offsetSize, offset) ||
                !take(lengthSize, length))
                return false;
            if (method != 0 || reference != 0)
                continue; // in the meta box's own data, or in another item
            // An extent without a length runs to the end of the file, which is not known here.
            if (length == 0 || base + offset > quint64(kMostTableEntries) * 1024 * 1024 ||
                length > quint64(kMostTableEntries) * 1024 * 1024)
                return false;
            const qint64 from = start + qint64(base + offset);
            if (!coded)
                out.push_back({from, from + qint64(length), false});
            else
                out.push_back({from, from + qint64(length), true});
        }
    }
    return true;
}

} // namespace

Tables read(CarveSource &source, qint64 start, qint64 end, qint64 moovFrom, qint64 moovTo,
            qint64 metaFrom, qint64 metaTo)
{
    Tables tables;
    if (moovFrom < 0 && metaFrom < 0)
        return tables;
    std::vector<Data> named;
    if (moovFrom >= 0 && !readMovie(source, start, moovFrom, moovTo, named))
        return tables;
    if (metaFrom >= 0 && !readItems(source, start, metaFrom, metaTo, named))
        return tables;
    tables.proven = std::all_of(named.begin(), named.end(), [start, end](const Data &data) {
        return data.from >= start && data.to <= end;
    });
    std::sort(named.begin(), named.end(),
              [](const Data &a, const Data &b) { return a.from < b.from; });
    qint64 until = start;
    for (const Data &data : named) {
        if (data.from < until)
            continue;
        tables.data.push_back(data);
        until = data.to;
    }
    return tables;
}

} // namespace CarveIsoTables

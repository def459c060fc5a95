#include "CarvedFiles.h"

#include <QRandomGenerator>

namespace CarvedFiles {

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

QByteArray littleEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value);
    bytes[1] = char(value >> 8);
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    return littleEndian16(quint16(value)) + littleEndian16(quint16(value >> 16));
}

} // namespace

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(value >> 24);
    bytes[1] = char(value >> 16);
    bytes[2] = char(value >> 8);
    bytes[3] = char(value);
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

QByteArray png(int dataSize)
{
    return pngHolding(QByteArray(dataSize, 'p'));
}

QByteArray pngHolding(const QByteArray &data)
{
    const QByteArray header = bigEndian32(4) + bigEndian32(3) + QByteArray::fromHex("0802000000");
    return QByteArray::fromHex("89504E470D0A1A0A") + pngChunk("IHDR", header) +
           pngChunk("IDAT", data) + pngChunk("IEND", {});
}

QByteArray jpegSegment(quint8 marker, const QByteArray &payload)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(0xFF);
    bytes[1] = char(marker);
    bytes[2] = char((payload.size() + 2) >> 8);
    bytes[3] = char(payload.size() + 2);
    return bytes + payload;
}

QByteArray jpeg(int scanSize, const QByteArray &segments)
{
    QByteArray scan(scanSize, 's');
    // A stuffed 0xFF and a restart marker, as picture data holds them.
    if (scanSize >= 8) {
        scan.replace(2, 2, QByteArray::fromHex("FF00"));
        scan.replace(5, 2, QByteArray::fromHex("FFD0"));
    }
    // A quantisation table (8-bit values, table 0), a Huffman table (DC, table 0, one code of
    // one bit), the frame's header (8-bit samples, 16 x 16, three components), then the scan's
    // header: three components with their tables, the whole spectrum.
    return QByteArray::fromHex("FFD8") + segments +
           jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, 'q')) +
           jpegSegment(0xC4, QByteArray::fromHex("000100000000000000000000000000000000")) +
           jpegSegment(0xC0, QByteArray::fromHex("080010001003012200021101031101")) +
           jpegSegment(0xDA, QByteArray::fromHex("03010002110311003F00")) + scan +
           QByteArray::fromHex("FFD9");
}

QByteArray gif(const QByteArray &imageData)
{
    QByteArray bytes("GIF89a");
    bytes += littleEndian16(2) + littleEndian16(2);
    bytes += char(0x80); // a global table of two colours
    bytes += QByteArray(2, '\0');
    bytes += QByteArray::fromHex("000000FFFFFF");
    bytes += char(0x21) + QByteArray::fromHex("F904") + QByteArray(4, '\0') + char(0);
    bytes += char(0x2C) + littleEndian16(0) + littleEndian16(0) + littleEndian16(2) +
             littleEndian16(2) + char(0);
    bytes += char(2); // the smallest code size
    for (qsizetype i = 0; i < imageData.size(); i += 255) {
        const QByteArray block = imageData.mid(i, 255);
        bytes += char(block.size()) + block;
    }
    bytes += char(0);
    bytes += char(0x3B);
    return bytes;
}

QByteArray zip(const QList<std::pair<QByteArray, QByteArray>> &entries, const QByteArray &comment,
               quint16 method)
{
    QByteArray local;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const quint32 offset = quint32(local.size());
        const quint32 sum = crc32(data);
        local += littleEndian32(0x04034B50) + littleEndian16(20) + littleEndian16(0) +
                 littleEndian16(method) + littleEndian32(0) + littleEndian32(sum) +
                 littleEndian32(quint32(data.size())) + littleEndian32(quint32(data.size())) +
                 littleEndian16(quint16(name.size())) + littleEndian16(0) + name + data;
        directory += littleEndian32(0x02014B50) + littleEndian16(20) + littleEndian16(20) +
                     littleEndian16(0) + littleEndian16(method) + littleEndian32(0) +
                     littleEndian32(sum) + littleEndian32(quint32(data.size())) +
                     littleEndian32(quint32(data.size())) + littleEndian16(quint16(name.size())) +
                     littleEndian16(0) + littleEndian16(0) + littleEndian16(0) + littleEndian16(0) +
                     littleEndian32(0) + littleEndian32(offset) + name;
    }
    return local + directory + littleEndian32(0x06054B50) + littleEndian16(0) + littleEndian16(0) +
           littleEndian16(quint16(entries.size())) + littleEndian16(quint16(entries.size())) +
           littleEndian32(quint32(directory.size())) + littleEndian32(quint32(local.size())) +
           littleEndian16(quint16(comment.size())) + comment;
}

namespace {

// Where each local entry's header and its data begin in an archive of stored entries made by
// zip() above.
struct EntryPlace
{
    qint64 header = 0;
    qint64 data = 0;
    qint64 size = 0;
};

QList<EntryPlace> entryPlaces(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QList<EntryPlace> places;
    qint64 at = 0;
    for (const auto &[name, data] : entries) {
        places.append({at, at + 30 + name.size(), data.size()});
        at += 30 + name.size() + data.size();
    }
    return places;
}

} // namespace

ArchiveChain archiveChain(int count, bool atHeaders, quint32 seed, bool distinctNames)
{
    QRandomGenerator rng(seed);
    static const char *const words[] = {"alpha", "beta", "gamma", "delta", "file", "line", "note"};
    int made = 0; // archives whose entries were named so far
    const auto makeEntries = [&rng, &made, distinctNames] {
        const QByteArray folder = "dir" + QByteArray::number(distinctNames ? made : 0);
        ++made;
        QList<std::pair<QByteArray, QByteArray>> entries;
        const int n = 3 + int(rng.bounded(6u));
        for (int j = 0; j < n; ++j) {
            QByteArray text;
            const int length = 8 + int(rng.bounded(50u));
            for (int w = 0; w < length; ++w)
                text += QByteArray(words[rng.bounded(7u)]) + ' ';
            entries.append({folder + "/file" + QByteArray::number(j) + ".txt", text});
        }
        return entries;
    };
    ArchiveChain chain;
    chain.bytes = QByteArray(4096, '\0');
    qint64 position = chain.bytes.size();
    QList<std::pair<QByteArray, QByteArray>> entries = makeEntries();
    for (int k = 0; k < count; ++k) {
        const quint16 method = k % 2 ? 8 : 0;
        const QByteArray archive = zip(entries, {}, method);
        chain.bytes.truncate(position);
        chain.bytes += archive;
        if (k == count - 1) {
            chain.archives.append({position, archive.size(), false});
            chain.last = archive;
            break;
        }
        // The next archive begins at one of this one's entries past the first, or inside one
        // one's data, and runs past this one's end.
        const QList<EntryPlace> places = entryPlaces(entries);
        QList<std::pair<QByteArray, QByteArray>> next;
        qint64 cut = -1;
        while (cut < 0) {
            next = makeEntries();
            const qint64 nextLength = zip(next, {}, method).size();
            QList<qint64> cuts;
            for (qsizetype j = 1; j < places.size(); ++j) {
                const EntryPlace &p = places[j];
                const qint64 at =
                    atHeaders ? p.header : p.data + 1 + qint64(rng.bounded(quint32(p.size - 1)));
                if (at + nextLength > archive.size())
                    cuts.append(at);
            }
            if (!cuts.isEmpty())
                cut = cuts[qsizetype(rng.bounded(quint32(cuts.size())))];
        }
        chain.archives.append({position, cut, true});
        position += cut;
        entries = next;
    }
    chain.bytes += QByteArray(4096, '\0');
    return chain;
}

QByteArray craftedHeader(Crafted family, quint32 i)
{
    switch (family) {
    case Crafted::Jpeg:
        return QByteArray::fromHex("FFD8") +
               jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0", 8) + char(i >> 8) + char(1 + i % 200) +
                                     QByteArray("\0\1\0\0", 4)) +
               jpegSegment(0xDA, QByteArray::fromHex("03010002110311003F00")) +
               QByteArray(int(1 + i % 16), 's') + QByteArray::fromHex("FFD9");
    case Crafted::Png:
        return QByteArray::fromHex("89504E470D0A1A0A") +
               pngChunk("IHDR", bigEndian32(1 + i % 4000) + bigEndian32(1 + i % 3000) +
                                    QByteArray::fromHex("0802000000")) +
               pngChunk("IEND", {});
    case Crafted::Gif:
        return QByteArray("GIF89a") + char(i) + char(i >> 8) + char(1 + i % 200) +
               QByteArray::fromHex("00000000") + ';';
    case Crafted::Pdf:
        return "%PDF-1." + QByteArray::number(i % 8) + "\n" + QByteArray::number(1 + i % 900) +
               " 0 obj\n<< >>\nendobj\n";
    case Crafted::Zip: {
        const QByteArray name = "f" + QByteArray::number(i) + ".txt";
        return littleEndian32(0x04034B50) + littleEndian16(20) + littleEndian32(0) +
               littleEndian32(0) + littleEndian32(i) + littleEndian32(1000 + i % 5000) +
               littleEndian32(1000 + i % 5000) + littleEndian16(quint16(name.size())) +
               littleEndian16(0) + name;
    }
    case Crafted::Sqlite:
        return (QByteArray("SQLite format 3", 16) + QByteArray::fromHex("1000010100402020") +
                bigEndian32(i) + bigEndian32(1 + i % 5000))
                   .leftJustified(100, '\0') +
               QByteArray::fromHex("0D00000000100000");
    case Crafted::IsoMedia: {
        static const char *const brands[] = {"isom", "mp42", "heic", "qt  ", "M4A "};
        return bigEndian32(24) + "ftyp" + QByteArray(brands[i % 5]) + bigEndian32(i) + "isommp41" +
               bigEndian32(8 + i % 64) + "free";
    }
    case Crafted::JpegWithoutTables: // 16x16, one component
        return QByteArray::fromHex("FFD8") +
               jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
               jpegSegment(0xC0, QByteArray::fromHex("080010001001011100")) +
               jpegSegment(0xDA, QByteArray::fromHex("010100003F00")) +
               QByteArray(9, char(0x10 + i % 64)) + QByteArray::fromHex("FFD9");
    }
    return {};
}

QByteArray craftedRun(Crafted family, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size + 1024);
    for (quint32 i = 0; bytes.size() < size; ++i)
        bytes += craftedHeader(family, i);
    bytes.truncate(size);
    return bytes;
}

QByteArray pdf(const QByteArray &lineBreak)
{
    QByteArray bytes("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    const qsizetype table = bytes.size();
    bytes += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n";
    bytes += "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) +
             "\n%%EOF" + lineBreak;
    return bytes;
}

} // namespace CarvedFiles

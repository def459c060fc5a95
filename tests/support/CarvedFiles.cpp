#include "CarvedFiles.h"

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
    // A quantisation table (8-bit values, table 0), then the scan's header: three components
    // with their tables, the whole spectrum.
    return QByteArray::fromHex("FFD8") + segments +
           jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, 'q')) +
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

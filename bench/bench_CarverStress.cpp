#include "BenchRandom.h"
#include "CarveChecksum.h"
#include "CarveFeel.h"
#include "CarvedFiles.h"
#include "Carver.h"
#include "PictureBytes.h"
#include "RatioReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

// Images of the shapes that once made the carver slow, or made it write far more than it read,
// each carved against `cat` of the same image in the same run (from the page cache: the image
// was just written and read):
// - archives of many small entries (20,000 text entries each, stored; and shaped like a
//   library's jar: 2,073 entries, most compressed, some folders), whose every entry header is a
//   header the carver meets: one archive between 1 MiB of random bytes on each side, and
//   256 MiB of archives back to back; every archive must come back byte for byte;
// - heads of documents without their ends, one every 64 KiB, and one whole document at the
//   end: what is written, in all, against the image's size;
// - 1 GiB of nothing but start-of-image markers (FF D8) or document headers (%PDF-);
// - 64 MiB of headers that vary and fail their checks (FF D8 FF or "%PDF-1." and one random
//   byte each; likewise each other family's signature, and the end records the carver searches
//   for, with one or a few random bytes), a whole photo after them, which must come back byte
//   for byte, and nothing else;
// - 64 MiB of headers of one family back to back, each passing the checks a header is judged
//   by and each a little different (database heads, 14-byte GIFs, PNGs without image data,
//   document heads with an object, archive entry headers, media type boxes, JPEGs without a
//   frame header or without tables, RIFF headers the carver doesn't look for), a photo after
//   them, which must come back byte for byte;
// - the same headers one on every 4 KiB cluster, random bytes between, then a photo and a
//   picture, which must come back byte for byte, with no more written than the image holds; and
//   64 MiB of random bytes with the photo after them: the carver's own pass, which each of those
//   rows, and each of the rows of headers that vary, is to cost no more than four times;
// - 64 MiB of small whole files back to back, and one every 4 KiB with random bytes between
//   (24-byte media type boxes, GIFs and PNGs of one pixel, archives of one stored entry): each
//   against the carver's own pass too;
// - 1,000 archives each written over by the next, from one of its entry headers or from
//   inside one of its entries' data, with entry names that come back from archive to archive
//   or that don't: each must be written from its own first byte up to where the next begins,
//   marked cut short, the last whole.
// For each, how often progress moved, the most memory the process held during the scan and how
// soon a Stop was seen. The images live in a temporary folder removed at the end.
namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray le16(quint32 v)
{
    const char bytes[2] = {char(v), char(v >> 8)};
    return QByteArray(bytes, 2);
}

QByteArray le32(quint32 v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

struct Entry
{
    QByteArray name;
    QByteArray data;    // as stored
    bool stored = true; // else compressed (its bytes stand for deflated data)
};

QByteArray archive(const std::vector<Entry> &entries)
{
    QByteArray local;
    QByteArray directory;
    for (const Entry &e : entries) {
        const quint32 method = e.stored ? 0 : 8;
        const quint32 crc = CarveChecksum::crc32(
            0, reinterpret_cast<const unsigned char *>(e.data.constData()), e.data.size());
        const QByteArray sizes = le32(crc) + le32(quint32(e.data.size())) +
                                 le32(quint32(e.data.size() * (e.stored ? 1 : 3)));
        const quint32 offset = quint32(local.size());
        local += le32(0x04034B50) + le16(20) + le16(0) + le16(method) + le32(0) + sizes +
                 le16(quint32(e.name.size())) + le16(0) + e.name + e.data;
        directory += le32(0x02014B50) + le16(20) + le16(20) + le16(0) + le16(method) + le32(0) +
                     sizes + le16(quint32(e.name.size())) + le16(0) + le16(0) + le16(0) + le16(0) +
                     le32(0) + le32(offset) + e.name;
    }
    const quint32 count = quint32(entries.size());
    return local + directory + le32(0x06054B50) + le16(0) + le16(0) + le16(count & 0xFFFF) +
           le16(count & 0xFFFF) + le32(quint32(directory.size())) + le32(quint32(local.size())) +
           le16(0);
}

// As a program writes text files into an archive: 40 to 120 words each.
QByteArray manyEntries()
{
    static const char *const words[] = {"alpha", "beta", "gamma", "delta", "file", "line", "note"};
    std::vector<Entry> entries;
    for (int i = 0; i < 20000; ++i) {
        QByteArray text;
        const int count = 40 + int(BenchRandom::next() % 81);
        for (int w = 0; w < count; ++w)
            text += QByteArray(words[BenchRandom::next() % 7]) + (w + 1 < count ? " " : "");
        entries.push_back(
            {"dir" + QByteArray::number(i / 100) + "/file" + QByteArray::number(i) + ".txt", text,
             true});
    }
    return archive(entries);
}

// A library's jar: a manifest, a folder entry per package, compressed classes.
QByteArray jarShaped()
{
    std::vector<Entry> entries;
    entries.push_back({"META-INF/MANIFEST.MF", BenchRandom::bytes(300), false});
    int package = 0;
    while (entries.size() < 2073) {
        if (entries.size() % 14 == 1) {
            entries.push_back({"com/example/pkg" + QByteArray::number(++package) + "/", {}, true});
            continue;
        }
        entries.push_back({"com/example/pkg" + QByteArray::number(package) + "/Type" +
                               QByteArray::number(entries.size()) + "$Builder.class",
                           BenchRandom::bytes(200 + qint64(BenchRandom::next() % 2400)), false});
    }
    return archive(entries);
}

struct Planted
{
    qint64 offset;
    qint64 size;
    bool cut = false; // cut short by the next: so it must come back, and marked
    QByteArray bytes = {}; // what it holds, when it isn't the image's one file
};

struct Image
{
    QString path;
    qint64 size = 0;
    QByteArray file;              // the file planted again and again, when there is one
    std::vector<Planted> planted; // where
};

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Copies of one file with random bytes between them, to about size in all.
Image copiesOf(const QString &name, const QByteArray &file, qint64 size)
{
    Image image;
    image.path = folder().filePath(name);
    image.file = file;
    QFile out(image.path);
    out.open(QIODevice::WriteOnly);
    const qint64 copies = std::max<qint64>(1, size / (file.size() + 512 * 1024));
    const qint64 gap = (size - copies * file.size()) / (copies + 1);
    for (qint64 i = 0; i < copies; ++i) {
        out.write(BenchRandom::bytes(gap));
        image.planted.push_back({out.pos(), file.size()});
        out.write(file);
    }
    out.write(BenchRandom::bytes(size - out.pos()));
    image.size = out.size();
    return image;
}

// A document's head (its header and two objects, 2 KiB, the rest written over: no end marker)
// every 64 KiB, and in the last MiB one whole document.
Image nestedHeads(qint64 size)
{
    Image image;
    image.path = folder().filePath(QStringLiteral("document-heads.img"));
    QByteArray bytes = BenchRandom::bytes(size);
    for (qsizetype at = bytes.indexOf("%%EOF"); at >= 0; at = bytes.indexOf("%%EOF", at))
        bytes[at] = char(bytes[at] ^ 0xFF);
    QByteArray head("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n"
                    "<< /Length 1900 >>\nstream\n");
    head += BenchRandom::bytes(2048 - head.size());
    for (qint64 at = 4096; at < size - MiB; at += 64 * 1024)
        bytes.replace(at, head.size(), head);
    QByteArray whole("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    const qsizetype table = whole.size();
    whole += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 "
             "R >>\nstartxref\n" +
             QByteArray::number(table) + "\n%%EOF\n";
    bytes.replace(size - MiB / 2, whole.size(), whole);
    QFile out(image.path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    image.size = size;
    return image;
}

// A photo as a camera app saves it.
QByteArray photo()
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < image.height(); y += 20)
        painter.fillRect(0, y, image.width(), 20, QColor::fromHsv((y * 3) % 360, 200, 220));
    painter.end();
    return pictureBytes(image, "JPG", 85);
}

// A picture as a screenshot tool saves it.
QByteArray picture()
{
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int x = 0; x < image.width(); x += 16)
        painter.fillRect(x, 0, 16, image.height(), QColor::fromHsv((x * 5) % 360, 180, 200));
    painter.end();
    return pictureBytes(image, "PNG");
}

// The image at image.path: bytes, then a whole photo (planted where bytes end) and 1 MiB of
// random bytes.
Image withPhotoAfter(Image image, QByteArray bytes)
{
    image.file = photo();
    image.planted.push_back({bytes.size(), image.file.size()});
    bytes += image.file + BenchRandom::bytes(MiB);
    QFile out(image.path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    image.size = bytes.size();
    return image;
}

// Headers of one kind back to back, each with random bytes of its own (one unless said), and a
// whole photo after them.
Image variedHeaders(const QString &name, const QByteArray &unit, qint64 size, int randomBytes = 1)
{
    Image image;
    image.path = folder().filePath(name);
    const QByteArray random = BenchRandom::bytes((size / unit.size() + 1) * randomBytes);
    QByteArray bytes;
    bytes.reserve(size + MiB);
    for (qsizetype i = 0; bytes.size() < size; ++i) {
        bytes += unit;
        bytes += random.mid(i * randomBytes, randomBytes);
    }
    bytes.truncate(size);
    return withPhotoAfter(std::move(image), std::move(bytes));
}

// Headers of one family back to back, each whole enough to pass the checks a header found is
// judged by, each a little different from the one before (unit(i) makes the i-th), then a
// photo.
Image passingHeaders(const QString &name, const std::function<QByteArray(quint32)> &unit,
                     qint64 size)
{
    Image image;
    image.path = folder().filePath(name);
    QByteArray bytes;
    bytes.reserve(size + 2 * MiB);
    for (quint32 i = 0; bytes.size() < size; ++i)
        bytes += unit(i);
    bytes.truncate(size);
    return withPhotoAfter(std::move(image), std::move(bytes));
}

// The same with a family's crafted headers (CarvedFiles::craftedHeader).
Image passingHeaders(const QString &name, CarvedFiles::Crafted family, qint64 size)
{
    return passingHeaders(
        name, [family](quint32 i) { return CarvedFiles::craftedHeader(family, i); }, size);
}

// One of a family's headers every 4 KiB, random bytes between (a card whose every cluster a
// crafted file begins), then a whole photo and a whole picture.
Image spacedHeaders(const QString &name, const std::function<QByteArray(quint32)> &unit,
                    qint64 size)
{
    Image image;
    image.path = folder().filePath(name);
    QByteArray bytes = BenchRandom::bytes(size);
    quint32 i = 0;
    for (qint64 at = 0; at + 4096 <= size; at += 4096) {
        const QByteArray head = unit(i++);
        bytes.replace(at, head.size(), head);
    }
    image.file = photo();
    const QByteArray drawn = picture();
    image.planted.push_back({size, image.file.size()});
    bytes += image.file + BenchRandom::bytes(4096);
    image.planted.push_back({bytes.size(), drawn.size(), false, drawn});
    bytes += drawn + BenchRandom::bytes(MiB);
    QFile out(image.path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    image.size = bytes.size();
    return image;
}

Image spacedHeaders(const QString &name, CarvedFiles::Crafted family, qint64 size)
{
    return spacedHeaders(
        name, [family](quint32 i) { return CarvedFiles::craftedHeader(family, i); }, size);
}

// Small whole files as programs write them, each a little different from the one before.
QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// A type box alone, as a media file begins: 24 bytes.
QByteArray typeBox(quint32 i)
{
    return be32(24) + "ftyp" + "isom" + be32(i) + "isommp41";
}

// A GIF of one pixel, as the smallest a web page holds: 35 bytes.
QByteArray pixelGif(quint32 i)
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + char(i) + char(i >> 8) +
           char(i >> 16) +
           QByteArray("\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                      "\x02\x02\x44\x01\x00\x3B",
                      19);
}

// A PNG of one pixel, as an image library saves it.
QByteArray pixelPng(quint32 i)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(QRgb(i * 2654435761u)));
    return pictureBytes(image, "PNG");
}

// An archive of one stored entry of a few words, as `zip -0` writes it.
QByteArray storedArchive(quint32 i)
{
    return archive({{"note" + QByteArray::number(i) + ".txt",
                     "entry " + QByteArray::number(i) + " of many small notes\n", true}});
}

Image archiveChain(const QString &name, bool atHeaders, bool distinctNames = false)
{
    const CarvedFiles::ArchiveChain chain =
        CarvedFiles::archiveChain(1000, atHeaders, 5, distinctNames);
    Image image;
    image.path = folder().filePath(name);
    image.file = chain.last;
    for (const CarvedFiles::ChainedArchive &archive : chain.archives)
        image.planted.push_back({archive.offset, archive.length, archive.cut});
    QFile out(image.path);
    out.open(QIODevice::WriteOnly);
    out.write(chain.bytes);
    image.size = chain.bytes.size();
    return image;
}

Image repeated(const QString &name, const QByteArray &unit, qint64 size)
{
    Image image;
    image.path = folder().filePath(name);
    const QByteArray block = unit.repeated(int(8 * MiB / unit.size()));
    QFile out(image.path);
    out.open(QIODevice::WriteOnly);
    while (out.pos() < size)
        out.write(block.left(size - out.pos()));
    image.size = size;
    return image;
}

// A database's first page as SQLite writes it with 512-byte pages: its header and its schema
// page's header, 108 bytes.
QByteArray firstPageOf512()
{
    return QByteArray::fromHex(
        "53514c69746520666f726d617420330002000101004020200000000200000034000000000000000000000001"
        "0000000400000000000000000000000100000000000000000000000000000000000000000000000000000000"
        "0000000000000002002e63010d0000000101c200");
}

// Frames of write-ahead logs of 512-byte pages, or records of a rollback journal, packed over
// size bytes of random ones, an image of a database's first page every tenth of them; then a
// photo. Logs: two, each with its header, laid 268 bytes apart over the same bytes (frame headers
// of one fall in the pages of the other), so walks back from their images alternate between
// them. Journal: records with no header, so no walk back finds one.
Image packedFrames(const QString &name, bool journal, qint64 size)
{
    Image image;
    image.path = folder().filePath(name);
    QByteArray bytes = BenchRandom::bytes(size);
    const QByteArray page = firstPageOf512();
    const auto logHeader = [](quint32 salt1, quint32 salt2) {
        QByteArray head =
            be32(0x377f0682) + be32(3007000) + be32(512) + be32(0) + be32(salt1) + be32(salt2);
        quint32 s0 = 0;
        quint32 s1 = 0;
        const auto word = [&head](int at) {
            return quint32(quint8(head[at])) | quint32(quint8(head[at + 1])) << 8 |
                   quint32(quint8(head[at + 2])) << 16 | quint32(quint8(head[at + 3])) << 24;
        };
        for (int i = 0; i < 24; i += 8) {
            s0 += word(i) + s1;
            s1 += word(i + 4) + s0;
        }
        return head + be32(s0) + be32(s1);
    };
    if (journal) {
        constexpr qint64 kRecord = 512 + 8;
        for (qint64 k = 0; 512 + (k + 1) * kRecord <= size; ++k) {
            const qint64 at = 512 + k * kRecord;
            const bool first = k % 10 == 9;
            bytes.replace(at, 4, be32(first ? 1 : 2 + k % 50));
            if (first)
                bytes.replace(at + 4, page.size(), page);
        }
    } else {
        constexpr qint64 kFrame = 512 + 24;
        const struct
        {
            qint64 base;
            quint32 salt1;
            quint32 salt2;
        } logs[] = {{0, 0x1111, 0x2222}, {268, 0x3333, 0x4444}};
        for (const auto &log : logs)
            bytes.replace(log.base, 32, logHeader(log.salt1, log.salt2));
        for (qint64 k = 0; 268 + 32 + (k + 1) * kFrame <= size; ++k) {
            for (const auto &log : logs) {
                const qint64 at = log.base + 32 + k * kFrame;
                const bool first = k % 10 == 9;
                bytes.replace(at, 16,
                              be32(first ? 1 : 2 + k % 50) + be32(0) + be32(log.salt1) +
                                  be32(log.salt2));
                if (first)
                    bytes.replace(at + 24, page.size(), page);
            }
        }
    }
    return withPhotoAfter(std::move(image), std::move(bytes));
}

struct Shape
{
    std::string key;
    QString title;
    std::function<Image()> make;
};

// Per family of crafted headers (CarvedFiles::craftedHeader): 64 MiB of them back to back, and
// one every 4 KiB with random bytes between (spacedHeaders), which makes a run of the family
// only where the carver counts headers that far apart; a photo after each.
void addCraftedRows(std::vector<Shape> &shapes)
{
    using CarvedFiles::Crafted;
    struct Family
    {
        std::string key;
        Crafted crafted;
        const char *packed; // what back to back are
        const char *one;    // what one is
    };
    const std::vector<Family> families = {
        {"Sqlite", Crafted::Sqlite, "database heads, each with its first page's header",
         "a database head"},
        {"Gif", Crafted::Gif, "14-byte GIFs", "a 14-byte GIF"},
        {"Png", Crafted::Png, "PNGs without image data", "a PNG without image data"},
        {"Pdf", Crafted::Pdf, "document heads with an object", "a document head"},
        {"Zip", Crafted::Zip, "archive entry headers", "an archive entry header"},
        {"Iso", Crafted::IsoMedia, "media type boxes and a box after each", "a media type box"},
        {"Jpeg", Crafted::Jpeg, "JPEGs without a frame header", "a JPEG without a frame header"},
        {"JpegFrameOnly", Crafted::JpegWithoutTables,
         "60-byte JPEGs with a frame header and no tables", "a JPEG without tables"},
    };
    for (const Family &f : families) {
        const QString packed = QStringLiteral("passing-%1.img").arg(QString::fromStdString(f.key));
        shapes.push_back(
            {"Passing" + f.key,
             QStringLiteral("64 MiB of %1, then a photo").arg(QLatin1String(f.packed)),
             [packed, crafted = f.crafted] { return passingHeaders(packed, crafted, 64 * MiB); }});
    }
    for (const Family &f : families) {
        const QString spaced = QStringLiteral("spaced-%1.img").arg(QString::fromStdString(f.key));
        shapes.push_back(
            {"Spaced" + f.key,
             QStringLiteral("64 MiB with %1 every 4 KiB, then a photo and a picture")
                 .arg(QLatin1String(f.one)),
             [spaced, crafted = f.crafted] { return spacedHeaders(spaced, crafted, 64 * MiB); }});
    }
}

// Small whole files of a family back to back, and one every 4 KiB with random bytes between:
// every header begins a file, so the cost is all in following them.
void addSmallFileRows(std::vector<Shape> &shapes)
{
    struct Family
    {
        std::string key;
        std::function<QByteArray(quint32)> unit;
        const char *packed;
        const char *one;
    };
    const std::vector<Family> families = {
        {"TypeBoxes", typeBox, "24-byte media type boxes", "a 24-byte media type box"},
        {"PixelGifs", pixelGif, "GIFs of one pixel", "a GIF of one pixel"},
        {"PixelPngs", pixelPng, "PNGs of one pixel", "a PNG of one pixel"},
        {"StoredZips", storedArchive, "archives of one stored entry",
         "an archive of one stored entry"},
    };
    for (const Family &f : families) {
        const QString packed = QStringLiteral("passing-%1.img").arg(QString::fromStdString(f.key));
        shapes.push_back(
            {"Passing" + f.key,
             QStringLiteral("64 MiB of %1, then a photo").arg(QLatin1String(f.packed)),
             [packed, unit = f.unit] { return passingHeaders(packed, unit, 64 * MiB); }});
        const QString spaced = QStringLiteral("spaced-%1.img").arg(QString::fromStdString(f.key));
        shapes.push_back(
            {"Spaced" + f.key,
             QStringLiteral("64 MiB with %1 every 4 KiB, then a photo and a picture")
                 .arg(QLatin1String(f.one)),
             [spaced, unit = f.unit] { return spacedHeaders(spaced, unit, 64 * MiB); }});
    }
}

const std::vector<Shape> &shapes()
{
    static std::vector<Shape> all = {
        {"OneArchive",
         QStringLiteral("one archive of 20,000 entries between 1 MiB of random bytes"),
         [] {
             const QByteArray file = manyEntries();
             return copiesOf(QStringLiteral("one-archive.img"), file, file.size() + 2 * MiB);
         }},
        {"OneJar", QStringLiteral("one jar-shaped archive between 1 MiB of random bytes"),
         [] {
             const QByteArray file = jarShaped();
             return copiesOf(QStringLiteral("one-jar.img"), file, file.size() + 2 * MiB);
         }},
        {"ManyEntries", QStringLiteral("archives of 20,000 entries"),
         [] { return copiesOf(QStringLiteral("many-entries.img"), manyEntries(), 256 * MiB); }},
        {"JarShaped", QStringLiteral("jar-shaped archives of 2,073 entries"),
         [] { return copiesOf(QStringLiteral("jars.img"), jarShaped(), 256 * MiB); }},
        {"DocumentHeads", QStringLiteral("document heads every 64 KiB"),
         [] { return nestedHeads(64 * MiB); }},
        {"DenseJpeg", QStringLiteral("1 GiB of FF D8"),
         [] {
             return repeated(QStringLiteral("ffd8.img"), QByteArray::fromHex("FFD8"), 1024 * MiB);
         }},
        {"DensePdf", QStringLiteral("1 GiB of %PDF-"),
         [] { return repeated(QStringLiteral("pdf.img"), QByteArray("%PDF-"), 1024 * MiB); }},
        {"VariedJpeg", QStringLiteral("64 MiB of FF D8 FF and a random byte, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-jpeg.img"), QByteArray::fromHex("FFD8FF"),
                                  64 * MiB);
         }},
        {"VariedPdf", QStringLiteral("64 MiB of %PDF-1. and a random byte, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-pdf.img"), QByteArray("%PDF-1."),
                                  64 * MiB);
         }},
        {"VariedPng", QStringLiteral("64 MiB of PNG signatures and a random byte, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-png.img"),
                                  QByteArray::fromHex("89504E470D0A1A0A"), 64 * MiB);
         }},
        {"VariedPngHeader",
         QStringLiteral("64 MiB of PNG signatures and header chunks of 17 random bytes, then a "
                        "photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-png-header.img"),
                                  QByteArray::fromHex("89504E470D0A1A0A0000000D49484452"),
                                  64 * MiB, 17);
         }},
        {"VariedGif", QStringLiteral("64 MiB of GIF8 and a random byte, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-gif.img"), QByteArray("GIF8"), 64 * MiB);
         }},
        {"VariedGifScreen", QStringLiteral("64 MiB of GIF89a and 8 random bytes, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-gif-screen.img"), QByteArray("GIF89a"),
                                  64 * MiB, 8);
         }},
        {"VariedZip",
         QStringLiteral("64 MiB of archive entry signatures and a random byte, then "
                        "a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-zip.img"),
                                  QByteArray::fromHex("504B0304"), 64 * MiB);
         }},
        {"VariedZipFields",
         QStringLiteral("64 MiB of archive entry signatures and 26 random bytes, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-zip-fields.img"),
                                  QByteArray::fromHex("504B0304"), 64 * MiB, 26);
         }},
        {"VariedSqlite",
         QStringLiteral("64 MiB of database signatures and 16 random bytes, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-sqlite.img"),
                                  QByteArray("SQLite format 3", 16), 64 * MiB, 16);
         }},
        {"VariedIso", QStringLiteral("64 MiB of ftyp and a random byte, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-iso.img"), QByteArray("ftyp"), 64 * MiB);
         }},
        {"VariedPdfVersion", QStringLiteral("64 MiB of %PDF-1.4 and 8 random bytes, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-pdf-version.img"), QByteArray("%PDF-1.4"), 64 * MiB,
                                  8);
         }},
        {"VariedJpegApplication",
         QStringLiteral("64 MiB of FF D8 FF E0 and 4 random bytes, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-jpeg-application.img"),
                                  QByteArray::fromHex("FFD8FFE0"), 64 * MiB, 4);
         }},
        {"VariedDocumentEnd", QStringLiteral("64 MiB of %%EOF and a random byte, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-eof.img"), QByteArray("%%EOF"), 64 * MiB);
         }},
        {"VariedArchiveEnd",
         QStringLiteral("64 MiB of archive end record signatures and a random byte, then a photo"),
         [] {
             return variedHeaders(QStringLiteral("varied-zip-end.img"),
                                  QByteArray::fromHex("504B0506"), 64 * MiB);
         }},
        {"PackedLogFrames",
         QStringLiteral("64 MiB of two write-ahead logs' frames laid over each other, a first "
                        "page's image every tenth, then a photo"),
         [] { return packedFrames(QStringLiteral("packed-log-frames.img"), false, 64 * MiB); }},
        {"PackedJournalRecords",
         QStringLiteral("64 MiB of rollback journal records without a header, a first page's "
                        "image every tenth, then a photo"),
         [] { return packedFrames(QStringLiteral("packed-journal-records.img"), true, 64 * MiB); }},
        {"Plain", QStringLiteral("64 MiB of random bytes, then a photo (the carver's own pass)"),
         [] {
             return passingHeaders(
                 QStringLiteral("plain.img"), [](quint32) { return BenchRandom::bytes(4096); },
                 64 * MiB);
         }},
        {"PassingRiff", QStringLiteral("64 MiB of RIFF headers, then a photo"),
         [] {
             return passingHeaders(QStringLiteral("passing-riff.img"), [](quint32 i) {
                 return "RIFF" + le32(4 + i % 100000) + (i % 2 ? "WAVE" : "AVI ") + "fmt " +
                        le32(16) + QByteArray(16, char(i));
             }, 64 * MiB);
         }},
        {"ChainAtHeaders", QStringLiteral("1,000 archives each cut by the next at an entry header"),
         [] { return archiveChain(QStringLiteral("chain-headers.img"), true); }},
        {"ChainDistinctNames",
         QStringLiteral("1,000 archives naming their entries apart, each cut by the next at an "
                        "entry header"),
         [] { return archiveChain(QStringLiteral("chain-distinct.img"), true, true); }},
        {"ChainInData",
         QStringLiteral("1,000 archives each cut by the next inside an entry's data"),
         [] { return archiveChain(QStringLiteral("chain-data.img"), false); }},
    };
    static const bool crafted = (addCraftedRows(all), addSmallFileRows(all), true);
    Q_UNUSED(crafted);
    return all;
}

// Each image is made when its first bench runs, and read once so that cat and the carver both
// find it in the page cache.
const Image &imageOf(const Shape &shape)
{
    static std::map<std::string, Image> made;
    auto it = made.find(shape.key);
    if (it == made.end()) {
        std::printf("Making the image of %s...\n", qPrintable(shape.title));
        it = made.emplace(shape.key, shape.make()).first;
        CarveFeel::catOnce(it->second.path);
    }
    return it->second;
}

std::map<std::string, Carver::ScanResult> g_lastRun;
std::vector<double> g_shellSeconds;

void catImage(benchmark::State &state, const Shape &shape)
{
    const Image &image = imageOf(shape);
    g_shellSeconds.push_back(CarveFeel::shellStartSeconds());
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state)
        CarveFeel::catOnce(image.path);
    state.SetBytesProcessed(state.iterations() * image.size);
    cpu.report(state, meter.threads());
}

void carveImage(benchmark::State &state, const Shape &shape)
{
    const Image &image = imageOf(shape);
    const QString output = folder().filePath(QStringLiteral("carved"));
    Carver::ScanResult last;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(output).removeRecursively();
        state.ResumeTiming();
        last = Carver::scan({image.path}, output, CarveFeel::everyCategory(), 0, {});
    }
    state.SetBytesProcessed(state.iterations() * image.size);
    cpu.report(state, meter.threads());
    qint64 written = 0;
    for (const Carver::Recovered &file : last.files)
        written += file.bytes;
    state.counters["files"] = double(last.files.size());
    state.counters["written_MiB"] = double(written) / MiB;
    // The planted copies, byte for byte, before the folder is cleared for the next bench.
    int identical = 0;
    for (const Planted &p : image.planted) {
        for (const Carver::Recovered &file : last.files) {
            QFile copy(file.path);
            if (file.offset == p.offset && copy.open(QIODevice::ReadOnly) &&
                copy.readAll() == (p.bytes.isNull() ? image.file : p.bytes))
                ++identical;
        }
    }
    state.counters["identical"] = double(identical);
    g_lastRun[shape.key] = last;
    QDir(output).removeRecursively();
}

// What making the files a run wrote costs alone, in a folder beside the carver's: each opened
// new, its bytes written and closed, as the carver does, in the same number and sizes. Where a
// row writes thousands of small files, this is the floor under its time. Median of three, ms.
double creatingFiles(const QList<Carver::Recovered> &files)
{
    const QString where = folder().filePath(QStringLiteral("floor"));
    const QByteArray bytes(64 * 1024, '\0');
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        QDir(where).removeRecursively();
        QDir().mkpath(where);
        const int dir = ::open(QFile::encodeName(where).constData(), O_RDONLY | O_DIRECTORY);
        const auto start = std::chrono::steady_clock::now();
        int number = 0;
        for (const Carver::Recovered &file : files) {
            const QByteArray name = "recovered_" +
                                    QByteArray::number(++number).rightJustified(5, '0') + '.' +
                                    file.ext.toLatin1();
            const int out = ::openat(dir, name.constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            for (qint64 left = file.bytes; out >= 0 && left > 0;) {
                const ssize_t n =
                    ::write(out, bytes.constData(), size_t(std::min<qint64>(left, bytes.size())));
                if (n <= 0)
                    break;
                left -= n;
            }
            if (out >= 0)
                ::close(out);
        }
        runs.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ::close(dir);
    }
    QDir(where).removeRecursively();
    return medianOf(runs) * 1000;
}

void threeRuns(benchmark::internal::Benchmark *bench)
{
    bench->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
}

void summarize(const RatioReporter &reporter)
{
    std::printf("\nThe shell alone takes %.0f ms of each cat (median).\n",
                medianOf(g_shellSeconds) * 1000);
    for (const Shape &shape : shapes()) {
        const auto run = g_lastRun.find(shape.key);
        const RatioReporter::Samples *carve = reporter.samples("BM_Carve" + shape.key);
        const RatioReporter::Samples *cat = reporter.samples("BM_Cat" + shape.key);
        if (run == g_lastRun.end() || !carve || !cat)
            continue;
        const Image &image = imageOf(shape);
        qint64 written = 0;
        for (const Carver::Recovered &file : run->second.files)
            written += file.bytes;
        std::printf("\n%s (%lld MiB): carving %.0f ms, cat %.0f ms: %.2f of cat's speed; %d "
                    "files, %.1f MiB written in all (%.2f of the image)",
                    qPrintable(shape.title), image.size / MiB, medianOf(carve->wall) * 1000,
                    medianOf(cat->wall) * 1000, medianOf(cat->wall) / medianOf(carve->wall),
                    int(run->second.files.size()), double(written) / MiB,
                    double(written) / double(image.size));
        if (!image.planted.empty()) {
            // Each planted file from its own first byte; of those, with the length and the cut
            // mark it should have (whole ones whole, cut ones up to where the next begins).
            int atStart = 0;
            int asPlanted = 0;
            QStringList otherwise; // the first few that came back otherwise
            for (const Planted &p : image.planted) {
                bool same = false;
                bool any = false;
                for (const Carver::Recovered &file : run->second.files) {
                    if (file.offset != p.offset)
                        continue;
                    any = true;
                    ++atStart;
                    same = file.bytes == p.size && file.partial == p.cut;
                    asPlanted += same;
                    if (!same && otherwise.size() < 3)
                        otherwise << QStringLiteral("at %1: %2 bytes%3 written, %4%5 planted")
                                         .arg(p.offset)
                                         .arg(file.bytes)
                                         .arg(file.partial ? QStringLiteral(" cut") : QString())
                                         .arg(p.size)
                                         .arg(p.cut ? QStringLiteral(" cut") : QString());
                }
                if (!any && otherwise.size() < 3)
                    otherwise << QStringLiteral("at %1: nothing written").arg(p.offset);
            }
            std::printf("; of %zu files planted, %d written from their own start, %d of them "
                        "with their length and cut mark; %d found past the file limit, %d past "
                        "the bytes the image holds",
                        image.planted.size(), atStart, asPlanted, run->second.pastFileLimit,
                        run->second.pastByteLimit);
            if (!otherwise.isEmpty())
                std::printf(" (%s)", qPrintable(otherwise.join(QStringLiteral("; "))));
        }
        const RatioReporter::Samples *pass = reporter.samples("BM_CarvePlain");
        const bool againstPass =
            pass && (shape.key.rfind("Passing", 0) == 0 || shape.key.rfind("Varied", 0) == 0 ||
                     shape.key.rfind("Spaced", 0) == 0 || shape.key.rfind("Packed", 0) == 0);
        if (againstPass)
            std::printf("; %.1f times the carver's own pass (%.0f ms)",
                        medianOf(carve->wall) / medianOf(pass->wall), medianOf(pass->wall) * 1000);
        // Thousands of files written: how much of that is making them.
        if (againstPass && run->second.files.size() >= 1000) {
            const double making = creatingFiles(run->second.files);
            std::printf("; making its %d files alone takes %.0f ms here (%.1f times the pass)",
                        int(run->second.files.size()), making,
                        making / (medianOf(pass->wall) * 1000));
        }
        std::printf("\n");
        CarveFeel::print(
            QStringLiteral("progress and Stop"),
            CarveFeel::progressAndStop(image.path, folder().filePath(QStringLiteral("stopped"))));
    }
    std::printf("(load average now %s)\n", loadAverage().c_str());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<RatioReporter::Pair> pairs;
    for (const Shape &shape : shapes()) {
        benchmark::RegisterBenchmark(("BM_Cat" + shape.key).c_str(), catImage, shape)
            ->Apply(threeRuns);
        benchmark::RegisterBenchmark(("BM_Carve" + shape.key).c_str(), carveImage, shape)
            ->Apply(threeRuns);
        pairs.push_back({"BM_Carve" + shape.key, "BM_Cat" + shape.key});
    }
    return runWithRatios(argc, argv, pairs, summarize);
}

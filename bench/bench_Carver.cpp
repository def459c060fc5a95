#include "BenchChild.h"
#include "BenchRandom.h"
#include "CarveChecksum.h"
#include "CarveFeel.h"
#include "Carver.h"
#include "HeaderSearch.h"
#include "PictureBytes.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <unistd.h>
#include <vector>

// A 2 GiB disk image of random bytes holding known JPEG, PNG, GIF, PDF, ZIP, SQLite, HEIC and
// MP4 files at random places (most on 512-byte sector boundaries, as on a real disk, some
// anywhere, some across the carver's 8 MiB chunk borders, a few cut short). The carver's
// speed is set against `cat` of the same image and a plain sequential read of it in the same
// run, all from the page cache (the image was just written); what it recovers is checked byte
// for byte against what was planted, apart for files at sector starts and at any other
// offset, and counted against photorec (Debian's testdisk) on the same image.
//
// Beside it, headers without an end: a 256 MiB image of random bytes with a bare PDF header
// (or a streamed ZIP entry's header, whose archive's end record is searched for) every 64 KiB,
// carved against the very same bytes without those headers, and how soon a Stop pressed during
// such a scan is seen. The images live in temporary folders that are removed at the end.
namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 kImageBytes = 2048 * MiB;

struct Planted
{
    QString kind; // the carver's type name
    QString ext;
    qint64 offset = 0;
    QByteArray bytes;   // the whole file as made
    qint64 written = 0; // what of it lies in the image (less when cut short)
    bool intact = true;
};

struct Fixture
{
    QTemporaryDir dir;
    QString image;
    std::vector<Planted> planted;
};

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v);
    b[1] = char(v >> 8);
    return b;
}

QByteArray le32(quint32 v)
{
    return le16(quint16(v)) + le16(quint16(v >> 16));
}

QByteArray box(const char *type, const QByteArray &body)
{
    return be32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

QImage picture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 180, 220));
    gradient.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator rng{quint32(seed)};
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromRgb(rng.generate()));
        painter.drawEllipse(QPointF(rng.bounded(width), rng.bounded(height)), 5 + rng.bounded(60),
                            5 + rng.bounded(60));
    }
    return image;
}

// GIF with 8-bit codes that never grow: a clear code before every 254 pixels keeps the LZW
// table from filling, which every decoder accepts.
QByteArray gif(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray out("GIF89a");
    out += le16(quint16(image.width())) + le16(quint16(image.height()));
    out += char(0xF7); // global table of 256 colours
    out += char(0);
    out += char(0);
    QList<QRgb> colours = image.colorTable();
    colours.resize(256);
    for (const QRgb c : colours) {
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    out += char(0x2C);
    out += le16(0) + le16(0) + le16(quint16(image.width())) + le16(quint16(image.height()));
    out += char(0);
    out += char(8); // minimum code size
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    int run = 0;
    put(256);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (run == 254) {
                put(256);
                run = 0;
            }
            put(line[x]);
            ++run;
        }
    }
    put(257);
    if (count > 0)
        codes += char(bits & 0xFF);
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += char(0x3B);
    return out;
}

QByteArray pdf(int seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Planted document %1").arg(seed));
        painter.drawImage(QRectF(100, 300, 2000, 1500), picture(200, 150, seed));
    }
    // Planted as the writer made it, with the line break after its end marker.
    return bytes;
}

QByteArray zip(int seed)
{
    QByteArray local;
    QByteArray central;
    const int entries = 2 + seed % 3;
    for (int i = 0; i < entries; ++i) {
        const QByteArray name = QStringLiteral("doc%1/part%2.xml").arg(seed).arg(i).toUtf8();
        const QByteArray data = BenchRandom::bytes(20000 + (seed * 7919 + i * 104729) % 400000);
        const quint32 crc = CarveChecksum::crc32(
            0, reinterpret_cast<const unsigned char *>(data.constData()), data.size());
        const quint32 offset = quint32(local.size());
        local += le32(0x04034B50) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0) + le32(crc) +
                 le32(quint32(data.size())) + le32(quint32(data.size())) +
                 le16(quint16(name.size())) + le16(0) + name + data;
        central += le32(0x02014B50) + le16(20) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0) +
                   le32(crc) + le32(quint32(data.size())) + le32(quint32(data.size())) +
                   le16(quint16(name.size())) + le16(0) + le16(0) + le16(0) + le16(0) + le32(0) +
                   le32(offset) + name;
    }
    const QByteArray comment = seed % 2 ? QByteArray("planted archive") : QByteArray();
    return local + central + le32(0x06054B50) + le16(0) + le16(0) + le16(quint16(entries)) +
           le16(quint16(entries)) + le32(quint32(central.size())) + le32(quint32(local.size())) +
           le16(quint16(comment.size())) + comment;
}

QByteArray sqliteDatabase(const QString &folder, int seed)
{
    const QString path = folder + QStringLiteral("/planted-%1.db").arg(seed);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(v) VALUES(?1)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const int rows = 50 + seed * 40;
    for (int i = 0; i < rows; ++i) {
        const QByteArray blob = BenchRandom::bytes(1500);
        sqlite3_bind_blob(insert, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.remove();
    return bytes;
}

QByteArray isoFile(const QByteArray &brand, const QByteArray &compatible, qint64 payload,
                   bool largeSize)
{
    QByteArray out = box("ftyp", brand + be32(0) + compatible);
    if (brand.startsWith("hei")) {
        out += box("meta", be32(0) +
                               box("hdlr", be32(0) + be32(0) + QByteArray("pict") +
                                               QByteArray(12, '\0') + QByteArray(1, '\0')) +
                               box("pitm", be32(0) + QByteArray::fromHex("0001")));
    } else {
        out += box("moov", box("mvhd", be32(0) + be32(0) + be32(0) + be32(1000) +
                                           be32(quint32(payload / 1000)) + QByteArray(80, '\0')));
    }
    const QByteArray data = BenchRandom::bytes(payload);
    if (largeSize)
        out += be32(1) + QByteArray("mdat") + be32(0) + be32(quint32(16 + payload)) + data;
    else
        out += box("mdat", data);
    return out;
}

std::vector<Planted> makeFiles(const QString &scratch)
{
    std::vector<Planted> files;
    const auto add = [&files](const QString &kind, const QString &ext, QByteArray bytes) {
        Planted p;
        p.kind = kind;
        p.ext = ext;
        p.bytes = std::move(bytes);
        files.push_back(p);
    };
    for (int i = 0; i < 40; ++i)
        add("JPEG", "jpg", pictureBytes(picture(400 + i * 13, 300 + i * 7, i), "JPG", 60 + i));
    for (int i = 0; i < 30; ++i)
        add("PNG", "png", pictureBytes(picture(200 + i * 9, 150 + i * 5, 100 + i), "PNG"));
    for (int i = 0; i < 20; ++i)
        add("GIF", "gif", gif(picture(120 + i * 5, 90 + i * 3, 200 + i)));
    for (int i = 0; i < 15; ++i)
        add("PDF", "pdf", pdf(300 + i));
    for (int i = 0; i < 15; ++i)
        add("ZIP/Office", "zip", zip(i));
    for (int i = 0; i < 10; ++i)
        add("SQLite", "db", sqliteDatabase(scratch, i));
    for (int i = 0; i < 20; ++i)
        add("HEIC", "heic", isoFile("heic", "mif1heic", 150000 + i * 90000, false));
    for (int i = 0; i < 15; ++i)
        add("MP4", "mp4", isoFile("isom", "isomiso2avc1mp41", 1000000 + i * 1200000, i % 5 == 0));
    return files;
}

// Files go across the image in random order with random gaps of fill between them; most
// begin on a sector boundary, a few anywhere, and a few with their header across an 8 MiB
// border. Two of each kind are cut short (one for the kinds whose footerless search or
// length runs longest).
void place(std::vector<Planted> &files)
{
    QRandomGenerator rng(2024);
    std::vector<int> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    qint64 used = 0;
    for (size_t s = 0; s < order.size(); ++s)
        used += files[size_t(order[s])].bytes.size() + 64 * 1024 + (s % 7 == 3 ? 8 * MiB : 0);
    std::vector<double> weights(files.size());
    double sum = 0;
    for (double &w : weights)
        sum += (w = 0.2 + rng.generateDouble());
    const qint64 spare = kImageBytes - used;
    qint64 cursor = 0;
    std::map<QString, int> cut;
    for (size_t s = 0; s < order.size(); ++s) {
        Planted &p = files[size_t(order[s])];
        cursor += qint64(double(spare) * weights[s] / sum) + 64 * 1024;
        qint64 offset = cursor;
        if (s % 7 == 3)
            offset = (offset / (8 * MiB) + 1) * 8 * MiB - 5; // the header straddles the border
        else if (s % 5 != 1)
            offset -= offset % 512;
        p.offset = offset;
        cursor = offset + p.bytes.size();
        const int cuts =
            (p.ext == "pdf" || p.ext == "zip" || p.ext == "png" || p.ext == "db" || p.ext == "mp4")
                ? 1
                : 2;
        if (cut[p.kind] < cuts && s % 4 == 2 && s > 20) {
            ++cut[p.kind];
            p.intact = false;
            p.written = p.bytes.size() * 6 / 10;
        } else {
            p.written = p.bytes.size();
        }
    }
}

Fixture &fixture()
{
    static Fixture f = [] {
        std::printf("Making the image...\n");
        Fixture made;
        made.image = made.dir.filePath(QStringLiteral("card.img"));
        made.planted = makeFiles(made.dir.path());
        place(made.planted);
        QFile image(made.image);
        image.open(QIODevice::WriteOnly);
        for (qint64 done = 0; done < kImageBytes; done += 8 * MiB)
            image.write(BenchRandom::bytes(8 * MiB));
        for (const Planted &p : made.planted) {
            image.seek(p.offset);
            image.write(p.bytes.constData(), p.written);
        }
        image.close();
        return made;
    }();
    return f;
}

qint64 readBytesOfProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

Carver::ScanResult g_lastRun;
bool g_carved = false;
qint64 g_lastRunRead = 0;
// What starting the shell alone costs, to say how much of cat's time it is.
std::vector<double> g_shellSeconds;

void BM_SequentialRead(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(fixture().image);
    std::vector<char> buffer(8 * MiB);
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        qint64 total = 0;
        for (ssize_t n; (n = ::pread(fd, buffer.data(), buffer.size(), total)) > 0;)
            total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
    cpu.report(state, meter.threads());
}

// The reference the other benches use: cat of the same bytes.
void BM_Cat(benchmark::State &state)
{
    g_shellSeconds.push_back(CarveFeel::shellStartSeconds());
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state)
        CarveFeel::catOnce(fixture().image);
    state.SetBytesProcessed(state.iterations() * kImageBytes);
    cpu.report(state, meter.threads());
}

void BM_Carve(benchmark::State &state)
{
    const QString output = fixture().dir.filePath(QStringLiteral("carved"));
    const Carver::Categories all(Carver::allCategories().cbegin(), Carver::allCategories().cend());
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(output).removeRecursively();
        const qint64 before = readBytesOfProcess();
        state.ResumeTiming();
        g_lastRun = Carver::scan({fixture().image}, output, all, 0, {});
        g_carved = true;
        state.PauseTiming();
        g_lastRunRead = readBytesOfProcess() - before;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
    cpu.report(state, meter.threads());
    state.counters["files"] = double(g_lastRun.files.size());
    qint64 written = 0;
    for (const Carver::Recovered &file : g_lastRun.files)
        written += file.bytes;
    state.counters["written_MiB"] = double(written) / MiB;
    state.counters["read_MiB"] = double(g_lastRunRead) / MiB;
}

// The scan's search alone: every chunk read and searched for all the headers, nothing carved.
void BM_HeaderSearch(benchmark::State &state)
{
    const HeaderSearch search({QByteArray::fromHex("FFD8FF"),
                               QByteArray::fromHex("89504E470D0A1A0A"), QByteArray("GIF8"),
                               QByteArray("%PDF-"), QByteArray::fromHex("504B0304"),
                               QByteArray("SQLite format 3", 16), QByteArray("ftyp")});
    const QByteArray path = QFile::encodeName(fixture().image);
    std::vector<char> buffer(8 * MiB);
    std::vector<HeaderSearch::Hit> hits;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        qint64 total = 0;
        for (ssize_t n; (n = ::pread(fd, buffer.data(), buffer.size(), total)) > 0;) {
            hits.clear();
            search.find(buffer.data(), n, hits);
            total += n;
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
    cpu.report(state, meter.threads());
}

// Headers without an end, each a 64 KiB step apart, in the same random bytes as the image
// without them.
constexpr qint64 kSpamBytes = 256 * MiB;
constexpr qint64 kSpamStep = 64 * 1024;

struct SpamFixture
{
    QTemporaryDir dir;
    QString plain;      // random bytes
    QString pdfHeaders; // the same with "%PDF-1.7" every step
    QString zipHeaders; // the same with a streamed ZIP entry's header every step
};

SpamFixture &spamFixture()
{
    static SpamFixture f = [] {
        std::printf("Making the images with headers without an end...\n");
        SpamFixture made;
        made.plain = made.dir.filePath(QStringLiteral("plain.img"));
        made.pdfHeaders = made.dir.filePath(QStringLiteral("pdf-headers.img"));
        made.zipHeaders = made.dir.filePath(QStringLiteral("zip-headers.img"));
        // Sizes given only after the data: the archive's end record is searched for.
        const QByteArray zipHeader =
            QByteArray::fromHex("504B030414000800000000000000000000000000000000000000010000"
                                "00") +
            "a";
        const std::vector<std::pair<QString, QByteArray>> images = {
            {made.plain, {}}, {made.pdfHeaders, "%PDF-1.7\n"}, {made.zipHeaders, zipHeader}};
        std::vector<std::unique_ptr<QFile>> files;
        for (const auto &[path, header] : images) {
            files.push_back(std::make_unique<QFile>(path));
            files.back()->open(QIODevice::WriteOnly);
        }
        // A generator of its own, so that the big image's bytes don't depend on which benches
        // run.
        quint64 state = 0x2545F4914F6CDD1DULL;
        QByteArray piece(8 * MiB, Qt::Uninitialized);
        for (qint64 done = 0; done < kSpamBytes; done += piece.size()) {
            for (qint64 i = 0; i < piece.size(); i += 8) {
                state ^= state >> 12;
                state ^= state << 25;
                state ^= state >> 27;
                const quint64 r = state * 0x2545F4914F6CDD1DULL;
                std::memcpy(piece.data() + i, &r, 8);
            }
            for (size_t k = 0; k < images.size(); ++k) {
                QByteArray bytes = piece;
                const QByteArray &header = images[k].second;
                for (qint64 at = 0; !header.isEmpty() && at < bytes.size(); at += kSpamStep)
                    bytes.replace(at, header.size(), header);
                files[k]->write(bytes);
            }
        }
        return made;
    }();
    return f;
}

using CarveFeel::everyCategory;

// What the last scan of each header image read, in all: the image once, and whatever the
// searches for an end read again.
std::map<std::string, qint64> g_spamRead;

void carveSpamImage(benchmark::State &state, const QString &image, const char *bench)
{
    const QString output = spamFixture().dir.filePath(QStringLiteral("carved"));
    Carver::ScanResult last;
    qint64 read = 0;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(output).removeRecursively();
        const qint64 before = readBytesOfProcess();
        state.ResumeTiming();
        last = Carver::scan({image}, output, everyCategory(), 0, {});
        state.PauseTiming();
        read = readBytesOfProcess() - before;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kSpamBytes);
    cpu.report(state, meter.threads());
    state.counters["files"] = double(last.files.size());
    state.counters["read_MiB"] = double(read) / MiB;
    g_spamRead[bench] = read;
}

void BM_CarveWithoutHeaders(benchmark::State &state)
{
    carveSpamImage(state, spamFixture().plain, "BM_CarveWithoutHeaders");
}

void BM_CarveBarePdfHeaders(benchmark::State &state)
{
    carveSpamImage(state, spamFixture().pdfHeaders, "BM_CarveBarePdfHeaders");
}

void BM_CarveBareZipHeaders(benchmark::State &state)
{
    carveSpamImage(state, spamFixture().zipHeaders, "BM_CarveBareZipHeaders");
}

QString photorecType(const QString &suffix)
{
    static const std::map<QString, QString> kinds = {
        {"jpg", "JPEG"},  {"png", "PNG"},        {"gif", "GIF"},
        {"pdf", "PDF"},   {"zip", "ZIP/Office"}, {"sqlite", "SQLite"},
        {"heic", "HEIC"}, {"mp4", "MP4"},        {"mov", "MP4"}};
    const auto it = kinds.find(suffix.toLower());
    return it == kinds.end() ? QString() : it->second;
}

void compareRecovery()
{
    Fixture &f = fixture();
    std::map<qint64, const Carver::Recovered *> byOffset;
    for (const Carver::Recovered &file : g_lastRun.files)
        byOffset[file.offset] = &file;

    // Ours: every intact planted file, byte for byte.
    std::map<QString, int> intact, identical, oursFound, photorecFound, photorecIdentical;
    QStringList missed;
    for (const Planted &p : f.planted) {
        if (!p.intact)
            continue;
        ++intact[p.kind];
        const auto it = byOffset.find(p.offset);
        bool same = false;
        if (it != byOffset.end()) {
            QFile file(it->second->path);
            same = file.open(QIODevice::ReadOnly) && file.readAll() == p.bytes;
        }
        if (same) {
            ++identical[p.kind];
            continue;
        }
        QString why;
        if (it != byOffset.end()) {
            why =
                QStringLiteral("%1 bytes carved of %2").arg(it->second->bytes).arg(p.bytes.size());
        } else {
            // Inside which carved file it went, if any: the scan skips what a file covers.
            auto cover = byOffset.upper_bound(p.offset);
            if (cover != byOffset.begin()) {
                --cover;
                if (cover->second->offset + cover->second->bytes > p.offset)
                    why = QStringLiteral("inside the %1 carved at %2, %3 bytes")
                              .arg(cover->second->type)
                              .arg(cover->second->offset)
                              .arg(cover->second->bytes);
            }
            if (why.isEmpty())
                why = QStringLiteral("not found");
        }
        missed << QStringLiteral("%1 at %2: %3").arg(p.kind).arg(p.offset).arg(why);
    }
    for (const Carver::Recovered &file : g_lastRun.files)
        ++oursFound[file.type];

    // photorec over the same image, these kinds only.
    QHash<QByteArray, const Planted *> plantedHashes;
    for (const Planted &p : f.planted) {
        if (p.intact)
            plantedHashes.insert(QCryptographicHash::hash(p.bytes, QCryptographicHash::Sha256), &p);
    }
    // Whether a planted file begins where a sector does, as a file system puts files.
    const auto onSector = [](const Planted &p) { return p.offset % 512 == 0; };
    std::set<const Planted *> photorecSame;
    const QString recup = f.dir.filePath(QStringLiteral("photorec"));
    QDir().mkpath(recup);
    (void)BenchChild::run(
        QStringLiteral("photorec"),
        {QStringLiteral("/log"), QStringLiteral("/d"), recup + QStringLiteral("/recup"),
         QStringLiteral("/cmd"), f.image,
         QStringLiteral("partition_none,options,paranoid,fileopt,everything,disable,jpg,enable,"
                        "png,enable,gif,enable,pdf,enable,zip,enable,sqlite,enable,mov,enable,"
                        "wholespace,search")});
    int photorecFiles = 0;
    QDirIterator it(recup, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString kind = photorecType(info.suffix());
        if (kind.isEmpty())
            continue;
        ++photorecFiles;
        ++photorecFound[kind];
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto same = plantedHashes.find(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        if (same != plantedHashes.end() && photorecSame.insert(same.value()).second)
            ++photorecIdentical[kind];
    }

    std::printf("\nRecovery of planted files (image %lld MiB, %zu files planted)\n",
                kImageBytes / MiB, f.planted.size());
    std::printf("%-11s %7s %16s %14s %16s %20s\n", "kind", "intact", "ours identical", "ours found",
                "photorec found", "photorec identical");
    int allIntact = 0, allIdentical = 0, allOurs = 0, allPhotorec = 0, allPhotorecIdentical = 0;
    for (const auto &[kind, count] : intact) {
        std::printf("%-11s %7d %16d %14d %16d %20d\n", qPrintable(kind), count, identical[kind],
                    oursFound[kind], photorecFound[kind], photorecIdentical[kind]);
        allIntact += count;
        allIdentical += identical[kind];
        allOurs += oursFound[kind];
        allPhotorec += photorecFound[kind];
        allPhotorecIdentical += photorecIdentical[kind];
    }
    std::printf("%-11s %7d %16d %14d %16d %20d\n", "all", allIntact, allIdentical, allOurs,
                allPhotorec, allPhotorecIdentical);
    if (photorecFiles == 0)
        BenchChild::fail(QStringLiteral("the child `photorec`"),
                         QStringLiteral("it recovered no file of the kinds planted into %1")
                             .arg(recup));

    // The same, by where the files begin: on a sector boundary, or anywhere else.
    int sectorPlanted = 0, sectorOurs = 0, sectorPhotorec = 0;
    int otherPlanted = 0, otherOurs = 0, otherPhotorec = 0;
    for (const Planted &p : f.planted) {
        if (!p.intact)
            continue;
        const auto it = byOffset.find(p.offset);
        bool same = false;
        if (it != byOffset.end()) {
            QFile file(it->second->path);
            same = file.open(QIODevice::ReadOnly) && file.readAll() == p.bytes;
        }
        const bool photorec = photorecSame.count(&p) > 0;
        if (onSector(p)) {
            ++sectorPlanted;
            sectorOurs += same;
            sectorPhotorec += photorec;
        } else {
            ++otherPlanted;
            otherOurs += same;
            otherPhotorec += photorec;
        }
    }
    std::printf("\nIntact planted files recovered byte for byte\n");
    std::printf("%-32s %8s %6s %12s\n", "", "planted", "ours", "photorec");
    std::printf("%-32s %8d %6d %12d\n", "at a sector start (512 bytes)", sectorPlanted, sectorOurs,
                sectorPhotorec);
    std::printf("%-32s %8d %6d %12d\n", "at any other offset", otherPlanted, otherOurs,
                otherPhotorec);
    for (const QString &line : missed)
        std::printf("  not identical: %s\n", qPrintable(line));
    for (const Planted &p : f.planted) {
        if (!p.intact)
            std::printf("  planted cut short: %s at %lld, %lld of %lld bytes\n", qPrintable(p.kind),
                        p.offset, p.written, qint64(p.bytes.size()));
    }

    // Beyond the one pass over the image, the files found are read again where they lie: to
    // follow their structure and to copy them.
    qint64 copied = 0;
    for (const Carver::Recovered &file : g_lastRun.files)
        copied += file.bytes;
    std::printf("\nRead beyond the one pass over the image: %.1f MiB, for %.1f MiB written\n",
                double(g_lastRunRead - kImageBytes) / MiB, double(copied) / MiB);
}

// One iteration per repetition: the ratio lines take the median of the repetitions on each
// side, three of the big image, nine of the small ones (a few tens of milliseconds each).
void threeRuns(benchmark::internal::Benchmark *bench)
{
    bench->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
}

void nineRuns(benchmark::internal::Benchmark *bench)
{
    bench->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
}

BENCHMARK(BM_SequentialRead)->Apply(threeRuns);
BENCHMARK(BM_Cat)->Apply(threeRuns);
BENCHMARK(BM_HeaderSearch)->Apply(threeRuns);
BENCHMARK(BM_Carve)->Apply(threeRuns);
BENCHMARK(BM_CarveWithoutHeaders)->Apply(nineRuns);
BENCHMARK(BM_CarveBarePdfHeaders)->Apply(nineRuns);
BENCHMARK(BM_CarveBareZipHeaders)->Apply(nineRuns);

// What the ratio lines of the pairs say, with what lies behind them: made of the very medians
// those lines were made of.
void summarize(const RatioReporter &reporter)
{
    if (g_carved)
        compareRecovery();
    const RatioReporter::Samples *carve = reporter.samples("BM_Carve");
    const RatioReporter::Samples *cat = reporter.samples("BM_Cat");
    if (carve && cat && medianOf(carve->wall) > 0 && medianOf(cat->wall) > 0) {
        std::printf(
            "\nFrom the page cache (the image was written and read just before, so every read "
            "comes from memory), medians of %zu and %zu runs:\n"
            "  carving: %.0f ms, %.0f %s working, %s; counted: "
            "the image's %lld MiB, read once, and the files found read again and written\n"
            "  cat of the same image: %.0f ms, %.0f %s working (cat, started by a shell "
            "that takes %.0f ms of it), %s; counted: the image's %lld MiB, read once\n"
            "  the carver runs at %.2f of cat's speed (wall); carver's CPU time over cat's: %s.\n",
            carve->wall.size(), cat->wall.size(), medianOf(carve->wall) * 1000, carve->threads,
            threadsWord(carve->threads), cpuSecondsText(medianOf(carve->cpu)).c_str(),
            kImageBytes / MiB, medianOf(cat->wall) * 1000, cat->threads,
            threadsWord(cat->threads), medianOf(g_shellSeconds) * 1000,
            cpuSecondsText(medianOf(cat->cpu)).c_str(), kImageBytes / MiB,
            medianOf(cat->wall) / medianOf(carve->wall),
            cpuRatioText(medianOf(carve->cpu), medianOf(cat->cpu)).c_str());
    }
    const RatioReporter::Samples *plain = reporter.samples("BM_CarveWithoutHeaders");
    if (!plain || medianOf(plain->wall) <= 0)
        return;
    const auto readMiB = [](const char *bench) {
        const auto it = g_spamRead.find(bench);
        return it == g_spamRead.end() ? 0.0 : double(it->second) / MiB;
    };
    std::printf("\nHeaders without an end (a %lld MiB image, one every %lld KiB), against the "
                "same bytes without them, every category on; medians of %zu runs; counted: the "
                "image's %lld MiB\n  without headers: %.0f ms, %.0f %s working, %.2f s "
                "CPU, %.0f MiB read\n",
                kSpamBytes / MiB, kSpamStep / 1024, plain->wall.size(), kSpamBytes / MiB,
                medianOf(plain->wall) * 1000, plain->threads, threadsWord(plain->threads),
                medianOf(plain->cpu), readMiB("BM_CarveWithoutHeaders"));
    const auto spamLine = [&](const char *bench, const char *name) {
        const RatioReporter::Samples *spam = reporter.samples(bench);
        if (!spam || medianOf(spam->wall) <= 0)
            return;
        std::printf("  %s: %.0f ms, %.0f %s working, %.2f s CPU, %.0f MiB read: %.2f times the "
                    "time without them, %.2f times the CPU time\n",
                    name, medianOf(spam->wall) * 1000, spam->threads, threadsWord(spam->threads),
                    medianOf(spam->cpu), readMiB(bench),
                    medianOf(spam->wall) / medianOf(plain->wall),
                    medianOf(plain->cpu) > 0 ? medianOf(spam->cpu) / medianOf(plain->cpu) : 0.0);
    };
    spamLine("BM_CarveBarePdfHeaders", "bare PDF headers");
    spamLine("BM_CarveBareZipHeaders", "bare streamed-ZIP headers");
    std::printf("Progress and Stop (load average now %s):\n", loadAverage().c_str());
    const QString output = spamFixture().dir.filePath(QStringLiteral("stopped"));
    CarveFeel::print(QStringLiteral("without headers"),
                     CarveFeel::progressAndStop(spamFixture().plain, output));
    CarveFeel::print(QStringLiteral("bare PDF headers"),
                     CarveFeel::progressAndStop(spamFixture().pdfHeaders, output));
    CarveFeel::print(QStringLiteral("bare streamed-ZIP headers"),
                     CarveFeel::progressAndStop(spamFixture().zipHeaders, output));
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures and the PDF are drawn with Qt's painter, which needs fonts but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runWithRatios(argc, argv,
                         {{"BM_Carve", "BM_SequentialRead"},
                          {"BM_Carve", "BM_Cat"},
                          {"BM_HeaderSearch", "BM_SequentialRead"},
                          {"BM_CarveBarePdfHeaders", "BM_CarveWithoutHeaders"},
                          {"BM_CarveBareZipHeaders", "BM_CarveWithoutHeaders"}},
                         summarize);
}

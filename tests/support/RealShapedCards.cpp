#include "RealShapedCards.h"

#include "CameraCard.h"
#include "CarvedFiles.h"
#include "PictureBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace RealShapedCards {

namespace {

constexpr qint64 kSector = 512;
constexpr qint64 kCluster = CameraCard::kCluster;

qint64 roundUp(qint64 value, qint64 unit)
{
    return (value + unit - 1) / unit * unit;
}

// Runs a tool with arguments in folder: empty when it ran and succeeded, else why not.
QString run(const QString &tool, const QStringList &arguments, const QString &folder)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return tool + QStringLiteral(" is not installed");
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForFinished(5 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

// ffmpeg with the flags that keep its version and the time out of what it writes.
QString ffmpeg(QStringList arguments, const QString &folder)
{
    arguments.prepend(QStringLiteral("+bitexact"));
    arguments.prepend(QStringLiteral("-fflags"));
    arguments.prepend(QStringLiteral("-y"));
    arguments.prepend(QStringLiteral("error"));
    arguments.prepend(QStringLiteral("-v"));
    arguments.prepend(QStringLiteral("-nostdin"));
    return run(QStringLiteral("ffmpeg"), arguments, folder);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small drawing, as a thumbnail is, varied by seed.
QImage drawing(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(seed * 47 % 360), 120, 230));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv(int(seed * 91 % 360), 200, 160));
    painter.drawEllipse(width / 6, height / 6, width * 2 / 3, height * 2 / 3);
    return image;
}

quint32 bigEndian32(const char *p)
{
    return quint32(uchar(p[0])) << 24 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 8 |
           uchar(p[3]);
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    return quint32(uchar(bytes[at])) | quint32(uchar(bytes[at + 1])) << 8 |
           quint32(uchar(bytes[at + 2])) << 16 | quint32(uchar(bytes[at + 3])) << 24;
}

quint16 littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
}

// Lays files out as a card holds them: each from the next multiple of unit after the one
// before, zeros between; a cluster of zeros before the first and after the last.
struct Layout
{
    explicit Layout(qint64 unit) : unit(unit) { card.bytes = QByteArray(kCluster, '\0'); }

    qint64 put(const QByteArray &file, bool cut = false, const QByteArray &kept = {})
    {
        const qint64 at = roundUp(card.bytes.size(), unit);
        card.bytes.resize(at, '\0');
        card.bytes += file;
        card.planted.append({at, kept.isNull() ? file : kept, cut});
        return at;
    }
    // Bytes that are no file of the card's (pieces of files written over).
    void putOther(const QByteArray &bytes)
    {
        card.bytes.resize(roundUp(card.bytes.size(), unit), '\0');
        card.bytes += bytes;
    }
    Card finish()
    {
        card.bytes.resize(roundUp(card.bytes.size(), kCluster) + kCluster, '\0');
        return std::move(card);
    }

    qint64 unit;
    Card card;
};

Card missing(const QString &why)
{
    Card card;
    card.missing = why;
    return card;
}

// --- Media -------------------------------------------------------------------------------------

// A clip (H.264 video and AAC sound, MP4) or a song (AAC, M4A) as ffmpeg writes it, with the
// cover picture in its index (moov/udta/meta/ilst/covr) when asked, its index ahead of its data
// (fast start) or after it.
QByteArray media(const QString &folder, bool song, bool cover, bool indexFirst, QString *why)
{
    const QString coverPath = folder + QStringLiteral("/cover.jpg");
    if (cover && !QFileInfo::exists(coverPath)) {
        *why = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=320x240:rate=1"), QStringLiteral("-frames:v"),
                       QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("3"), coverPath},
                      folder);
        if (!why->isEmpty())
            return {};
    }
    const QString name = QStringLiteral("%1-%2-%3.%4")
                             .arg(song ? QStringLiteral("song") : QStringLiteral("clip"))
                             .arg(cover)
                             .arg(indexFirst)
                             .arg(song ? QStringLiteral("m4a") : QStringLiteral("mp4"));
    QStringList arguments;
    if (!song)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc2=size=320x240:rate=25:duration=3");
    arguments
        << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
        << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(song ? 6 : 3);
    if (cover)
        arguments << QStringLiteral("-i") << coverPath;
    int input = 0;
    if (!song)
        arguments << QStringLiteral("-map") << QString::number(input++) + QStringLiteral(":v");
    arguments << QStringLiteral("-map") << QString::number(input++) + QStringLiteral(":a");
    if (cover)
        arguments << QStringLiteral("-map") << QString::number(input++) + QStringLiteral(":v");
    if (!song)
        arguments << QStringLiteral("-c:v:0") << QStringLiteral("libx264")
                  << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                  << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
              << QStringLiteral("96k") << QStringLiteral("-flags") << QStringLiteral("+bitexact");
    if (cover) {
        const QString coverStream = song ? QStringLiteral("v:0") : QStringLiteral("v:1");
        arguments << QStringLiteral("-c:") + coverStream << QStringLiteral("copy")
                  << QStringLiteral("-disposition:") + coverStream
                  << QStringLiteral("attached_pic");
    }
    if (indexFirst)
        arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    arguments << name;
    *why = ffmpeg(arguments, folder);
    return why->isEmpty() ? readFile(folder + u'/' + name) : QByteArray();
}

// The top-level box of type at or after from: where it begins and its size; -1 when none.
std::pair<qint64, qint64> topLevelBox(const QByteArray &file, const char *type)
{
    for (qint64 at = 0; at + 8 <= file.size();) {
        const qint64 size = bigEndian32(file.constData() + at);
        if (size < 8)
            return {-1, 0};
        if (file.mid(at + 4, 4) == type)
            return {at, size};
        at += size;
    }
    return {-1, 0};
}

// Moves every chunk offset of the movie box [from, to) on by shift (its data moved so).
void shiftChunkOffsets(QByteArray &file, qint64 from, qint64 to, qint64 shift)
{
    for (qint64 at = from; at + 8 <= to;) {
        const qint64 size = bigEndian32(file.constData() + at);
        if (size < 8)
            return;
        const QByteArray type = file.mid(at + 4, 4);
        if (type == "trak" || type == "mdia" || type == "minf" || type == "stbl") {
            shiftChunkOffsets(file, at + 8, at + size, shift);
        } else if (type == "stco") {
            const quint32 count = bigEndian32(file.constData() + at + 12);
            for (quint32 k = 0; k < count; ++k) {
                const qint64 entry = at + 16 + 4 * qint64(k);
                file.replace(entry, 4,
                             CarvedFiles::bigEndian32(
                                 quint32(bigEndian32(file.constData() + entry) + shift)));
            }
        }
        at += size;
    }
}

// The clip with a JPEG thumbnail in a box of its index (udta/thmb), as some cameras keep one;
// its chunk offsets moved on when its index comes before its data.
QByteArray withThumbnailBox(QByteArray clip, const QByteArray &thumbnail)
{
    const auto [moov, moovSize] = topLevelBox(clip, "moov");
    const auto [mdat, mdatSize] = topLevelBox(clip, "mdat");
    Q_UNUSED(mdatSize);
    if (moov < 0 || mdat < 0)
        return {};
    const QByteArray thmb = CarvedFiles::bigEndian32(quint32(12 + thumbnail.size())) + "thmb" +
                            QByteArray(4, '\0') + thumbnail;
    const QByteArray udta = CarvedFiles::bigEndian32(quint32(8 + thmb.size())) + "udta" + thmb;
    if (mdat > moov)
        shiftChunkOffsets(clip, moov + 8, moov + moovSize, udta.size());
    clip.insert(moov + moovSize, udta);
    clip.replace(moov, 4, CarvedFiles::bigEndian32(quint32(moovSize + udta.size())));
    return clip;
}

Card mediaCard(const QString &folder, bool cover)
{
    Layout layout(kCluster);
    QString why;
    for (const bool song : {false, true}) {
        for (const bool indexFirst : {true, false}) {
            const QByteArray file = media(folder, song, cover, indexFirst, &why);
            if (file.isEmpty())
                return missing(why);
            layout.put(file);
        }
    }
    return layout.finish();
}

// Short clips and songs as a phone's messages keep them (a fraction of a second each), saved one
// right after another from an odd byte on: each file's boxes end where the next one's type box
// begins.
Card packedClips(const QString &folder)
{
    QList<QByteArray> clips;
    for (const bool song : {false, true}) {
        for (const bool indexFirst : {true, false}) {
            const QString name = QStringLiteral("short-%1-%2.%3")
                                     .arg(song)
                                     .arg(indexFirst)
                                     .arg(song ? QStringLiteral("m4a") : QStringLiteral("mp4"));
            QStringList arguments;
            if (!song)
                arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                          << QStringLiteral("testsrc2=size=64x48:rate=10:duration=0.3");
            arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                      << QStringLiteral("sine=frequency=660:sample_rate=22050:duration=0.3");
            if (!song)
                arguments << QStringLiteral("-c:v") << QStringLiteral("libx264")
                          << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                          << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
            arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                      << QStringLiteral("32k") << QStringLiteral("-flags")
                      << QStringLiteral("+bitexact");
            if (indexFirst)
                arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
            arguments << name;
            if (const QString why = ffmpeg(arguments, folder); !why.isEmpty())
                return missing(why);
            clips << readFile(folder + u'/' + name);
        }
    }
    Layout layout(1);
    layout.putOther(QByteArray(3, '\x7F'));
    for (int i = 0; i < 300; ++i)
        layout.put(clips[i % clips.size()]);
    return layout.finish();
}

Card cameraMovies(const QString &folder)
{
    Layout layout(kCluster);
    QString why;
    for (const bool indexFirst : {true, false}) {
        const QByteArray clip = media(folder, false, false, indexFirst, &why);
        if (clip.isEmpty())
            return missing(why);
        const QByteArray movie =
            withThumbnailBox(clip, pictureBytes(drawing(160, 120, indexFirst ? 3 : 4), "JPEG", 85));
        if (movie.isEmpty())
            return missing(QStringLiteral("ffmpeg wrote no index"));
        layout.put(movie);
    }
    return layout.finish();
}

// --- Small pictures ----------------------------------------------------------------------------

// JPEGs, PNGs and GIFs of icon size, made by ffmpeg's encoders from a moving test picture: the
// JPEGs and PNGs as image sequences, the GIFs each from a muxer of its own (a sequence's GIFs
// after the first carry no header).
struct SmallPictures
{
    QList<QByteArray> jpegs;
    QList<QByteArray> pngs;
    QList<QByteArray> gifs;
    QString why;
};

const SmallPictures &smallPictures(const QString &folder)
{
    static QHash<QString, SmallPictures> made;
    auto it = made.find(folder);
    if (it != made.end())
        return *it;
    SmallPictures pictures;
    const QString into = folder + QStringLiteral("/small");
    QDir().mkpath(into);
    const auto images = [&](const QString &size, const QStringList &options, const QString &stem,
                            const QString &ext, int count, QList<QByteArray> &out) {
        if (!pictures.why.isEmpty())
            return;
        QStringList arguments = {
            QStringLiteral("-f"),        QStringLiteral("lavfi"),
            QStringLiteral("-i"),        QStringLiteral("testsrc2=size=%1:rate=25").arg(size),
            QStringLiteral("-frames:v"), QString::number(count)};
        arguments << options << QStringLiteral("-f") << QStringLiteral("image2")
                  << stem + QStringLiteral("%04d.") + ext;
        pictures.why = ffmpeg(arguments, into);
        for (int i = 1; i <= count && pictures.why.isEmpty(); ++i) {
            const QByteArray file = readFile(
                into + u'/' + stem + QStringLiteral("%1.").arg(i, 4, 10, QLatin1Char('0')) + ext);
            if (file.isEmpty())
                pictures.why = QStringLiteral("ffmpeg wrote no ") + stem;
            out << file;
        }
    };
    images(QStringLiteral("64x48"), {QStringLiteral("-q:v"), QStringLiteral("5")},
           QStringLiteral("a"), QStringLiteral("jpg"), 500, pictures.jpegs);
    images(QStringLiteral("120x90"), {QStringLiteral("-q:v"), QStringLiteral("3")},
           QStringLiteral("b"), QStringLiteral("jpg"), 500, pictures.jpegs);
    images(QStringLiteral("48x32"), {}, QStringLiteral("c"), QStringLiteral("png"), 500,
           pictures.pngs);
    images(QStringLiteral("40x30"), {QStringLiteral("-pix_fmt"), QStringLiteral("rgba")},
           QStringLiteral("d"), QStringLiteral("png"), 500, pictures.pngs);
    // GIFs: one ffmpeg, each output a frame of its own at a size of its own.
    if (pictures.why.isEmpty()) {
        constexpr int kGifs = 40;
        QString graph = QStringLiteral("[0]split=%1").arg(kGifs);
        for (int i = 0; i < kGifs; ++i)
            graph += QStringLiteral("[s%1]").arg(i);
        QStringList arguments = {QStringLiteral("-f"), QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=size=160x120:rate=25")};
        QStringList outputs;
        for (int i = 0; i < kGifs; ++i) {
            const int width = 16 + 3 * i;
            graph += QStringLiteral(";[s%1]select='eq(n\\,%2)',scale=%3:%4[o%1]")
                         .arg(i)
                         .arg(i * 7)
                         .arg(width)
                         .arg(width * 2 / 3);
            outputs << QStringLiteral("-map") << QStringLiteral("[o%1]").arg(i)
                    << QStringLiteral("-frames:v") << QStringLiteral("1")
                    << QStringLiteral("g%1.gif").arg(i);
        }
        arguments << QStringLiteral("-filter_complex") << graph << outputs;
        pictures.why = ffmpeg(arguments, into);
        for (int i = 0; i < kGifs && pictures.why.isEmpty(); ++i) {
            pictures.gifs << readFile(into + QStringLiteral("/g%1.gif").arg(i));
            if (pictures.gifs.last().isEmpty())
                pictures.why = QStringLiteral("ffmpeg wrote no GIF");
        }
    }
    return *made.insert(folder, pictures);
}

Card smallBackToBack(const QString &folder, qint64 unit)
{
    const SmallPictures &pictures = smallPictures(folder);
    if (!pictures.why.isEmpty())
        return missing(pictures.why);
    Layout layout(unit);
    for (int i = 0; i < 3000; ++i) {
        const int k = i / 3;
        switch (i % 3) {
        case 0:
            layout.put(pictures.jpegs[k % pictures.jpegs.size()]);
            break;
        case 1:
            layout.put(pictures.pngs[k % pictures.pngs.size()]);
            break;
        default:
            layout.put(pictures.gifs[k % pictures.gifs.size()]);
            break;
        }
    }
    return layout.finish();
}

// --- Camera photos -----------------------------------------------------------------------------

// A camera's photo: a grainy picture, an Exif block naming the camera with a JPEG thumbnail of
// 160x120 in it, written by exiv2. Empty, with why, when exiv2 refuses.
QByteArray cameraPhoto(const QString &folder, quint32 seed, QString *why)
{
    const QString path = folder + QStringLiteral("/photo-%1.jpg").arg(seed);
    if (!writeFile(path, CameraCard::photo(1024 + 64 * int(seed % 4), 768, seed))) {
        *why = QStringLiteral("could not write a photo");
        return {};
    }
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Acme";
        exif["Exif.Image.Model"] = "Shooter 7";
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
        const QByteArray thumbnail = pictureBytes(drawing(160, 120, seed), "JPEG", 80);
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte *>(thumbnail.constData()), size_t(thumbnail.size()));
        image->setExifData(exif);
        image->writeMetadata();
    } catch (const Exiv2::Error &error) {
        *why = QStringLiteral("exiv2: ") + QString::fromLocal8Bit(error.what());
        return {};
    }
    return readFile(path);
}

Card cameraPhotos(const QString &folder)
{
    Layout layout(kCluster);
    QString why;
    for (quint32 seed = 1; seed <= 3; ++seed) {
        const QByteArray photo = cameraPhoto(folder, seed, &why);
        if (photo.isEmpty())
            return missing(why);
        layout.put(photo);
    }
    return layout.finish();
}

// --- Runs of fragments, then whole files --------------------------------------------------------

// fragments pieces of files (the first 60 % of each, the rest written over) on sector starts,
// then whole files on sector starts.
Card fragmentsThenFiles(const QList<QByteArray> &pieces, const QList<QByteArray> &files)
{
    Layout layout(kSector);
    for (const QByteArray &piece : pieces)
        layout.putOther(piece.left(piece.size() * 6 / 10));
    for (const QByteArray &file : files)
        layout.put(file);
    return layout.finish();
}

Card filesAfterFragments(const QString &folder, bool jpegs)
{
    const SmallPictures &pictures = smallPictures(folder);
    if (!pictures.why.isEmpty())
        return missing(pictures.why);
    const QList<QByteArray> &all = jpegs ? pictures.jpegs : pictures.pngs;
    return fragmentsThenFiles(all.mid(600, 100), all.mid(700, 200));
}

Card jpegsAfterCrafted(const QString &folder)
{
    const SmallPictures &pictures = smallPictures(folder);
    if (!pictures.why.isEmpty())
        return missing(pictures.why);
    Layout layout(kSector);
    QByteArray crafted;
    for (quint32 i = 0; i < 100; ++i)
        crafted += CarvedFiles::craftedHeader(CarvedFiles::Crafted::Jpeg, i);
    layout.putOther(crafted);
    for (const QByteArray &file : pictures.jpegs.mid(700, 200))
        layout.put(file);
    return layout.finish();
}

Card photoAfterFragments(const QString &folder)
{
    const SmallPictures &pictures = smallPictures(folder);
    if (!pictures.why.isEmpty())
        return missing(pictures.why);
    QString why;
    const QByteArray photo = cameraPhoto(folder, 9, &why);
    if (photo.isEmpty())
        return missing(why);
    return fragmentsThenFiles(pictures.jpegs.mid(600, 100), {photo});
}

// --- Databases ---------------------------------------------------------------------------------

// A database as SQLite writes it: a table of notes, rows added until it holds about size bytes.
QByteArray database(const QString &path, qint64 size, quint32 seed, QString *why)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        *why = QStringLiteral("SQLite could not make a database");
        sqlite3_close(db);
        return {};
    }
    sqlite3_exec(db,
                 "PRAGMA page_size=4096; PRAGMA journal_mode=DELETE;"
                 "CREATE TABLE notes(id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO notes(title, body) VALUES(?, ?)", -1, &insert, nullptr);
    static const char *const words[] = {"garden", "letter", "river", "window", "paper", "stone"};
    QRandomGenerator rng(seed);
    for (qint64 written = 0; written < size;) {
        QByteArray body;
        const int count = 20 + int(rng.bounded(200u));
        for (int w = 0; w < count; ++w)
            body += QByteArray(words[rng.bounded(6u)]) + ' ';
        const QByteArray title = "note " + QByteArray::number(written);
        sqlite3_bind_text(insert, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        written += body.size() + title.size() + 8;
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return readFile(path);
}

// A deleted database written over from 30 % of it on by a new one, on a cluster start.
Card databaseOverDatabase(const QString &folder)
{
    QString why;
    const QByteArray old = database(folder + QStringLiteral("/old.db"), 3 * 1024 * 1024, 1, &why);
    const QByteArray newer = database(folder + QStringLiteral("/new.db"), 700 * 1024, 2, &why);
    if (old.isEmpty() || newer.isEmpty())
        return missing(why);
    Card card;
    const qint64 at = 2 * kCluster;
    const qint64 over = at + roundUp(old.size() * 3 / 10, 4096);
    card.bytes = QByteArray(at, '\0') + old;
    card.bytes.replace(over, newer.size(), newer);
    card.bytes += QByteArray(kCluster, '\0');
    card.planted = {{at, old.left(over - at), true}, {over, newer, false}};
    return card;
}

// A hundred small databases as an app keeps one per account or cache, on sector starts.
Card smallDatabases(const QString &folder)
{
    Layout layout(kSector);
    QString why;
    for (quint32 k = 0; k < 100; ++k) {
        const QByteArray db = database(folder + QStringLiteral("/small-%1.db").arg(k),
                                       2000 + 300 * qint64(k % 40), 100 + k, &why);
        if (db.isEmpty())
            return missing(why);
        layout.put(db);
    }
    return layout.finish();
}

// A database of attachments as a mail or chat app keeps one: a row per attachment, its bytes in
// a BLOB, under a name of some length (shift changes them all, which moves the values). Pages
// of 64 KiB keep a value of a few pages whole in its row; in smaller ones a long value goes on
// over overflow pages, each naming the next.
QByteArray attachmentsDatabase(const QString &path, const QList<QByteArray> &blobs, int pageSize,
                               int shift, QString *why)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        *why = QStringLiteral("SQLite could not make a database");
        sqlite3_close(db);
        return {};
    }
    const QByteArray setUp =
        "PRAGMA page_size=" + QByteArray::number(pageSize) +
        "; PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;"
        "CREATE TABLE attachments(id INTEGER PRIMARY KEY, name TEXT, data BLOB);"
        "BEGIN;";
    sqlite3_exec(db, setUp.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO attachments(name, data) VALUES(?, ?)", -1, &insert,
                       nullptr);
    for (qsizetype i = 0; i < blobs.size(); ++i) {
        const QByteArray name = "attachment-" + QByteArray::number(i) +
                                QByteArray(int((shift * 7 + i * 37) % 509), 'x');
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, blobs[i].constData(), int(blobs[i].size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool committed = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!committed) {
        *why = QStringLiteral("SQLite could not fill a database");
        return {};
    }
    return readFile(path);
}

// A database of 300 attachments, each a small database of its own (16 KB), some of which begin
// on a sector of the outer one (a value that ends its page does); a photo after it on a
// cluster start.
Card databaseOfDatabases(const QString &folder)
{
    QString why;
    QList<QByteArray> blobs;
    for (quint32 k = 0; k < 4; ++k) {
        blobs << database(folder + QStringLiteral("/attachment-%1.db").arg(k), 6000, 300 + k, &why);
        if (blobs.last().isEmpty())
            return missing(why);
    }
    for (int i = 4; i < 300; ++i)
        blobs << blobs[i % 4];
    const QByteArray magic("SQLite format 3", 16);
    QByteArray db;
    for (int shift = 0; shift < 512; ++shift) {
        db = attachmentsDatabase(folder + QStringLiteral("/attachments.db"), blobs, 65536, shift,
                                 &why);
        if (db.isEmpty())
            return missing(why);
        // Its header whole there, and its first page's: what a carver finds.
        bool onSector = false;
        for (qsizetype at = db.indexOf(magic, 1); at > 0 && !onSector;
             at = db.indexOf(magic, at + 1)) {
            onSector = at % kSector == 0 &&
                       std::any_of(blobs.begin(), blobs.begin() + 4, [&](const QByteArray &blob) {
                           return db.mid(at, 108) == blob.left(108);
                       });
        }
        if (onSector)
            break;
        db.clear();
    }
    if (db.isEmpty())
        return missing(QStringLiteral("no attachment began on a sector"));
    const QByteArray photo = cameraPhoto(folder, 11, &why);
    if (photo.isEmpty())
        return missing(why);
    Card card;
    const qint64 at = 2 * kCluster;
    const qint64 photoAt = roundUp(at + db.size(), kCluster);
    card.bytes = QByteArray(at, '\0') + db;
    card.bytes += QByteArray(photoAt - card.bytes.size(), '\0') + photo;
    card.bytes += QByteArray(kCluster, '\0');
    card.planted = {{at, db, false}, {photoAt, photo, false}};
    return card;
}

// A database of 34 photos kept as BLOBs in pages of 4 KiB (most run on over overflow pages),
// and a camera's photo after it on a cluster start.
Card databaseOfPhotos(const QString &folder)
{
    QString why;
    QList<QByteArray> photos;
    for (quint32 k = 0; k < 34; ++k)
        photos << CameraCard::photo(320 + 32 * int(k % 5), 240 + 24 * int(k % 3), 500 + k);
    const QByteArray db =
        attachmentsDatabase(folder + QStringLiteral("/photos.db"), photos, 4096, 0, &why);
    if (db.isEmpty())
        return missing(why);
    const QByteArray photo = cameraPhoto(folder, 12, &why);
    if (photo.isEmpty())
        return missing(why);
    Card card;
    const qint64 at = 2 * kCluster;
    const qint64 photoAt = roundUp(at + db.size(), kCluster);
    card.bytes = QByteArray(at, '\0') + db;
    card.bytes += QByteArray(photoAt - card.bytes.size(), '\0') + photo;
    card.bytes += QByteArray(kCluster, '\0');
    card.planted = {{at, db, false}, {photoAt, photo, false}};
    return card;
}

// A database's write-ahead log as SQLite leaves it while a connection holds it and no checkpoint
// ran: notes added in a few transactions, each commit's frames holding the first page again (the
// database grew). Then the database itself once closed (checkpointed), on the next cluster start.
// The log's frames hold images of the database's first page: its header, each followed by other
// frames, not the database's pages. Begun again: after those commits a checkpoint ran and one more
// note was added, which SQLite writes from the log's start again with new salts, over the first
// frames only; the older frames past it (first pages among them) stay as they were. Long: a
// first commit of more than 4,096 pages, so the later commits' images of the first page lie that
// many frames past the log's header.
// How a card's write-ahead log was written.
enum class LogShape {
    Commits,    // a few commits
    BegunAgain, // a few commits, a checkpoint, and one more commit written over its start
    Long,       // one commit of more than 4,096 pages, then one more (its first page again)
};

Card writeAheadLog(const QString &folder, LogShape shape)
{
    const bool begunAgain = shape == LogShape::BegunAgain;
    const QString path = folder + QStringLiteral("/logged.db");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return missing(QStringLiteral("SQLite could not make a database"));
    }
    sqlite3_exec(db,
                 "PRAGMA page_size=4096; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE notes(id INTEGER PRIMARY KEY, title TEXT, body TEXT);",
                 nullptr, nullptr, nullptr);
    bool filled = true;
    if (shape == LogShape::Long)
        filled = sqlite3_exec(db,
                              "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                              "FROM n LIMIT 4400) INSERT INTO notes(title, body) SELECT 'long ' "
                              "|| i, printf('%.*c', 3900, 'c') FROM n; COMMIT;",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int commit = 0; commit < (begunAgain ? 6 : 3) && filled; ++commit) {
        const QByteArray rows =
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 40) "
            "INSERT INTO notes(title, body) SELECT 'note ' || i, printf('%.*c', 900, 'a') FROM n;"
            "COMMIT;";
        filled = sqlite3_exec(db, rows.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (begunAgain && filled)
        filled = sqlite3_exec(db,
                              "PRAGMA wal_checkpoint(PASSIVE);"
                              "INSERT INTO notes(title, body) VALUES('one more', 'b');",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
    // Read while the connection still holds it: closing checkpoints the log and removes it.
    const QByteArray log = readFile(path + QStringLiteral("-wal"));
    sqlite3_close(db);
    const QByteArray database = readFile(path);
    if (!filled || log.size() < 32 || database.isEmpty())
        return missing(QStringLiteral("SQLite wrote no write-ahead log"));
    Card card;
    card.bytes = QByteArray(kCluster, '\0') + log;
    card.bytes += QByteArray(roundUp(card.bytes.size(), kCluster) - card.bytes.size(), '\0');
    card.planted = {{card.bytes.size(), database, false}};
    card.bytes += database + QByteArray(kCluster, '\0');
    return card;
}

// A database's rollback journal as SQLite leaves it while a transaction runs (and a crash, or a
// deletion after the commit, leaves it on the disk): the original images of the pages the
// transaction changed, the first page among them (a table was made), each record a page's number,
// its image and a checksum. Then the database itself once committed, on the next cluster start.
Card rollbackJournal(const QString &folder)
{
    const QString path = folder + QStringLiteral("/journaled.db");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return missing(QStringLiteral("SQLite could not make a database"));
    }
    bool filled =
        sqlite3_exec(db,
                     "PRAGMA page_size=4096; PRAGMA journal_mode=DELETE;"
                     "CREATE TABLE notes(id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
                     "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "LIMIT 400) INSERT INTO notes(title, body) SELECT 'note ' || i, "
                     "printf('%.*c', 900, 'a') FROM n; COMMIT;"
                     // A cache of two pages spills the changed pages, and so the journal, as the
                     // transaction goes.
                     "PRAGMA cache_size=2; BEGIN; CREATE TABLE more(x);"
                     "UPDATE notes SET body = printf('%.*c', 900, 'b');",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    const QByteArray journal = readFile(path + QStringLiteral("-journal"));
    filled = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && filled;
    sqlite3_close(db);
    const QByteArray database = readFile(path);
    if (!filled || !journal.contains(QByteArray("SQLite format 3", 16)) || database.isEmpty())
        return missing(QStringLiteral("SQLite wrote no journal holding the first page"));
    Card card;
    card.bytes = QByteArray(kCluster, '\0') + journal;
    card.bytes += QByteArray(roundUp(card.bytes.size(), kCluster) - card.bytes.size(), '\0');
    card.planted = {{card.bytes.size(), database, false}};
    card.bytes += database + QByteArray(kCluster, '\0');
    return card;
}

// --- Archives ----------------------------------------------------------------------------------

// Sets a file's or a folder's modification time to a fixed one, so the archives made are alike
// on every run.
void fixTime(const QString &path)
{
    struct timespec times[2] = {{1714557600, 0}, {1714557600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Makes the files named (relative paths) with their contents in folder/tree.
void makeTree(const QString &tree, const QList<std::pair<QString, QByteArray>> &files)
{
    QDir(tree).removeRecursively();
    for (const auto &[name, bytes] : files) {
        const QString path = tree + u'/' + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, bytes);
    }
    QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        fixTime(it.next());
}

QByteArray wordsText(QRandomGenerator &rng, int count)
{
    static const char *const words[] = {"alpha", "beta", "gamma", "delta", "file", "line", "note"};
    QByteArray text;
    for (int w = 0; w < count; ++w)
        text += QByteArray(words[rng.bounded(7u)]) + (w % 12 == 11 ? '\n' : ' ');
    return text;
}

// An archive made by zip of a folder's files (folder entries stored, text deflated, pictures
// stored as they are); with allDeflated, no folder entries and every file deflated, as one
// program writes every entry alike.
QByteArray zipArchive(const QString &folder, int k, bool allDeflated, QString *why)
{
    QRandomGenerator rng(quint32(k) + 100);
    const QString tree = folder + QStringLiteral("/tree%1").arg(k);
    const QString set = QStringLiteral("set%1").arg(k);
    QList<std::pair<QString, QByteArray>> files;
    const int count = 3 + int(rng.bounded(5u));
    for (int j = 0; j < count; ++j)
        files.append({set + QStringLiteral("/note%1.txt").arg(j),
                      wordsText(rng, 40 + int(rng.bounded(300u)))});
    if (!allDeflated)
        files.append({set + QStringLiteral("/pictures/mark.png"),
                      pictureBytes(drawing(24, 24, quint32(k)), "PNG")});
    makeTree(tree, files);
    const QString archive = folder + QStringLiteral("/archive%1.zip").arg(k);
    QFile::remove(archive);
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-r")};
    if (allDeflated)
        arguments << QStringLiteral("-D");
    else
        arguments << QStringLiteral("-n") << QStringLiteral(".png");
    arguments << archive << set;
    *why = run(QStringLiteral("zip"), arguments, tree);
    return why->isEmpty() ? readFile(archive) : QByteArray();
}

// A book as e-book tools pack one: its type stored first, the rest deflated.
QByteArray bookArchive(const QString &folder, QString *why)
{
    QRandomGenerator rng(7);
    const QString tree = folder + QStringLiteral("/book");
    makeTree(
        tree,
        {{QStringLiteral("mimetype"), "application/epub+zip"},
         {QStringLiteral("META-INF/container.xml"),
          "<?xml version=\"1.0\"?>\n<container version=\"1.0\"><rootfiles><rootfile "
          "full-path=\"OEBPS/content.opf\"/></rootfiles></container>\n"},
         {QStringLiteral("OEBPS/content.opf"), "<package>" + wordsText(rng, 80) + "</package>"},
         {QStringLiteral("OEBPS/chapter1.xhtml"), "<html>" + wordsText(rng, 900) + "</html>"},
         {QStringLiteral("OEBPS/chapter2.xhtml"), "<html>" + wordsText(rng, 700) + "</html>"},
         {QStringLiteral("OEBPS/chapter3.xhtml"), "<html>" + wordsText(rng, 800) + "</html>"}});
    const QString archive = folder + QStringLiteral("/book.epub");
    QFile::remove(archive);
    *why = run(QStringLiteral("zip"),
               {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-0"), archive,
                QStringLiteral("mimetype")},
               tree);
    if (why->isEmpty())
        *why = run(QStringLiteral("zip"),
                   {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-r"), archive,
                    QStringLiteral("META-INF"), QStringLiteral("OEBPS")},
                   tree);
    return why->isEmpty() ? readFile(archive) : QByteArray();
}

// Where each local entry of an archive begins, as its central directory says.
QList<qint64> entryOffsets(const QByteArray &archive)
{
    QList<qint64> offsets;
    const qsizetype end = archive.lastIndexOf(QByteArray("PK\5\6", 4));
    if (end < 0)
        return offsets;
    qint64 at = littleEndian32(archive, end + 16);
    const int count = littleEndian16(archive, end + 10);
    for (int i = 0; i < count && at + 46 <= archive.size(); ++i) {
        offsets << littleEndian32(archive, at + 42);
        at += 46 + littleEndian16(archive, at + 28) + littleEndian16(archive, at + 30) +
              littleEndian16(archive, at + 32);
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

Card zipArchives(const QString &folder)
{
    Layout layout(kSector);
    QString why;
    const QByteArray book = bookArchive(folder, &why);
    if (book.isEmpty())
        return missing(why);
    layout.put(book);
    for (int k = 0; k < 12; ++k) {
        const QByteArray archive = zipArchive(folder, k, false, &why);
        if (archive.isEmpty())
            return missing(why);
        layout.put(archive);
    }
    return layout.finish();
}

// An archive with 64-bit end records and sizes, as zip writes one asked to (-fz), or as it
// must past 4 GiB: eleven entries, stored and deflated, on a sector start.
Card zip64Archive(const QString &folder)
{
    QRandomGenerator rng(64);
    const QString tree = folder + QStringLiteral("/wide");
    QList<std::pair<QString, QByteArray>> files;
    for (int j = 0; j < 10; ++j)
        files.append({QStringLiteral("wide/note%1.txt").arg(j),
                      wordsText(rng, 60 + int(rng.bounded(200u)))});
    files.append({QStringLiteral("wide/mark.png"), pictureBytes(drawing(24, 24, 64), "PNG")});
    makeTree(tree, files);
    const QString archive = folder + QStringLiteral("/wide.zip");
    QFile::remove(archive);
    if (const QString why = run(QStringLiteral("zip"),
                                {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-fz"),
                                 QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral(".png"),
                                 archive, QStringLiteral("wide")},
                                tree);
        !why.isEmpty())
        return missing(why);
    Layout layout(kSector);
    layout.put(readFile(archive));
    return layout.finish();
}

// The book written over from its fourth entry's header on by an archive that runs past its end.
Card mixedArchiveCut(const QString &folder)
{
    QString why;
    const QByteArray book = bookArchive(folder, &why);
    if (book.isEmpty())
        return missing(why);
    const QList<qint64> entries = entryOffsets(book);
    if (entries.size() < 4)
        return missing(QStringLiteral("zip made a book of too few entries"));
    QByteArray other;
    for (int k = 20; other.size() <= book.size() - entries[3]; ++k) {
        if (k > 60)
            return missing(QStringLiteral("zip made no archive long enough"));
        other = zipArchive(folder, k, false, &why);
        if (other.isEmpty())
            return missing(why);
    }
    Card card;
    const qint64 at = kCluster;
    card.bytes = QByteArray(at, '\0') + book.left(entries[3]) + other + QByteArray(kCluster, '\0');
    card.planted = {{at, book.left(entries[3]), true}, {at + entries[3], other, false}};
    return card;
}

// Twenty archives, each written over by the next from one of its entries' headers on, the next
// running past its end: only the last keeps its central directory. Their entries are written
// alike (deflated, no folder entries) and named apart, so no name comes back.
Card archivesAlike(const QString &folder)
{
    QString why;
    Card card;
    card.bytes = QByteArray(kCluster, '\0');
    qint64 position = card.bytes.size();
    int k = 200;
    QByteArray archive = zipArchive(folder, k++, true, &why);
    for (int made = 1; made < 20; ++made) {
        if (archive.isEmpty())
            return missing(why);
        card.bytes.truncate(position);
        card.bytes += archive;
        const QList<qint64> entries = entryOffsets(archive);
        qint64 cut = -1;
        QByteArray next;
        while (cut < 0) {
            if (k > 400)
                return missing(QStringLiteral("zip made no archive long enough"));
            next = zipArchive(folder, k++, true, &why);
            if (next.isEmpty())
                return missing(why);
            for (qsizetype j = 1; j < entries.size() && cut < 0; ++j) {
                if (entries[j] + next.size() > archive.size())
                    cut = entries[j];
            }
        }
        position += cut;
        archive = next;
    }
    card.bytes.truncate(position);
    card.bytes += archive + QByteArray(kCluster, '\0');
    card.planted = {{position, archive, false}};
    return card;
}

} // namespace

namespace {

struct Maker
{
    const char *name;
    Card (*make)(const QString &folder);
};

const QList<Maker> &makers()
{
    static const QList<Maker> all = {
        {"media with covers, index first and last",
         [](const QString &folder) { return mediaCard(folder, true); }},
        {"media without covers, index first and last",
         [](const QString &folder) { return mediaCard(folder, false); }},
        {"camera movies with a thumbnail in their index", cameraMovies},
        {"3,000 small pictures back to back",
         [](const QString &folder) { return smallBackToBack(folder, 1); }},
        {"3,000 small pictures on sector starts",
         [](const QString &folder) { return smallBackToBack(folder, kSector); }},
        {"camera photos with Exif thumbnails", cameraPhotos},
        {"JPEG fragments, then JPEGs",
         [](const QString &folder) { return filesAfterFragments(folder, true); }},
        {"PNG fragments, then PNGs",
         [](const QString &folder) { return filesAfterFragments(folder, false); }},
        {"crafted JPEG headers, then JPEGs", jpegsAfterCrafted},
        {"JPEG fragments, then a camera photo", photoAfterFragments},
        {"a database written over a database", databaseOverDatabase},
        {"100 small databases on sector starts", smallDatabases},
        {"a database of small databases, one on a sector", databaseOfDatabases},
        {"a database of photos", databaseOfPhotos},
        {"a database's write-ahead log, then the database",
         [](const QString &folder) { return writeAheadLog(folder, LogShape::Commits); }},
        {"a write-ahead log begun again after a checkpoint, then the database",
         [](const QString &folder) { return writeAheadLog(folder, LogShape::BegunAgain); }},
        {"a write-ahead log of more than 4,096 frames, then the database",
         [](const QString &folder) { return writeAheadLog(folder, LogShape::Long); }},
        {"a database's rollback journal, then the database", rollbackJournal},
        {"archives made by zip, on sector starts", zipArchives},
        {"an archive of stored and deflated entries cut by another", mixedArchiveCut},
        {"archives written alike, each cut by the next", archivesAlike},
        {"300 short clips and songs back to back", packedClips},
        {"an archive with 64-bit records, on a sector", zip64Archive},
    };
    return all;
}

} // namespace

QStringList names()
{
    QStringList all;
    for (const Maker &maker : makers())
        all << QString::fromLatin1(maker.name);
    return all;
}

Card make(const QString &name, const QString &folder)
{
    QDir().mkpath(folder);
    for (const Maker &maker : makers()) {
        if (name == QLatin1String(maker.name))
            return maker.make(folder);
    }
    return missing(QStringLiteral("no card named ") + name);
}

} // namespace RealShapedCards

#include "HostileHome.h"

#include "StallWatchdog.h"

#include "DecoderBombs.h"
#include "GeoTaggedPhoto.h"
#include "HostilePlist.h"
#include "MessagesFixture.h"
#include "PlainBackup.h"
#include "Plist.h"
#include "SqlFixture.h"
#include "VisibleText.h"
#include "WatchHealthFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <exiv2/exiv2.hpp>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HostileHome {

namespace {

quint16 g_beaconPort = 0;

// Markup of every kind a text item would lay out: bold, a table, a link, a heading and a line
// break, entities; in a text (which may hold a '/'), a picture of the beacon and closing tags.
QString markup(bool inText)
{
    if (!inText)
        return QStringLiteral("<b>bold <table border=9><tr><td>A<td>B<tr><td>C<td>D "
                              "<a href=#top>click me <h1>Heading<br>second line &lt;b&gt; &amp; "
                              "&#x41; ");
    return QStringLiteral("<img src=\"%1\">").arg(beaconUrl(QStringLiteral("beacon.png"))) +
           QStringLiteral("<b>bold</b> <table border=9><tr><td>A<td>B<tr><td>C<td>D</table> "
                          "<a href=\"%1\">click me</a> <h1>Heading<br>second line</h1> &lt;b&gt; "
                          "&amp; &#x41; ")
               .arg(beaconUrl(QStringLiteral("link")));
}

// Every kind of character that changes how a text around it reads or lays out, once.
QString hostileRound(const QString &label)
{
    return QStringLiteral(" ") + label + QStringLiteral(" ") + markup(true) +
           QStringLiteral(" \u202Edesrever\u202C line\nbreak\r\nCR LF\rCR\u2028LS\u2029PS\u0085"
                          "NEL\ttab\u000Bvt\u000Cff\u0007bell\u001B[2Jesc\u007Fdel\u0001soh "
                          "\u2066isolate left open \u200Frlm\u061Calm\u200Elrm \u202Bembedded "
                          "\u202Doverride ") +
           QString::fromUcs4(U"\U0001F4A9 \U00010348") +
           QStringLiteral(" e\u0301\u0302\u0303\u0304\u0305\u0306");
}

// A HEIC of 8000 x 7990 pixels of one grey with no thumbnail of its own, 15 KB: the decode
// tests' file (encoding 64 megapixels takes half a minute).
const QString kHugeHeic =
    QStringLiteral(KORVANE_FIXTURES_DIR "/pictures/grey-8000x7990-no-thumbnail.heic");

bool fail(const QString &what)
{
    qWarning().noquote() << "hostile home:" << what;
    return false;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) ||
           fail(QStringLiteral("can't write ") + path);
}

// A file under folder whose own name is bytes (it need not be text).
bool writeNamed(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(QStringLiteral("can't write a file named with hostile bytes in ") + folder);
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok || fail(QStringLiteral("can't write a file named with hostile bytes"));
}

bool link(const QString &target, const QString &at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) ==
               0 ||
           fail(QStringLiteral("can't link ") + at);
}

// The XML that carries XMP allows no C0 control but tab and the line breaks.
QString forXml(QString text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F ||
               (u >= 0x80 && u <= 0x9F);
    });
    return text;
}

// PNG chunks, each with its CRC.
quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : bytes)
        crc = table[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A picture of noise, which does not compress: big enough to be listed as a photo.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 11;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (seed >> 8);
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// A small PNG with chunks put after its header chunk.
QByteArray pngWith(const QByteArray &chunks)
{
    const QByteArray png = encoded(noise(24, 24), "png");
    // The signature (8 bytes), then the header chunk (25 bytes).
    return png.left(33) + chunks + png.mid(33);
}

// A PNG whose every metadata field is a hostile megabyte: what every reader of the file
// (tiles, the info sheet, the map) gets to show. The Exif block goes in an eXIf chunk, which
// has no size limit (the toolkit's own writer keeps an Exif block within a JPEG segment's
// 64 KB); the XMP packet is the toolkit's.
bool writeMetadataPicture(const QString &path, bool camera)
{
    if (!writeFile(path, encoded(noise(160, 120), "png")))
        return false;
    QByteArray tiff;
    try {
        Exiv2::ExifData exif;
        const auto put = [&exif](const char *key) {
            exif[key] = text(QString::fromLatin1(key)).toStdString();
        };
        if (camera) {
            for (const char *key : {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.LensModel",
                                    "Exif.Photo.LensMake", "Exif.Photo.DateTimeOriginal",
                                    "Exif.GPSInfo.GPSMapDatum", "Exif.GPSInfo.GPSSatellites"})
                put(key);
            exif["Exif.Photo.FNumber"] = Exiv2::Rational(18, 10);
            exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 100);
            exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
            exif["Exif.GPSInfo.GPSLatitude"] = "48/1 8/1 1353/100";
            exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
            exif["Exif.GPSInfo.GPSLongitude"] = "11/1 34/1 3404/100";
        } else {
            for (const char *key : {"Exif.Image.ImageDescription", "Exif.Image.Artist",
                                    "Exif.Image.Copyright", "Exif.Image.Software",
                                    "Exif.Image.DocumentName"})
                put(key);
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            Exiv2::XmpData &xmp = image->xmpData();
            xmp["Xmp.dc.title"] = Exiv2::LangAltValue(
                "lang=x-default " + forXml(text(QStringLiteral("Xmp.dc.title"))).toStdString());
            xmp["Xmp.dc.description"] = Exiv2::LangAltValue(
                "lang=x-default " +
                forXml(text(QStringLiteral("Xmp.dc.description"))).toStdString());
            Exiv2::XmpArrayValue keywords(Exiv2::xmpBag);
            for (int i = 0; i < 3; ++i)
                keywords.read(
                    forXml(text(QStringLiteral("Xmp.dc.subject %1").arg(i))).toStdString());
            xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), &keywords);
            xmp["Xmp.photoshop.Headline"] =
                forXml(text(QStringLiteral("Xmp.photoshop.Headline"))).toStdString();
            image->writeMetadata();
        }
        Exiv2::MemIo io;
        Exiv2::TiffParser::encode(io, nullptr, 0, Exiv2::littleEndian, exif, Exiv2::IptcData(),
                                  Exiv2::XmpData());
        tiff = QByteArray(reinterpret_cast<const char *>(io.mmap()), qsizetype(io.size()));
        io.munmap();
    } catch (const std::exception &e) {
        return fail(QStringLiteral("can't make the metadata of ") + path + QStringLiteral(": ") +
                    QString::fromLocal8Bit(e.what()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("can't read back ") + path);
    const QByteArray png = file.readAll();
    file.close();
    // After the header chunk: the signature (8 bytes), then the header (25 bytes).
    return writeFile(path, png.left(33) + pngChunk("eXIf", tiff) + png.mid(33));
}

// A real JPEG with count more empty scans before its end: each is decoded over the whole
// picture, so a few kilobytes hold a progressive decoder for minutes.
QByteArray jpegOfScans(int count)
{
    QByteArray jpeg = encoded(noise(64, 48), "jpeg", true);
    if (!jpeg.endsWith("\xFF\xD9"))
        return {};
    jpeg.chop(2);
    const QByteArray scan = QByteArray::fromHex("FFDA0008010100013F00");
    for (int i = 0; i < count; ++i)
        jpeg += scan;
    return jpeg + "\xFF\xD9";
}

bool writePictures(const QString &home, Layout &layout)
{
    const QString pictures = home + QStringLiteral("/Pictures");
    const QString camera = pictures + u'/' +
                           QString::fromUtf8(fileName(QStringLiteral("camera"), QStringLiteral(".png")));
    const QString texts = pictures + u'/' +
                          QString::fromUtf8(fileName(QStringLiteral("texts"), QStringLiteral(".png")));
    // And XMP of 100,000 properties, whose parse holds a decoder for over a minute.
    const QString properties = pictures + QStringLiteral("/xmp-properties.png");
    if (!writeMetadataPicture(camera, true) || !writeMetadataPicture(texts, false) ||
        !writeFile(properties, pngWithXmpProperties(100000)))
        return false;
    layout.metadataPictures = {camera, texts, properties};

    // PNG text chunks: a megabyte in each of the keys a viewer shows, 20,000 small ones, and
    // one that inflates to 64 MB.
    QByteArray keyed;
    for (const char *key : {"Title", "Author", "Description", "Comment"})
        keyed += pngChunk("iTXt", QByteArray(key) + QByteArray(4, '\0') +
                                      text(QString::fromLatin1(key)).toUtf8());
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + "chunk " + QByteArray::number(i));
    const QByteArray inflating =
        pngChunk("zTXt", "Comment" + QByteArray(2, '\0') + qCompress(QByteArray(64 << 20, 'a')).mid(4));
    // A cut JPEG, a HEIC of 8000 x 7990 of one grey and one that says it is 400 x 400, a PNG
    // and a video of 16000 x 16000, a 2 GiB sparse file and a named pipe that call themselves
    // photos.
    const QByteArray jpeg = encoded(noise(200, 200), "jpeg");
    const bool ok =
        writeNamed(pictures, fileName(QStringLiteral("png keys"), QStringLiteral(".png"), true),
                   pngWith(keyed)) &&
        writeFile(pictures + QStringLiteral("/many-text-chunks.png"), pngWith(many)) &&
        writeFile(pictures + QStringLiteral("/inflating-text.png"), pngWith(inflating)) &&
        writeFile(pictures + QStringLiteral("/scans.jpg"), jpegOfScans(20000)) &&
        writeFile(pictures + QStringLiteral("/cut.jpg"), jpeg.left(300)) &&
        writeFile(pictures + QStringLiteral("/lying.heic"), lyingHeic(QSize(400, 400))) &&
        writeFile(pictures + QStringLiteral("/huge.png"), pngDeclaring(QSize(16000, 16000))) &&
        writeFile(pictures + QStringLiteral("/huge.mp4"),
                  mjpegMp4Declaring(QSize(16000, 16000), QSize(16000, 16000)));
    if (!ok)
        return false;
    if (!QFile::copy(kHugeHeic, pictures + QStringLiteral("/huge.heic")))
        return fail(QStringLiteral("can't copy the huge HEIC"));
    QFile sparse(pictures + QStringLiteral("/sparse.jpg"));
    if (!sparse.open(QIODevice::WriteOnly) || !sparse.write(jpeg.left(2)) ||
        !sparse.resize(qint64(2) << 30))
        return fail(QStringLiteral("can't write the sparse picture"));
    if (::mkfifo(QFile::encodeName(pictures + QStringLiteral("/pipe.jpg")).constData(), 0644) != 0)
        return fail(QStringLiteral("can't make the named pipe"));
    // Folders replaced by links: to the root, to a system folder, to themselves; and a
    // searched folder that is itself a link (followed, as a folder kept on another disk is)
    // into the Messages attachments, whose bombs are then found as pictures too. (A searched
    // folder linked to the root would make each search walk the whole disk up to its cap.)
    return link(QStringLiteral("/"), pictures + QStringLiteral("/root")) &&
           link(QStringLiteral("/usr/share"), pictures + QStringLiteral("/shared")) &&
           link(QStringLiteral("."), pictures + QStringLiteral("/itself")) &&
           link(QStringLiteral("Library/Messages"), home + QStringLiteral("/Movies"));
}

// A database built with every hostile value bound, never spliced into SQL.
QByteArray databaseBytes(const QByteArray &schema,
                         const QList<std::pair<QByteArray, QVariantList>> &rows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    if (!execSql(path, schema))
        return {};
    for (const auto &[sql, values] : rows)
        if (!execSqlWith(path, sql, values))
            return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantList hostile(std::initializer_list<const char *> labels)
{
    QVariantList values;
    for (const char *label : labels)
        values.append(text(QString::fromLatin1(label)));
    return values;
}

// A name for SQL as a quoted identifier.
QByteArray quotedName(const QString &name)
{
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

bool writeBackup(const QString &home, Layout &layout)
{
    const QString root = home + QStringLiteral("/Library/Application Support/MobileSync/Backup");
    const QByteArray folderName = fileName(QStringLiteral("backup folder"));
    layout.backup = root + u'/' + QFile::decodeName(folderName);

    PlainBackup backup;
    backup.deviceName = text(QStringLiteral("Device Name"));
    backup.displayName = text(QStringLiteral("Display Name"));
    backup.productName = text(QStringLiteral("Product Name"));
    backup.productType = text(QStringLiteral("Product Type"));
    backup.productVersion = text(QStringLiteral("Product Version"));

    const QString home_ = QStringLiteral("HomeDomain");
    backup.addFile(
        {home_, QStringLiteral("Library/SMS/sms.db"),
         databaseBytes("CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
                       "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, "
                       "is_from_me INTEGER, text TEXT, handle_id INTEGER);",
                       {{"INSERT INTO handle VALUES (1, ?)", hostile({"sms handle"})},
                        {"INSERT INTO handle VALUES (2, '+15550100')", {}},
                        {"INSERT INTO message VALUES (1, 725857445, 0, ?, 1)",
                         hostile({"sms body"})},
                        {"INSERT INTO message VALUES (2, 725857500, 1, ?, 2)",
                         hostile({"sms reply"})}})});
    backup.addFile(
        {home_, QStringLiteral("Library/AddressBook/AddressBook.sqlitedb"),
         databaseBytes("CREATE TABLE ABPerson(ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, "
                       "Organization TEXT);"
                       "CREATE TABLE ABMultiValue(record_id INTEGER, property INTEGER, value "
                       "TEXT);",
                       {{"INSERT INTO ABPerson VALUES (1, ?, ?, ?)",
                         hostile({"contact first", "contact last", "contact organization"})},
                        {"INSERT INTO ABMultiValue VALUES (1, 3, '+15550100')", {}},
                        {"INSERT INTO ABMultiValue VALUES (1, 4, ?)",
                         hostile({"contact email"})}})});
    backup.addFile(
        {home_, QStringLiteral("Library/CallHistoryDB/CallHistory.storedata"),
         databaseBytes("CREATE TABLE ZCALLRECORD(Z_PK INTEGER PRIMARY KEY, ZDATE REAL, ZORIGINATED "
                       "INTEGER, ZANSWERED INTEGER, ZSERVICE_PROVIDER TEXT, ZADDRESS BLOB, "
                       "ZDURATION REAL);",
                       {{"INSERT INTO ZCALLRECORD VALUES (1, 725857445, 1, 0, ?, ?, 59.6)",
                         hostile({"call provider", "call address"})}})});
    backup.addFile(
        {home_, QStringLiteral("Library/Calendar/Calendar.sqlitedb"),
         databaseBytes("CREATE TABLE Calendar(ROWID INTEGER PRIMARY KEY, title TEXT);"
                       "CREATE TABLE CalendarItem(ROWID INTEGER PRIMARY KEY, summary TEXT, "
                       "start_date REAL, end_date REAL, calendar_id INTEGER);",
                       {{"INSERT INTO Calendar VALUES (1, ?)", hostile({"calendar title"})},
                        {"INSERT INTO CalendarItem VALUES (1, ?, 725861045, 725864645, 1)",
                         hostile({"calendar summary"})}})});

    // The photos: the hostile pictures under hostile names, and the library that lists them.
    const QString roll = QStringLiteral("CameraRollDomain");
    const QString photoName = QString::fromUtf8(fileName(QStringLiteral("photo"), QStringLiteral(".PNG")));
    for (int i = 0; i < layout.metadataPictures.size(); ++i) {
        QFile picture(layout.metadataPictures.at(i));
        if (!picture.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("can't read a hostile picture back"));
        backup.addFile({roll, QStringLiteral("Media/DCIM/100APPLE/%1%2").arg(i).arg(photoName),
                        picture.readAll()});
    }
    backup.addFile({roll, QStringLiteral("Media/DCIM/100APPLE/scans.JPG"), jpegOfScans(20000)});
    backup.addFile(
        {roll, QStringLiteral("Media/PhotoData/Photos.sqlite"),
         databaseBytes("CREATE TABLE ZASSET(Z_PK INTEGER PRIMARY KEY, ZDATECREATED REAL, "
                       "ZLATITUDE REAL, ZLONGITUDE REAL, ZDIRECTORY TEXT, ZFILENAME TEXT, "
                       "ZHIDDEN INTEGER, ZTRASHEDSTATE INTEGER);",
                       {{"INSERT INTO ZASSET VALUES (1, 725857445, 48.1, 11.5, 'DCIM/100APPLE', "
                         "?, 0, 0)",
                         {QStringLiteral("0") + photoName}},
                        {"INSERT INTO ZASSET VALUES (2, 725857445, 48.1, 11.5, ?, ?, 0, 0)",
                         hostile({"photo folder", "photo file"})}})});

    // Wi-Fi names, and a property list of hostile keys and values.
    QVariantMap hostileKeys;
    for (int i = 0; i < 3; ++i)
        hostileKeys.insert(text(QStringLiteral("plist key %1").arg(i)),
                           QVariantList{text(QStringLiteral("plist value %1").arg(i)),
                                        QVariantMap{{text(QStringLiteral("nested key %1").arg(i)),
                                                     text(QStringLiteral("nested value"))}}});
    backup.addFile({QStringLiteral("SystemPreferencesDomain"),
                    QStringLiteral("SystemConfiguration/com.apple.wifi.plist"),
                    Plist::toBinary(QVariantMap{
                        {QStringLiteral("List of known networks"),
                         QVariantList{QVariantMap{{"SSID_STR", text(QStringLiteral("SSID"))}},
                                      QVariantMap{{"SSID_STR", text(QStringLiteral("SSID 2"))}}}},
                        {text(QStringLiteral("wifi key")), text(QStringLiteral("wifi value"))}})});

    // An app's data, in a domain named by the app, with a database of hostile names and cells,
    // the property list above and one whose shared children expand to millions of nodes.
    layout.databaseDomain = QStringLiteral("AppDomain-") + text(QStringLiteral("bundle id"), 4096);
    layout.databasePath = QStringLiteral("Documents/") + QString::fromUtf8(fileName(QStringLiteral("database"), QStringLiteral(".sqlite")));
    const QString table = text(QStringLiteral("table name"));
    const QString column = text(QStringLiteral("column name"));
    backup.addFile(
        {layout.databaseDomain, layout.databasePath,
         databaseBytes("CREATE TABLE " + quotedName(table) + " (" + quotedName(column) +
                           " TEXT, " + quotedName(text(QStringLiteral("column 2"), 2000)) +
                           " BLOB, plain TEXT);"
                           "CREATE TABLE small (name TEXT);",
                       {{"INSERT INTO " + quotedName(table) + " VALUES (?, ?, 'plain')",
                         {text(QStringLiteral("cell")),
                          text(QStringLiteral("blob cell")).toUtf8()}},
                        {"INSERT INTO small VALUES (?)", hostile({"small cell"})}})});
    layout.plistDomain = layout.databaseDomain;
    layout.plistPath = QStringLiteral("Library/Preferences/") +
                       QString::fromUtf8(fileName(QStringLiteral("preferences"), QStringLiteral(".plist")));
    backup.addFile({layout.plistDomain, layout.plistPath, Plist::toBinary(hostileKeys)});
    backup.addFile({layout.plistDomain, QStringLiteral("Library/Preferences/shared.plist"),
                    HostilePlist::sharedBlowup(21)});

    // The Watch's health data, with a table of a hostile name.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    backup.addFile({QStringLiteral("HealthDomain"), QStringLiteral("Health/healthdb_secure.sqlite"),
                    databaseBytes(WatchHealthFixture::full(now) + "CREATE TABLE " +
                                      quotedName(text(QStringLiteral("health table"), 4096)) +
                                      " (x);",
                                  {})});
    if (!backup.write(layout.backup))
        return fail(QStringLiteral("can't write the hostile backup"));

    // Every Info.plist value a backup list, the phone screen or the Watch screen may show, and
    // the Manifest.plist's own record of the phone and its apps.
    // A list reads a binary property list of up to 64 MB (BackupDiscovery::kBinaryWholeBytes),
    // and a binary list keeps such text as UTF-16: the names a row shows are a megabyte each,
    // the other values 64 K characters, so both lists are read and their names shown.
    constexpr qsizetype kOtherUnits = 64 * 1024;
    QVariantMap apps;
    for (int i = 0; i < 3; ++i)
        apps.insert(text(QStringLiteral("app id %1").arg(i), 8192),
                    QVariantMap{{QStringLiteral("CFBundleDisplayName"),
                                 text(QStringLiteral("app name %1").arg(i), kOtherUnits)},
                                {QStringLiteral("CFBundleVersion"),
                                 text(QStringLiteral("app version"), kOtherUnits)},
                                {QStringLiteral("Path"), text(QStringLiteral("app path"), kOtherUnits)}});
    QVariantMap info;
    for (const char *key : {"Device Name", "Display Name"})
        info.insert(QString::fromLatin1(key), text(QString::fromLatin1(key)));
    for (const char *key : {"Product Name", "Product Type", "Product Version", "Build Version",
                            "Serial Number", "Phone Number", "Unique Identifier",
                            "Target Identifier", "GUID", "ICCID", "IMEI", "MEID", "iTunes Version"})
        info.insert(QString::fromLatin1(key), text(QString::fromLatin1(key), kOtherUnits));
    info.insert(QStringLiteral("Last Backup Date"),
                QDateTime(QDate(2025, 12, 1), QTime(12, 0), QTimeZone::utc()));
    info.insert(QStringLiteral("Applications"), apps);
    info.insert(QStringLiteral("Installed Applications"),
                QVariantList{text(QStringLiteral("installed app"), kOtherUnits)});
    info.insert(text(QStringLiteral("Info.plist key"), kOtherUnits),
                text(QStringLiteral("Info.plist value"), kOtherUnits));
    const QVariantMap manifest{
        {QStringLiteral("IsEncrypted"), false},
        {QStringLiteral("Version"), QStringLiteral("10.0")},
        {QStringLiteral("Date"), QDateTime(QDate(2025, 12, 1), QTime(12, 0), QTimeZone::utc())},
        {QStringLiteral("Applications"), apps},
        {QStringLiteral("Lockdown"),
         QVariantMap{{QStringLiteral("DeviceName"), text(QStringLiteral("Lockdown DeviceName"))},
                     {QStringLiteral("ProductVersion"),
                      text(QStringLiteral("Lockdown version"), kOtherUnits)},
                     {QStringLiteral("SerialNumber"),
                      text(QStringLiteral("Lockdown serial"), kOtherUnits)}}}};
    return writeFile(layout.backup + QStringLiteral("/Info.plist"), Plist::toBinary(info)) &&
           writeFile(layout.backup + QStringLiteral("/Manifest.plist"), Plist::toBinary(manifest));
}

// Backups whose property lists are bombs: shared children that expand to millions of nodes,
// and 105 MB of XML.
bool writePlistBombs(const QString &home, Layout &layout)
{
    const QString root = home + QStringLiteral("/Library/Application Support/MobileSync/Backup");
    layout.sharedNodesBackup = root + QStringLiteral("/shared-nodes");
    layout.hugeInfoBackup = root + QStringLiteral("/huge-info");
    PlainBackup small;
    small.deviceName = QStringLiteral("Bomb Phone");
    small.addFiles(QStringLiteral("HomeDomain"), 2);
    if (!small.write(layout.sharedNodesBackup) || !small.write(layout.hugeInfoBackup))
        return fail(QStringLiteral("can't write the backups with bomb property lists"));
    const QByteArray shared = HostilePlist::sharedBlowup(21);
    const QByteArray huge = HostilePlist::largeXmlInfo(
        qint64(105) << 20, {{QStringLiteral("Device Name"), QStringLiteral("Huge Info")},
                            {QStringLiteral("Product Version"), QStringLiteral("17.2")}});
    return writeFile(layout.sharedNodesBackup + QStringLiteral("/Info.plist"), shared) &&
           writeFile(layout.sharedNodesBackup + QStringLiteral("/Manifest.plist"), shared) &&
           writeFile(layout.hugeInfoBackup + QStringLiteral("/Info.plist"), huge);
}

// The Mac's own Messages and contacts: hostile names, senders and bodies, and attachments
// that are bombs.
bool writeMessages(const QString &home)
{
    const QString attachments = home + QStringLiteral("/Library/Messages/Attachments");
    const QByteArray jpeg = encoded(noise(120, 90), "jpeg");
    if (!writeFile(attachments + QStringLiteral("/cut.jpg"), jpeg.left(300)) ||
        !writeFile(attachments + QStringLiteral("/scans.jpg"), jpegOfScans(20000)) ||
        !writeNamed(attachments, fileName(QStringLiteral("attachment"), QStringLiteral(".jpg")),
                    jpeg))
        return false;
    QFile sparse(attachments + QStringLiteral("/sparse.jpg"));
    if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(qint64(2) << 30))
        return fail(QStringLiteral("can't write the sparse attachment"));
    if (::mkfifo(QFile::encodeName(attachments + QStringLiteral("/pipe.jpg")).constData(), 0644) !=
        0)
        return fail(QStringLiteral("can't make the named pipe attachment"));
    if (!QFile::copy(kHugeHeic, attachments + QStringLiteral("/huge.heic")))
        return fail(QStringLiteral("can't copy the huge HEIC attachment"));

    const QString database = home + QStringLiteral("/Library/Messages/chat.db");
    if (!execSql(database, MessagesFixture::schema()))
        return fail(QStringLiteral("can't write the chat database"));
    const QList<std::pair<QByteArray, QVariantList>> rows = {
        {"INSERT INTO handle VALUES (1, ?)", hostile({"handle"})},
        {"INSERT INTO handle VALUES (2, '+15550100')", {}},
        {"INSERT INTO chat VALUES (1, ?, ?, 'iMessage')", hostile({"chat name", "chat id"})},
        {"INSERT INTO chat VALUES (2, NULL, ?, 'SMS')", hostile({"chat id 2"})},
        {"INSERT INTO message VALUES (1, ?, NULL, 0, 100, 1, 0, 0, 0)", hostile({"body"})},
        {"INSERT INTO message VALUES (2, ?, NULL, 1, 200, NULL, 0, 0, 0)", hostile({"reply"})},
        {"INSERT INTO message VALUES (3, NULL, ?, 0, 300, 2, 0, 0, 0)",
         {MessagesFixture::keyedArchive(text(QStringLiteral("archived body")))}},
        {"INSERT INTO message VALUES (4, ?, NULL, 0, 400, 2, 0, 0, 0)",
         {QStringLiteral("attachments")}},
        {"INSERT INTO message VALUES (5, ?, NULL, 0, 500, 2, 0, 0, 0)",
         {QString(QStringLiteral("line\n").repeated(20000))}},
    };
    for (const auto &[sql, values] : rows)
        if (!execSqlWith(database, sql, values))
            return fail(QStringLiteral("can't fill the chat database"));
    QByteArray joins;
    for (int m = 1; m <= 5; ++m)
        joins += "INSERT INTO chat_message_join VALUES (" + QByteArray(m == 3 ? "2" : "1") + ", " +
                 QByteArray::number(m) + ");";
    const QStringList files = {QStringLiteral("cut.jpg"), QStringLiteral("scans.jpg"),
                               QStringLiteral("sparse.jpg"), QStringLiteral("pipe.jpg"),
                               QStringLiteral("huge.heic"),
                               QString::fromUtf8(fileName(QStringLiteral("attachment"),
                                                          QStringLiteral(".jpg")))};
    for (int a = 0; a < files.size(); ++a) {
        if (!execSqlWith(database, "INSERT INTO attachment VALUES (?, ?)",
                         {a + 1, QStringLiteral("~/Library/Messages/Attachments/") + files.at(a)}))
            return fail(QStringLiteral("can't list the attachments"));
        joins += "INSERT INTO message_attachment_join VALUES (4, " + QByteArray::number(a + 1) + ");";
    }
    if (!execSql(database, joins))
        return fail(QStringLiteral("can't join the chat database"));

    const QString contacts =
        home + QStringLiteral("/Library/Application Support/AddressBook/AddressBook-v22.abcddb");
    return (execSql(contacts, MessagesFixture::addressBookSchema()) &&
            execSqlWith(contacts, "INSERT INTO ZABCDRECORD VALUES (1, ?, ?, ?)",
                        hostile({"first name", "last name", "organization"})) &&
            execSql(contacts, "INSERT INTO ZABCDPHONENUMBER VALUES (1, '+15550100');") &&
            execSqlWith(contacts, "INSERT INTO ZABCDEMAILADDRESS VALUES (1, ?)",
                        hostile({"email"}))) ||
           fail(QStringLiteral("can't write the contacts"));
}

// Log files of hostile names and lines, and apps and files of hostile names.
bool writeFiles(const QString &home, Layout &layout)
{
    // Lines of a megabyte first and last (logs are read from either end), short ones between.
    QByteArray log = text(QStringLiteral("first log line")).toUtf8() + '\n';
    for (int i = 0; i < 2000; ++i)
        log += "short line " + QByteArray::number(i) + " \xE2\x80\xAE" + "desrever\n";
    for (int i = 0; i < 2; ++i)
        log += text(QStringLiteral("last log line %1").arg(i)).toUtf8() + '\n';
    const QString logs = home + QStringLiteral("/Library/Logs");
    if (!writeNamed(logs, fileName(QStringLiteral("log"), QStringLiteral(".log")), log) ||
        !writeNamed(logs, fileName(QStringLiteral("log 2"), QStringLiteral(".log"), true), log) ||
        !writeNamed(logs + QStringLiteral("/DiagnosticReports"),
                    fileName(QStringLiteral("crash"), QStringLiteral(".ips")), log))
        return false;

    const QString app = home + QStringLiteral("/Applications/") +
                        QString::fromUtf8(fileName(QStringLiteral("app"), QStringLiteral(".app")));
    layout.app = app;
    const QVariantMap appInfo{
        {QStringLiteral("CFBundleName"), text(QStringLiteral("CFBundleName"))},
        {QStringLiteral("CFBundleDisplayName"), text(QStringLiteral("CFBundleDisplayName"))},
        {QStringLiteral("CFBundleIdentifier"), text(QStringLiteral("CFBundleIdentifier"), 4096)},
        {QStringLiteral("CFBundleShortVersionString"), text(QStringLiteral("version"))},
        {QStringLiteral("CFBundleExecutable"), QStringLiteral("run")},
        {text(QStringLiteral("app plist key")), text(QStringLiteral("app plist value"))}};
    if (!writeFile(app + QStringLiteral("/Contents/Info.plist"), Plist::toBinary(appInfo)) ||
        !writeFile(app + QStringLiteral("/Contents/MacOS/run"), QByteArray(64 << 10, '\x7f')))
        return false;

    // Files named as markup, big enough for the large-files list (sparse, and each of its own
    // size, so the duplicate finder reads none of them).
    qint64 size = qint64(101) << 20;
    QDir().mkpath(home + QStringLiteral("/Documents"));
    for (const QString &name : markupNames()) {
        QFile file(home + QStringLiteral("/Documents/") + name);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size++))
            return fail(QStringLiteral("can't write ") + file.fileName());
    }

    // Files for the size and duplicate lists, under hostile names; folders replaced by links.
    const QByteArray big(1 << 20, 'b');
    const QString documents = home + QStringLiteral("/Documents/") +
                              QString::fromUtf8(fileName(QStringLiteral("folder")));
    return writeNamed(documents, fileName(QStringLiteral("document"), QStringLiteral(".txt")),
                      big) &&
           writeNamed(home + QStringLiteral("/Downloads"),
                      fileName(QStringLiteral("download"), QStringLiteral(".zip"), true), big) &&
           link(QStringLiteral("/"), home + QStringLiteral("/Documents/root")) &&
           link(QStringLiteral(".."), documents + QStringLiteral("/up"));
}

// A file of bytes bytes that are really on the disk (a cache is measured by what it holds).
bool writeSized(const QByteArray &path, qint64 bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(QStringLiteral("can't write ") + QFile::decodeName(path));
    const bool ok = ::posix_fallocate(fd, 0, off_t(bytes)) == 0;
    ::close(fd);
    return ok || fail(QStringLiteral("can't fill ") + QFile::decodeName(path));
}

// A folder of a hostile name under parent (made), holding one file of bytes bytes.
bool writeNamedFolder(const QString &parent, const QByteArray &name, qint64 bytes,
                      const QByteArray &file = "data.bin")
{
    QDir().mkpath(parent);
    const QByteArray folder = QFile::encodeName(parent) + '/' + name;
    if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST)
        return fail(QStringLiteral("can't make a folder of a hostile name in ") + parent);
    return writeSized(folder + '/' + file, bytes);
}

bool writeExecutable(const QString &path, const QByteArray &script)
{
    return writeFile(path, script) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The places the cleaning, leftover, startup, model-cache, Trash and data-trail lists read,
// each holding names and values that are hostile: what every scan of the window finds.
bool writeLibrary(const QString &home)
{
    const qint64 mb = qint64(1) << 20;
    const QString library = home + QStringLiteral("/Library");
    const QByteArray leftover = "com.removedvendor." + fileName(QStringLiteral("leftover"));
    const bool folders =
        writeNamedFolder(library + QStringLiteral("/Caches"), fileName(QStringLiteral("cache")),
                         2 * mb) &&
        writeNamedFolder(library + QStringLiteral("/Caches"), leftover, mb) &&
        writeNamedFolder(library + QStringLiteral("/Application Support"), leftover, mb) &&
        writeNamedFolder(library + QStringLiteral("/Containers"), leftover, mb) &&
        writeNamed(library + QStringLiteral("/Preferences"), leftover + ".plist",
                   QByteArray(40000, 'p')) &&
        writeNamedFolder(library + QStringLiteral("/Saved Application State"),
                         fileName(QStringLiteral("saved state"), QStringLiteral(".savedState")),
                         mb / 4, "windows.plist") &&
        writeNamedFolder(library + QStringLiteral("/Developer/Xcode/DerivedData"),
                         fileName(QStringLiteral("derived data")), 2 * mb) &&
        writeNamedFolder(library + QStringLiteral("/Developer/CoreSimulator/Devices"),
                         fileName(QStringLiteral("simulator")), mb) &&
        writeNamedFolder(home + QStringLiteral("/.cache/huggingface/hub"),
                         "models--" + fileName(QStringLiteral("model")), 2 * mb) &&
        writeNamedFolder(home + QStringLiteral("/.ollama/models/blobs"),
                         fileName(QStringLiteral("ollama blob")), mb);
    if (!folders)
        return false;

    // Launch agents: a hostile label, program and arguments, under a hostile file name.
    const QVariantMap agent{
        {QStringLiteral("Label"), text(QStringLiteral("launch agent label"))},
        {QStringLiteral("ProgramArguments"),
         QVariantList{QStringLiteral("/Applications/Removed.app/") +
                          text(QStringLiteral("launch agent program"), 64 * 1024),
                      text(QStringLiteral("launch agent argument"))}}};
    const QVariantMap kept{{QStringLiteral("Label"), text(QStringLiteral("kept agent label"))},
                           {QStringLiteral("Program"), QStringLiteral("/bin/sh")}};
    if (!writeNamed(library + QStringLiteral("/LaunchAgents"),
                    fileName(QStringLiteral("agent"), QStringLiteral(".plist")),
                    Plist::toBinary(agent)) ||
        !writeNamed(library + QStringLiteral("/LaunchAgents"),
                    fileName(QStringLiteral("kept agent"), QStringLiteral(".plist")),
                    Plist::toXml(kept)))
        return false;

    // The Trash: files of hostile names, and where they came from a hostile megabyte.
    const QString trash = home + QStringLiteral("/.local/share/Trash");
    for (int i = 0; i < 2; ++i) {
        const QByteArray name = fileName(QStringLiteral("trashed %1").arg(i), QStringLiteral(".txt"),
                                         i == 1);
        const QByteArray origin = QUrl::toPercentEncoding(
            home + QStringLiteral("/Documents/") + text(QStringLiteral("trash origin")), "/");
        if (!writeNamed(trash + QStringLiteral("/files"), name, QByteArray(50000, 't')) ||
            !writeNamed(trash + QStringLiteral("/info"), name + ".trashinfo",
                        "[Trash Info]\nPath=" + origin + "\nDeletionDate=2025-01-04T10:11:12\n"))
            return false;
    }

    // A download of a hostile name that the fingerprint list knows.
    const QByteArray sample = "only its fingerprint is known\n" + QByteArray(4096, 'm');
    const QByteArray digest = QCryptographicHash::hash(sample, QCryptographicHash::Sha256).toHex();
    if (!writeNamed(home + QStringLiteral("/Downloads"),
                    fileName(QStringLiteral("malware"), QStringLiteral(".dmg")), sample) ||
        !execSql(library + QStringLiteral("/Application Support/Korvane/malware-hashes.sqlite"),
                 "CREATE TABLE h(x TEXT PRIMARY KEY);INSERT INTO h VALUES ('" + digest + "');"))
        return false;

    // The data trail: downloads, app use, a browser's history and the shell's.
    QByteArray downloads = "CREATE TABLE LSQuarantineEvent (LSQuarantineTimeStamp REAL, "
                           "LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, "
                           "LSQuarantineOriginURLString TEXT);";
    const bool trail =
        execSql(library +
                    QStringLiteral("/Preferences/com.apple.LaunchServices.QuarantineEventsV2"),
                downloads) &&
        execSqlWith(library +
                        QStringLiteral("/Preferences/com.apple.LaunchServices.QuarantineEventsV2"),
                    "INSERT INTO LSQuarantineEvent VALUES (780000000, ?, ?, ?)",
                    hostile({"download agent", "download url", "download origin"})) &&
        execSql(library + QStringLiteral("/Application Support/Knowledge/knowledgeC.db"),
                "CREATE TABLE ZOBJECT (ZSTREAMNAME TEXT, ZVALUESTRING TEXT, ZSTARTDATE REAL, "
                "ZENDDATE REAL);") &&
        execSqlWith(library + QStringLiteral("/Application Support/Knowledge/knowledgeC.db"),
                    "INSERT INTO ZOBJECT VALUES ('/app/usage', ?, 0, 9000)",
                    hostile({"app usage"})) &&
        execSql(home + QStringLiteral("/.config/chromium/Default/History"),
                "CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, title TEXT, "
                "last_visit_time INTEGER);") &&
        execSqlWith(home + QStringLiteral("/.config/chromium/Default/History"),
                    "INSERT INTO urls VALUES (1, ?, ?, 13380000000000000)",
                    {QStringLiteral("https://") + text(QStringLiteral("visited url")),
                     text(QStringLiteral("visited title"))}) &&
        // Any website sets its own title, and its own address.
        execSqlWith(home + QStringLiteral("/.config/chromium/Default/History"),
                    "INSERT INTO urls VALUES (2, ?, ?, 13380000000000001)",
                    {QStringLiteral("https://example.com/"), markupPageTitle()}) &&
        execSqlWith(home + QStringLiteral("/.config/chromium/Default/History"),
                    "INSERT INTO urls VALUES (3, ?, ?, 13380000000000002)",
                    {QStringLiteral("https://example.com/<img src=\"%1\">")
                         .arg(beaconUrl(QStringLiteral("beacon-from-a-url.png"))),
                     QStringLiteral("Example Domain")});
    if (!trail)
        return fail(QStringLiteral("can't write the data trail"));
    return writeFile(home + QStringLiteral("/.zsh_history"),
                     ": 1700000000:0;" + text(QStringLiteral("shell command")).toUtf8() + '\n');
}

// Stand-ins for the system tools the lists ask (on the home's path, and in the Homebrew
// folder a test points the app at), each answering with hostile names.
bool writeTools(const QString &home)
{
    const QString bin = home + QStringLiteral("/.local/bin");
    const QString brew = home + u'/' + QString::fromLatin1(kHomebrewFolder) + QStringLiteral("/bin");
    const QByteArray name = text(QStringLiteral("package"), 64 * 1024).toUtf8();
    const QByteArray oneLine = QByteArray(name).replace('\n', ' ').replace('\r', ' ');
    // Each answers with the lines of files beside it, so no hostile byte is in a script.
    const struct
    {
        QString path;
        QByteArray script; // after the line that finds the folder ($d)
        QList<std::pair<QString, QByteArray>> answers;
    } tools[] = {
        {bin + QStringLiteral("/launchctl"),
         "cat \"$d/launchctl.list\"\n",
         {{QStringLiteral("launchctl.list"), "PID\tStatus\tLabel\n-\t0\t" + oneLine + "\n"}}},
        {bin + QStringLiteral("/pkgutil"),
         "case \"$1\" in\n  --pkgs) cat \"$d/pkgutil.pkgs\" ;;\n"
         "  --pkg-info) printf 'version: 1\\nlocation: Applications\\n"
         "install-time: 1700000000\\n' ;;\nesac\n",
         {{QStringLiteral("pkgutil.pkgs"), "com.hostile." + oneLine + "\n"}}},
        {brew + QStringLiteral("/brew"),
         "case \"$*\" in\n\"outdated --formula --verbose\"|\"outdated --verbose\") "
         "cat \"$d/brew.formulae\" ;;\n\"outdated --cask --greedy --verbose\") cat "
         "\"$d/brew.casks\" ;;\nesac\n",
         {{QStringLiteral("brew.formulae"), oneLine + " (1.0) < 2.0\n"},
          {QStringLiteral("brew.casks"), oneLine + " (1.0) != 2.0\n"}}},
        {brew + QStringLiteral("/mas"),
         "cat \"$d/mas.outdated\"\n",
         {{QStringLiteral("mas.outdated"), "497799835 " + oneLine + " (1.0 -> 2.0)\n"}}},
    };
    for (const auto &tool : tools) {
        for (const auto &[file, lines] : tool.answers)
            if (!writeFile(QFileInfo(tool.path).absolutePath() + u'/' + file, lines))
                return false;
        if (!writeExecutable(tool.path, "#!/bin/sh\nd=$(dirname \"$0\")\n" + tool.script))
            return false;
    }
    return true;
}

} // namespace

void setBeaconPort(quint16 port)
{
    g_beaconPort = port;
}

QString beaconUrl(const QString &name)
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(g_beaconPort ? g_beaconPort : 9).arg(name);
}

QStringList markupNames()
{
    return {QStringLiteral("<b>Holiday video.mov"),
            QStringLiteral("<table border=9><tr><td>A<td>B<tr><td>C<td>D"),
            QStringLiteral("<a href=#top>click me"), QStringLiteral("<h1>Heading<br>second line"),
            QStringLiteral("&lt;b&gt; &amp; notes.txt")};
}

QString markupPageTitle()
{
    return QStringLiteral("<img src=\"%1\">Example Domain")
        .arg(beaconUrl(QStringLiteral("beacon-from-a-page-title.png")));
}

QString text(const QString &label, qsizetype units)
{
    const QString round = hostileRound(label);
    QString out = label;
    out.reserve(units + round.size());
    while (out.size() < units)
        out += round;
    return out;
}

QByteArray fileName(const QString &label, const QString &suffix, bool notUtf8)
{
    QByteArray name = label.toUtf8() +
                      QStringLiteral(" \u202Egnp.exe\u202C\nsecond line\r\tcr\u0007\u001B[31m "
                                     "\u2066open \u200F ")
                          .toUtf8() +
                      markup(false).toUtf8();
    if (notUtf8)
        name += "\xFF\xFE";
    const QByteArray end = suffix.toUtf8();
    while (name.size() + end.size() < 200)
        name += QStringLiteral(" e\u0301\u0302\u0303 ").toUtf8();
    return name + end;
}

bool hasUnmarkedControl(QStringView text, bool allowBreaks)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isBidiControl(u))
            return true;
        const bool lineBreak = u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x85;
        if (lineBreak || u == u'\t') {
            if (!allowBreaks)
                return true;
            continue;
        }
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

bool write(const QString &home, Layout *layout)
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    Layout made;
    made.home = home;
    const bool ok = writePictures(home, made) && writeBackup(home, made) &&
                    writePlistBombs(home, made) && writeMessages(home) && writeFiles(home, made) &&
                    writeLibrary(home) && writeTools(home);
    if (layout)
        *layout = made;
    return ok;
}

} // namespace HostileHome

#include "ImageMeta.h"
#include "SystemWords.h"
#include "TestHeif.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

#include <cstdio>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>
#endif

namespace {

using Tags = QList<QPair<QString, QString>>;

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

void setTags(Exiv2::ExifData &exif, const Tags &tags)
{
    for (const auto &[key, value] : tags)
        exif[key.toStdString()] = value.toStdString();
}

// The EXIF and GPS a phone writes, far south and west.
const Tags kPhoneTags{
    {"Exif.Image.Make", "Acme"},
    {"Exif.Image.Model", "Phone 12"},
    {"Exif.Photo.DateTimeOriginal", "2023:07:14 18:02:11"},
    {"Exif.Photo.LensModel", "Back camera 4.2mm f/1.8"},
    {"Exif.GPSInfo.GPSLatitudeRef", "S"},
    {"Exif.GPSInfo.GPSLatitude", "33/1 52/1 1800/100"},
    {"Exif.GPSInfo.GPSLongitudeRef", "W"},
    {"Exif.GPSInfo.GPSLongitude", "70/1 30/1 0/1"},
    {"Exif.GPSInfo.GPSAltitude", "1234/10"},
};

} // namespace

// Images that the test writes itself, read back through the real reader.
class TestImageMetaFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeImage(const QString &name, const QImage &image, const Tags &tags = {},
                       bool withExposure = false)
    {
        const QString path = m_dir.filePath(name);
        if (!image.save(path))
            return {};
        if (tags.isEmpty() && !withExposure)
            return path;
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        setTags(exif, tags);
        if (withExposure) {
            exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
            exif["Exif.Photo.FNumber"] = Exiv2::URational(18, 10);
            exif["Exif.Photo.FocalLength"] = Exiv2::URational(42, 10);
            exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(125);
        }
        file->setExifData(exif);
        file->writeMetadata();
        return path;
    }

    // A copy of the file without its last bytes, as a cut download leaves it.
    QString cutCopy(const QString &path, const QString &name, int dropped)
    {
        QFile whole(path);
        if (!whole.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = whole.readAll();
        const QString cut = m_dir.filePath(name);
        QFile cutFile(cut);
        if (!cutFile.open(QIODevice::WriteOnly))
            return {};
        cutFile.write(bytes.left(bytes.size() - dropped));
        return cut;
    }

    // Every row of every section as "Section/Key=Value".
    static QStringList allRows(const QString &path)
    {
        QStringList rows;
        for (const auto &section : ImageMeta::fullSections(QUrl::fromLocalFile(path))) {
            for (const auto &row : section.rows)
                rows.append(section.section + u'/' + row.key + u'=' + row.value);
        }
        return rows;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Hostile files must not make the reader print anything: screens count warnings.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    void readsPhoneJpeg()
    {
        const QString path = writeImage("photo é.jpg", picture(64, 48), kPhoneTags, true);
        QVERIFY(!path.isEmpty());
        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(path));
        QCOMPARE(meta.url, QUrl::fromLocalFile(path));
        QCOMPARE(meta.dimensions(), QStringLiteral("64 × 48"));
        QCOMPARE(meta.camera(), QStringLiteral("Acme Phone 12"));
        QCOMPARE(meta.dateTaken, QStringLiteral("2023:07:14 18:02:11"));
        QCOMPARE(meta.lens, QStringLiteral("Back camera 4.2mm f/1.8"));
        QCOMPARE(meta.exposureSummary(), QString::fromUtf8("ƒ/1.8  ·  1/250s  ·  ISO 125  ·  4mm"));
        QVERIFY(qFuzzyCompare(*meta.latitude, -(33 + 52 / 60.0 + 18 / 3600.0)));
        QCOMPARE(meta.longitude, -70.5);
        QCOMPARE(meta.altitude, 123.4);

        const auto where = ImageMeta::coordinate(QUrl::fromLocalFile(path));
        QVERIFY(where.has_value());
        QCOMPARE(where->latitude, *meta.latitude);
        QCOMPARE(where->longitude, -70.5);

        const auto sections = ImageMeta::fullSections(QUrl::fromLocalFile(path));
        QStringList titles;
        for (const auto &section : sections)
            titles.append(section.section);
        QCOMPARE(titles, (QStringList{"File", "Image", "Exif", "GPS", "TIFF"}));
        const auto &file = sections.at(0).rows;
        QCOMPARE(file.at(0), (ImageMeta::Row{"Name", QString::fromUtf8("photo é.jpg")}));
        QCOMPARE(file.at(1), (ImageMeta::Row{"Folder", m_dir.path()}));
        QCOMPARE(file.at(2).key, QStringLiteral("Size"));
        QVERIFY(file.at(2).value.contains(u' '));
        QCOMPARE(file.last().key, QStringLiteral("Modified"));
        QVERIFY(sections.at(1).rows.contains(
            ImageMeta::Row{"Format", onThisSystem("public.jpeg", "JPEG")}));
        QVERIFY(sections.at(1).rows.contains(ImageMeta::Row{"PixelHeight", "48"}));
        QVERIFY(sections.at(2).rows.contains(ImageMeta::Row{"ISOSpeedRatings", "125"}));
        QVERIFY(sections.at(3).rows.contains(ImageMeta::Row{"LatitudeRef", "S"}));
        QVERIFY(sections.at(4).rows.contains(ImageMeta::Row{"Make", "Acme"}));
    }

    void readsBytesInMemory()
    {
        QFile file(writeImage("memory.jpg", picture(30, 20), kPhoneTags));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const ImageMeta meta = ImageMeta::read(bytes, "/backup/DCIM/IMG_0001.JPG");
        QCOMPARE(meta.url, QUrl::fromLocalFile("/backup/DCIM/IMG_0001.JPG"));
        QCOMPARE(meta.dimensions(), QStringLiteral("30 × 20"));
        QCOMPARE(meta.camera(), QStringLiteral("Acme Phone 12"));
        QCOMPARE(meta.longitude, -70.5);

        const auto sections = ImageMeta::fullSections(bytes, "IMG_0001.JPG");
        QCOMPARE(sections.at(0).section, QStringLiteral("File"));
        QCOMPARE(sections.at(0).rows.size(), 2);
        QCOMPARE(sections.at(0).rows.at(0), (ImageMeta::Row{"Name", "IMG_0001.JPG"}));
        QVERIFY(sections.size() > 2);
    }

    void missingMetadata_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("type");

        QTest::newRow("PNG without metadata") << "plain.png"
                                              << "PNG"
                                              << "public.png";
        QTest::newRow("JPEG without metadata") << "plain.jpg"
                                               << "JPEG"
                                               << "public.jpeg";
        QTest::newRow("BMP, size through Qt") << "plain.bmp"
                                              << "BMP"
                                              << "com.microsoft.bmp";
    }

    void missingMetadata()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(QString, type);
        const QString path = m_dir.filePath(name);
        QVERIFY(picture(17, 9).save(path, format.toLatin1()));
        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(path));
        ImageMeta expected;
        expected.url = QUrl::fromLocalFile(path);
        expected.width = 17;
        expected.height = 9;
        QCOMPARE(meta, expected);
        QCOMPARE(meta.exposureSummary(), std::nullopt);
        QCOMPARE(ImageMeta::coordinate(QUrl::fromLocalFile(path)), std::nullopt);
        const auto sections = ImageMeta::fullSections(QUrl::fromLocalFile(path));
        QVERIFY(sections.size() >= 2);
        QVERIFY(sections.at(1).rows.contains(ImageMeta::Row{"Format", onThisSystem(type, format)}));
    }

    void malformedValues()
    {
        // A zero exposure and rationals with zero denominators: no division, no failure.
        const Tags tags{{"Exif.Photo.ExposureTime", "0/1"},
                        {"Exif.Photo.FNumber", "28/0"},
                        {"Exif.Photo.FocalLength", "0/0"},
                        {"Exif.GPSInfo.GPSLatitude", "10/1 0/0 0/1"},
                        {"Exif.GPSInfo.GPSLongitude", "20/1 0/1 0/1"},
                        {"Exif.GPSInfo.GPSAltitude", "5/0"}};
        const QString path = writeImage("odd.jpg", picture(8, 8), tags);
        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(path));
        QCOMPARE(meta.exposure, 0.0);
        QCOMPARE(meta.aperture, std::nullopt);
        QCOMPARE(meta.focalLength, std::nullopt);
        QCOMPARE(meta.latitude, std::nullopt);
        QCOMPARE(meta.altitude, std::nullopt);
        QCOMPARE(meta.exposureSummary(), std::nullopt);
        QCOMPARE(ImageMeta::coordinate(QUrl::fromLocalFile(path)), std::nullopt);
        const auto sections = ImageMeta::fullSections(QUrl::fromLocalFile(path));
        bool shownAsStored = false;
        for (const auto &section : sections)
            shownAsStored |= section.rows.contains(ImageMeta::Row{"FNumber", "28/0"});
        QVERIFY(shownAsStored);
    }

    void unreadableInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        QByteArray jpeg;
        {
            QFile file(writeImage("whole.jpg", picture(40, 40), kPhoneTags, true));
            if (file.open(QIODevice::ReadOnly))
                jpeg = file.readAll();
        }
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919) % 251);
        QByteArray brokenExif = jpeg;
        const qsizetype tiff = brokenExif.indexOf("II*");
        if (tiff < 0)
            brokenExif = jpeg; // big-endian: scribble over the first directory instead
        for (qsizetype i = std::max<qsizetype>(tiff, 24) + 4;
             i < std::max<qsizetype>(tiff, 24) + 64; ++i)
            brokenExif[i] = char(0xff);

        QTest::newRow("not an image") << garbage;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("JPEG cut inside its EXIF") << jpeg.left(200);
        QTest::newRow("JPEG with a scribbled EXIF directory") << brokenExif;
        QTest::newRow("HEIF header and nothing else") << QByteArray("\0\0\0\x18"
                                                                    "ftypheic\0\0\0\0mif1heic",
                                                                    24);
    }

    void unreadableInput()
    {
        QFETCH(QByteArray, bytes);
        const QString path =
            m_dir.filePath(QStringLiteral("broken-%1.jpg").arg(QTest::currentDataTag()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // Whatever survives is up to the file; reading never throws, prints or hangs.
        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(path));
        QCOMPARE(meta.url, QUrl::fromLocalFile(path));
        const ImageMeta fromBytes = ImageMeta::read(bytes, path);
        QCOMPARE(fromBytes, meta);
        (void)meta.exposureSummary();
        (void)ImageMeta::coordinate(QUrl::fromLocalFile(path));
        const auto sections = ImageMeta::fullSections(QUrl::fromLocalFile(path));
        QCOMPARE(sections.at(0).section, QStringLiteral("File"));
    }

    void notAnImageIsFileSectionOnly()
    {
        const QByteArray text("just some text, no picture here\n");
        const auto fromBytes = ImageMeta::fullSections(text, "notes.txt");
        QCOMPARE(fromBytes.size(), 1);
        QCOMPARE(fromBytes.at(0).rows.size(), 2);
        QCOMPARE(fromBytes.at(0).rows.at(1).key, QStringLiteral("Size"));

        const QString path = m_dir.filePath("notes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const auto fromFile = ImageMeta::fullSections(QUrl::fromLocalFile(path));
        QCOMPARE(fromFile.size(), 1);
        ImageMeta expected;
        expected.url = QUrl::fromLocalFile(path);
        QCOMPARE(ImageMeta::read(QUrl::fromLocalFile(path)), expected);

        // A file that is not there: name and folder only.
        const auto missing = ImageMeta::fullSections(QUrl::fromLocalFile("/nowhere/gone.jpg"));
        QCOMPARE(missing, (QList<ImageMeta::Section>{
                              {"File", {{"Name", "gone.jpg"}, {"Folder", "/nowhere"}}}}));
    }

    void readsFromManyThreadsAtOnce()
    {
        const QString path = writeImage("shared.jpg", picture(20, 10), kPhoneTags, true);
        QList<QUrl> urls(64, QUrl::fromLocalFile(path));
        const QList<ImageMeta> metas = QtConcurrent::blockingMapped(
            urls, [](const QUrl &url) { return ImageMeta::read(url); });
        const ImageMeta first = ImageMeta::read(QUrl::fromLocalFile(path));
        QCOMPARE(first.camera(), QStringLiteral("Acme Phone 12"));
        for (const ImageMeta &meta : metas)
            QCOMPARE(meta, first);
    }

    void readsHeif()
    {
#ifndef KORVANE_HAVE_HEIF
        QSKIP("built without libheif");
#else
        // Phones store photos as HEIF grids; exiv2 alone misses their Exif.
        Exiv2::ExifData exif;
        setTags(exif, kPhoneTags);
        Exiv2::Blob tiff;
        Exiv2::ExifParser::encode(tiff, Exiv2::bigEndian, exif);
        std::vector<uint8_t> block{'E', 'x', 'i', 'f', 0, 0};
        block.insert(block.end(), tiff.begin(), tiff.end());

        const QString path = m_dir.filePath("IMG_0002.HEIC");
        if (!writeTestHeif(
                path, 64, 48,
                QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()))))
            QSKIP("libheif has no HEVC encoder here");

        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(path));
        QCOMPARE(meta.dimensions(), QStringLiteral("64 × 48"));
        QCOMPARE(meta.camera(), QStringLiteral("Acme Phone 12"));
        QCOMPARE(meta.longitude, -70.5);
        QVERIFY(ImageMeta::coordinate(QUrl::fromLocalFile(path)).has_value());
        const auto sections = ImageMeta::fullSections(QUrl::fromLocalFile(path));
        QVERIFY(sections.at(1).rows.contains(
            ImageMeta::Row{"Format", onThisSystem("public.heic", "HEIC")}));

        // Cut inside the image data at the end: the size still comes from the metadata that
        // precedes it.
        const QString cut = cutCopy(path, "IMG_0002-cut.HEIC", 40);
        QCOMPARE(ImageMeta::read(QUrl::fromLocalFile(cut)).dimensions(), QStringLiteral("64 × 48"));
#endif
    }

    void commaDecimalLocaleIsInEffect()
    {
        // The run under a comma-decimal locale proves something only if the C library
        // really writes commas there.
        if (qEnvironmentVariableIsEmpty("KORVANE_EXPECT_COMMA_DECIMAL"))
            QSKIP("not the comma-decimal run");
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.8);
        QCOMPARE(QByteArray(buffer), QByteArray("1,8"));
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    }

    void fixedFormatsIgnoreTheLocale()
    {
        const QString path = writeImage(
            "fixed.jpg", picture(8, 8),
            {{"Exif.Photo.ExposureBiasValue", "314159/100000"}, {"Exif.Photo.FNumber", "18/10"}});
        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(path));
        QCOMPARE(meta.exposureSummary(), QString::fromUtf8("ƒ/1.8"));
        bool found = false;
        for (const auto &section : ImageMeta::fullSections(QUrl::fromLocalFile(path)))
            found |= section.rows.contains(ImageMeta::Row{"ExposureBiasValue", "3.14159"});
        QVERIFY(found);
        QCOMPARE(ImageMeta::valueText(2.5), QStringLiteral("2.5"));
    }

    void paddedMakeAndModelAreTrimmedEach()
    {
        const QString path = writeImage(
            "olympus.jpg", picture(8, 8),
            {{"Exif.Image.Make", "OLYMPUS IMAGING CORP.   "}, {"Exif.Image.Model", "E-M1     "}});
        QCOMPARE(ImageMeta::read(QUrl::fromLocalFile(path)).camera(),
                 QStringLiteral("OLYMPUS IMAGING CORP. E-M1"));
    }

    void commentsAndVersionsReadAsText()
    {
        const QString path =
            writeImage("comment.jpg", picture(8, 8),
                       {{"Exif.Photo.UserComment", "charset=Ascii A walk by the river"},
                        {"Exif.GPSInfo.GPSProcessingMethod", "charset=Ascii NETWORK"},
                        {"Exif.Photo.ExifVersion", "48 50 51 48"},
                        {"Exif.Photo.FlashpixVersion", "48 49 48 48"}});
        const QStringList rows = allRows(path);
        QVERIFY2(rows.contains("Exif/UserComment=A walk by the river"), qPrintable(rows.join('|')));
        QVERIFY2(rows.contains("GPS/ProcessingMethod=NETWORK"), qPrintable(rows.join('|')));
        QVERIFY2(rows.contains("Exif/ExifVersion=0230"), qPrintable(rows.join('|')));
        QVERIFY2(rows.contains("Exif/FlashpixVersion=0100"), qPrintable(rows.join('|')));
    }

    // A comment names its character set in its first eight bytes: text in that set reads
    // as text, anything else (control bytes, bytes that are no text) as binary, never as a
    // row of control characters.
    // text as UTF-16 bytes, little- or big-endian.
    static QByteArray utf16(QStringView text, bool little)
    {
        QByteArray bytes;
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xFF);
            bytes += little ? QByteArray(1, low) + high : QByteArray(1, high) + low;
        }
        return bytes;
    }

    void commentsByTheirCharacterSet_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        const QByteArray ascii("ASCII\0\0\0", 8);
        const QByteArray undefined(8, '\0');
        QByteArray unicode("UNICODE\0", 8);
        QByteArray unicodeSwapped = unicode;
        for (const QChar c : QStringLiteral("Grüße aus Köln")) {
            unicode += QByteArray(1, char(c.unicode() & 0xFF)) + char(c.unicode() >> 8);
            unicodeSwapped += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xFF);
        }
        const QByteArray jis("JIS\0\0\0\0\0", 8);
        QTest::newRow("ASCII text") << ascii + "A walk by the river"
                                    << "A walk by the river";
        QTest::newRow("ASCII padded with zero bytes and blanks")
            << ascii + QByteArray("Hi\0\0  \0", 7) << "Hi";
        QTest::newRow("Unicode text") << unicode << "Grüße aus Köln";
        QTest::newRow("text in no named set") << undefined + "Hello"
                                              << "Hello";
        QTest::newRow("nothing in no named set") << undefined + QByteArray(8, '\0') << "";
        QTest::newRow("binary in no named set")
            << undefined + QByteArray("\x01\x02\xFE\0\x10\x7F", 6) << "14 bytes";
        QTest::newRow("control bytes said to be ASCII") << ascii + "ab\x1B[31mred\x07"
                                                        << "19 bytes";
        // Not UTF-8, but Latin-1 text, as older writers leave it.
        QTest::newRow("a Latin-1 letter said to be ASCII") << ascii + "caf\xE9"
                                                           << "café";
        QTest::newRow("a single Latin-1 byte said to be ASCII") << ascii + "\xE9"
                                                                << "é";
        // Little-endian whatever the file's order, as some writers put it; a byte-order mark
        // says which.
        QTest::newRow("Unicode in the other byte order") << unicodeSwapped << "Grüße aus Köln";
        QTest::newRow("Unicode with a byte-order mark, zero-terminated")
            << QByteArray("UNICODE\0\xFF\xFEH\0i\0\0\0", 14) << "Hi";
        QTest::newRow("Unicode of CJK letters")
            << QByteArray("UNICODE\0", 8) + utf16(u"日本語", true) << "日本語";
        QTest::newRow("JIS with escape sequences")
            << jis + QByteArray("\x1B$BF|K\\8l\x1B(B", 12) << "日本語";
        QTest::newRow("JIS as Shift_JIS bytes") << jis + QByteArray("\x93\xFA\x96\x7B\x8C\xEA")
                                                << "日本語";
        QTest::newRow("JIS of ASCII letters") << jis + "Tokyo" << "Tokyo";
        QTest::newRow("control bytes said to be JIS") << jis + "ab\x07"
                                                      << "11 bytes";
    }
    void commentsByTheirCharacterSet()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        const QString path = writeImage("usercomment.jpg", picture(8, 8));
        QVERIFY(!path.isEmpty());
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        Exiv2::CommentValue comment;
        comment.read(reinterpret_cast<const Exiv2::byte *>(stored.constData()), long(stored.size()),
                     Exiv2::littleEndian);
        exif["Exif.Photo.UserComment"].setValue(&comment);
        file->setExifData(exif);
        file->writeMetadata();
        const QStringList rows = allRows(path);
        QVERIFY2(rows.contains("Exif/UserComment=" + shown), qPrintable(rows.join('|')));
    }

    // The GPS time of day is hours, minutes and seconds in UTC: shown as a clock shows it;
    // numbers that make no time of day stay as they are.
    void gpsTimeAsAClock_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with hundredths") << "13/1 3/1 4279/100"
                                         << "13:03:42.79 UTC";
        QTest::newRow("whole seconds") << "9/1 5/1 7/1"
                                       << "09:05:07 UTC";
        QTest::newRow("minutes as a fraction of whole minutes") << "23/1 118/2 595/100"
                                                                << "23:59:05.95 UTC";
        QTest::newRow("no hour of a day") << "25/1 0/1 0/1"
                                          << "25, 0, 0";
        QTest::newRow("part of a minute") << "13/1 31/2 0/1"
                                          << "13, 15.5, 0";
    }
    void gpsTimeAsAClock()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QString path =
            writeImage("gpstime.jpg", picture(8, 8), {{"Exif.GPSInfo.GPSTimeStamp", stored}});
        const QStringList rows = allRows(path);
        QVERIFY2(rows.contains("GPS/TimeStamp=" + shown), qPrintable(rows.join('|')));
    }

    // The full listing shows what the file stores, not six significant digits of it.
    void numbersAsStored()
    {
        const QString path = writeImage("digits.jpg", picture(8, 8),
                                        {{"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                         {"Exif.GPSInfo.GPSLatitude", "15/1 50/1 8412/1000"},
                                         {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                         {"Exif.GPSInfo.GPSLongitude", "1234567/10000 0/1 0/1"},
                                         {"Exif.GPSInfo.GPSAltitude", "1134113/1000"}});
        const QStringList rows = allRows(path);
        for (const char *row :
             {"GPS/Latitude=15.83567", "GPS/Longitude=123.4567", "GPS/Altitude=1134.113"})
            QVERIFY2(rows.contains(row), qPrintable(row + ("  in  " + rows.join('|'))));
    }

    void undefinedValuesReadByTheirTag()
    {
        const QString path =
            writeImage("undefined.jpg", picture(8, 8),
                       {{"Exif.Photo.FileSource", "3"},
                        {"Exif.Photo.SceneType", "1"},
                        {"Exif.Photo.ComponentsConfiguration", "1 2 3 0"},
                        {"Exif.Photo.CFAPattern", "0 2 0 2 0 1 1 2"},
                        {"Exif.Image.XPKeywords", "114 0 105 0 118 0 101 0 114 0 0 0"}});
        const QStringList rows = allRows(path);
        for (const char *row :
             {"Exif/FileSource=Digital still camera", "Exif/SceneType=Directly photographed",
              "Exif/ComponentsConfiguration=Y, Cb, Cr, -",
              "Exif/CFAPattern=Red, Green, Green, Blue", "TIFF/XPKeywords=river"})
            QVERIFY2(rows.contains(row), qPrintable(row + ("  in  " + rows.join('|'))));
    }

    // A video or sound in an ISO media file is no image; a JPEG XL file is one, named so.
    void isoMediaAndJpegXl()
    {
        const auto box = [](const QByteArray &type, const QByteArray &payload) {
            QByteArray out(4, 0);
            qToBigEndian(quint32(8 + payload.size()), out.data());
            return out + type + payload;
        };
        const QByteArray mp4 = box("ftyp", QByteArray("isom\0\0\x02\0isomiso2avc1mp41", 24)) +
                               box("free", {}) + box("mdat", QByteArray(100, 0)) +
                               box("moov", box("mvhd", QByteArray(100, 0)));
        const auto video = ImageMeta::fullSections(mp4, "clip.mp4");
        QCOMPARE(video.size(), 1);
        QCOMPARE(video.first().section, QStringLiteral("File"));

        const QByteArray jxl = QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12) +
                               box("ftyp", QByteArray("jxl \0\0\0\0jxl ", 12)) +
                               box("jxlc", QByteArray("\xff\x0a", 2) + QByteArray(20, 0));
        const auto still = ImageMeta::fullSections(jxl, "photo.jxl");
        QCOMPARE(still.size(), 2);
        QCOMPARE(still.at(1).section, QStringLiteral("Image"));
        QCOMPARE(
            still.at(1).rows.first(),
            (ImageMeta::Row{QStringLiteral("Format"), onThisSystem(QStringLiteral("public.jpeg-xl"),
                                                                   QStringLiteral("JPEG XL"))}));
    }

    void truncatedPngKeepsItsMetadataAndSize()
    {
        // The metadata chunks come before the image data; a file cut in its image data
        // still has them, and its header still has the size.
        const QString path = writeImage("whole.png", picture(64, 48), kPhoneTags, true);
        const QString cut = cutCopy(path, "cut.png", 30);
        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(cut));
        QCOMPARE(meta.dimensions(), QStringLiteral("64 × 48"));
        QCOMPARE(meta.camera(), QStringLiteral("Acme Phone 12"));
        QCOMPARE(meta.longitude, -70.5);
    }

    void xmpWithARepeatedPropertyStillReads()
    {
        // Image editors write a property both as an attribute and as an element; the XMP
        // toolkit refuses such a packet whole.
        const QString path = writeImage("edited.jpg", picture(8, 8));
        const std::string packet =
            "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
            "xmp:Rating=\"4\" xmp:CreatorTool=\"Editor\"><xmp:Rating>5</xmp:Rating>"
            "</rdf:Description><rdf:Description rdf:about=\"\" "
            "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:CreatorTool>Other</xmp:CreatorTool>"
            "<xmp:Label>Red</xmp:Label></rdf:Description></rdf:RDF></x:xmpmeta>"
            "<?xpacket end=\"w\"?>";
        Exiv2::XmpData check;
        QVERIFY(Exiv2::XmpParser::decode(check, packet) != 0); // the toolkit refuses it
        // exiv2 won't write a packet it refuses: the segment goes in by hand, after SOI.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const QByteArray body =
            QByteArray("http://ns.adobe.com/xap/1.0/", 29) + QByteArray::fromStdString(packet);
        QByteArray segment("\xFF\xE1");
        segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
        bytes.insert(2, segment + body);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QStringList rows = allRows(path);
        QVERIFY2(rows.contains("XMP/xmp:Rating=4"), qPrintable(rows.join('|')));
        QVERIFY2(rows.contains("XMP/xmp:CreatorTool=Editor"), qPrintable(rows.join('|')));
        QVERIFY2(rows.contains("XMP/xmp:Label=Red"), qPrintable(rows.join('|')));
    }

    void namedPipeReadsAsNothing()
    {
        const QString path = m_dir.filePath("pipe.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const ImageMeta meta = ImageMeta::read(QUrl::fromLocalFile(path));
        QVERIFY(!meta.dimensions().has_value());
        QVERIFY(!ImageMeta::coordinate(QUrl::fromLocalFile(path)).has_value());
    }
};

QTEST_GUILESS_MAIN(TestImageMetaFiles)
#include "tst_ImageMetaFiles.moc"

#pragma GCC diagnostic pop

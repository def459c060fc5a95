#include "ImageMeta.h"
#include "ImageProperties.h"
#include "SystemWords.h"

#include <QtTest>

#include <limits>

namespace {

// What this process has read from files so far (the kernel's count), or -1.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// The rules that turn a property dictionary into fields, display texts and sections.
class TestImageMeta : public QObject
{
    Q_OBJECT

    static ImageMeta filled(const QVariantMap &properties)
    {
        ImageMeta meta;
        meta.fill(properties);
        return meta;
    }

private slots:
    void readsFields()
    {
        const ImageMeta meta = filled({
            {"PixelWidth", qint64(4032)},
            {"PixelHeight", 3024.0},
            {"{Exif}", QVariantMap{{"DateTimeOriginal", "2023:07:14 18:02:11"},
                                   {"ISOSpeedRatings", QVariantList{qint64(64), qint64(80)}},
                                   {"ExposureTime", 0.01},
                                   {"FNumber", 1.8},
                                   {"FocalLength", qint64(5)},
                                   {"LensModel", "Back camera 5mm"}}},
            {"{TIFF}", QVariantMap{{"Make", "Acme"}, {"Model", "Phone 12"}}},
            {"{GPS}", QVariantMap{{"Latitude", 33.5},
                                  {"LatitudeRef", "S"},
                                  {"Longitude", 151.25},
                                  {"LongitudeRef", "W"},
                                  {"Altitude", -12.5}}},
        });
        QCOMPARE(meta.width, 4032);
        QCOMPARE(meta.height, 3024);
        QCOMPARE(meta.dateTaken, QStringLiteral("2023:07:14 18:02:11"));
        QCOMPARE(meta.iso, 64);
        QCOMPARE(meta.exposure, 0.01);
        QCOMPARE(meta.aperture, 1.8);
        QCOMPARE(meta.focalLength, 5.0);
        QCOMPARE(meta.lens, QStringLiteral("Back camera 5mm"));
        QCOMPARE(meta.cameraMake, QStringLiteral("Acme"));
        QCOMPARE(meta.cameraModel, QStringLiteral("Phone 12"));
        QCOMPARE(meta.latitude, -33.5);
        QCOMPARE(meta.longitude, -151.25);
        QCOMPARE(meta.altitude, -12.5); // kept as stored
        QCOMPARE(meta.dimensions(), QStringLiteral("4032 × 3024"));
        QCOMPARE(meta.camera(), QStringLiteral("Acme Phone 12"));
    }

    void wrongKindsLeaveOnlyTheirField()
    {
        const ImageMeta meta = filled({
            {"PixelWidth", 12.5},
            {"PixelHeight", "300"},
            {"{Exif}", QVariantMap{{"DateTimeOriginal", qint64(2023)},
                                   {"ISOSpeedRatings", QVariantList{100.5}},
                                   {"ExposureTime", "1/0"},
                                   {"FNumber", 2.0}}},
            {"{TIFF}", "not a dictionary"},
        });
        QCOMPARE(meta.width, std::nullopt);
        QCOMPARE(meta.height, std::nullopt);
        QCOMPARE(meta.dateTaken, std::nullopt);
        QCOMPARE(meta.iso, std::nullopt);
        QCOMPARE(meta.exposure, std::nullopt);
        QCOMPARE(meta.aperture, 2.0);
        QCOMPARE(meta.cameraMake, std::nullopt);
    }

    void position_data()
    {
        QTest::addColumn<QVariantMap>("gps");
        QTest::addColumn<QVariant>("latitude");
        QTest::addColumn<QVariant>("longitude");
        QTest::addColumn<QVariant>("altitude");

        const QVariant none;
        QTest::newRow("references default to north and east")
            << QVariantMap{{"Latitude", 48.1}, {"Longitude", 11.5}} << QVariant(48.1)
            << QVariant(11.5) << none;
        QTest::newRow("lower-case s is not south") << QVariantMap{{"Latitude", 10.0},
                                                                  {"LatitudeRef", "s"},
                                                                  {"Longitude", 20.0},
                                                                  {"LongitudeRef", "w"}}
                                                   << QVariant(10.0) << QVariant(20.0) << none;
        QTest::newRow("reference of another kind reads as the default")
            << QVariantMap{{"Latitude", 10.0}, {"LatitudeRef", qint64(1)}, {"Longitude", 20.0}}
            << QVariant(10.0) << QVariant(20.0) << none;
        QTest::newRow("latitude without longitude: no position, no altitude")
            << QVariantMap{{"Latitude", 10.0}, {"Altitude", 400.0}} << none << none << none;
        QTest::newRow("position given as text is not a position")
            << QVariantMap{{"Latitude", "10"}, {"Longitude", 20.0}, {"Altitude", 1.0}} << none
            << none << none;
        QTest::newRow("altitude of another kind is left out")
            << QVariantMap{{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", "high"}}
            << QVariant(1.0) << QVariant(2.0) << none;
    }

    void position()
    {
        QFETCH(QVariantMap, gps);
        QFETCH(QVariant, latitude);
        QFETCH(QVariant, longitude);
        QFETCH(QVariant, altitude);
        const ImageMeta meta = filled({{"{GPS}", gps}});
        const auto asOptional = [](const QVariant &v) {
            return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
        };
        QCOMPARE(meta.latitude, asOptional(latitude));
        QCOMPARE(meta.longitude, asOptional(longitude));
        QCOMPARE(meta.altitude, asOptional(altitude));
    }

    void displayTexts_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("dimensions");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("summary");

        const auto exif = [](const QVariantMap &values) { return QVariantMap{{"{Exif}", values}}; };
        QTest::newRow("nothing") << QVariantMap{} << ""
                                 << ""
                                 << "";
        QTest::newRow("width without height") << QVariantMap{{"PixelWidth", 10}} << ""
                                              << ""
                                              << "";
        QTest::newRow("make with blanks, no model")
            << QVariantMap{{"{TIFF}", QVariantMap{{"Make", " \tAcme  "}}}} << ""
            << "Acme"
            << "";
        QTest::newRow("empty make and model")
            << QVariantMap{{"{TIFF}", QVariantMap{{"Make", ""}, {"Model", ""}}}} << ""
            << ""
            << "";
        const auto camera = [](const char *make, const char *model) {
            return QVariantMap{{"{TIFF}", QVariantMap{{"Make", make}, {"Model", model}}}};
        };
        QTest::newRow("model starting with the make: the model alone")
            << camera("Canon", "Canon EOS 80D") << ""
            << "Canon EOS 80D"
            << "";
        QTest::newRow("model starting with the make's first word")
            << camera("NIKON CORPORATION", "NIKON D850") << ""
            << "NIKON D850"
            << "";
        QTest::newRow("make in another case") << camera("HUAWEI", "Huawei P30") << ""
                                              << "Huawei P30"
                                              << "";
        QTest::newRow("model without the make: both") << camera("Acme", "Phone 12") << ""
                                                      << "Acme Phone 12"
                                                      << "";
        QTest::newRow("model merely beginning with the make's letters: both")
            << camera("Leica", "LeicaFlex Q") << ""
            << "Leica LeicaFlex Q"
            << "";
        QTest::newRow("model only") << camera("", " Pixel 7 ") << ""
                                    << "Pixel 7"
                                    << "";
        QTest::newRow("all four parts")
            << exif({{"FNumber", 1.8},
                     {"ExposureTime", 0.01},
                     {"ISOSpeedRatings", QVariantList{64}},
                     {"FocalLength", 5.1}})
            << ""
            << "" << QString::fromUtf8("ƒ/1.8  ·  1/100s  ·  ISO 64  ·  5mm");
        QTest::newRow("1 second") << exif({{"ExposureTime", 1.0}}) << ""
                                  << ""
                                  << "1s";
        QTest::newRow("2 seconds") << exif({{"ExposureTime", 2.0}}) << ""
                                   << ""
                                   << "2s";
        QTest::newRow("half a second") << exif({{"ExposureTime", 0.5}}) << ""
                                       << ""
                                       << "1/2s";
        QTest::newRow("1/50") << exif({{"ExposureTime", 0.02}}) << ""
                              << ""
                              << "1/50s";
        QTest::newRow("0.3 rounds to 1/3") << exif({{"ExposureTime", 0.3}}) << ""
                                           << ""
                                           << "1/3s";
        QTest::newRow("zero exposure: no shutter part, no failure")
            << exif({{"ExposureTime", 0.0}, {"ISOSpeedRatings", QVariantList{100}}}) << ""
            << ""
            << "ISO 100";
        QTest::newRow("exposure too close to zero")
            << exif({{"ExposureTime", 1e-300}, {"FNumber", 2.0}}) << ""
            << "" << QString::fromUtf8("ƒ/2.0");
        QTest::newRow("not a number")
            << exif({{"ExposureTime", std::numeric_limits<double>::quiet_NaN()}}) << ""
            << ""
            << "";
        QTest::newRow("empty ISO list") << exif({{"ISOSpeedRatings", QVariantList{}}}) << ""
                                        << ""
                                        << "";
    }

    void displayTexts()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QString, dimensions);
        QFETCH(QString, camera);
        QFETCH(QString, summary);
        const ImageMeta meta = filled(properties);
        QCOMPARE(meta.dimensionsText(), dimensions);
        QCOMPARE(meta.cameraText(), camera);
        QCOMPARE(meta.exposureSummaryText(), summary);
        QCOMPARE(meta.exposureSummary().has_value(), !summary.isEmpty());
    }

    void valueTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("text") << QVariant("as is ") << "as is ";
        QTest::newRow("whole real") << QVariant(72.0) << "72";
        QTest::newRow("integer") << QVariant(qint64(-3)) << "-3";
        QTest::newRow("fraction") << QVariant(0.0166667) << "0.0166667";
        // As stored, not cut to six significant digits.
        QTest::newRow("many digits") << QVariant(3.14159265) << "3.14159265";
        QTest::newRow("a coordinate") << QVariant(15.83567) << "15.83567";
        QTest::newRow("an altitude") << QVariant(1134.113) << "1134.113";
        // Degrees added up from minutes and seconds: the sum's binary noise is not shown.
        QTest::newRow("degrees from minutes and seconds")
            << QVariant(15.0 + 50.0 / 60.0 + 8.412 / 3600.0) << "15.83567";
        QTest::newRow("a third") << QVariant(1.0 / 3.0) << "0.333333333333333";
        QTest::newRow("huge whole number") << QVariant(2e15) << "2e+15";
        QTest::newRow("boolean") << QVariant(true) << "1";
        QTest::newRow("list") << QVariant(QVariantList{2, 3, "x"}) << "2, 3, x";
        QTest::newRow("dictionary in a list")
            << QVariant(QVariantList{QVariantMap{{"a", 1}, {"b", 2}}}) << "2 fields";
        QTest::newRow("bytes") << QVariant(QByteArray(12, 'x')) << "12 bytes";
        QTest::newRow("one byte") << QVariant(QByteArray(1, '\x01')) << "1 byte";
        QTest::newRow("one field") << QVariant(QVariantMap{{"a", 1}}) << "1 field";
    }

    void valueTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(ImageMeta::valueText(value), text);
    }

    // Bytes of no declared type whose meaning their tag defines are shown by it, not as
    // "1 bytes" or "4 bytes".
    void knownUndefinedValues_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("file source")
            << "FileSource" << QByteArray("\x03", 1) << "Digital still camera";
        QTest::newRow("file source without a meaning")
            << "FileSource" << QByteArray("\x09", 1) << "9";
        QTest::newRow("scene type")
            << "SceneType" << QByteArray("\x01", 1) << "Directly photographed";
        QTest::newRow("scene type without a meaning")
            << "SceneType" << QByteArray("\x02", 1) << "2";
        QTest::newRow("components")
            << "ComponentsConfiguration" << QByteArray("\1\2\3\0", 4) << "Y, Cb, Cr, -";
        QTest::newRow("components, one unknown")
            << "ComponentsConfiguration" << QByteArray("\4\5\6\x09", 4) << "R, G, B, 9";
        QTest::newRow("colour filter, big-endian")
            << "CFAPattern" << QByteArray("\0\2\0\2\0\1\1\2", 8) << "Red, Green, Green, Blue";
        QTest::newRow("colour filter, little-endian")
            << "CFAPattern" << QByteArray("\2\0\2\0\1\0\2\1", 8) << "Green, Red, Blue, Green";
        QTest::newRow("colour filter that doesn't add up")
            << "CFAPattern" << QByteArray("\0\3\0\3\0\1", 6) << "6 bytes";
        QTest::newRow("keywords in UTF-16")
            << "XPKeywords" << QByteArray("r\0i\0v\0e\0r\0\0\0", 12) << "river";
        QTest::newRow("maker note version") << "Version" << QByteArray("0210") << "0210";
        QTest::newRow("equipment version") << "EquipmentVersion" << QByteArray("0100") << "0100";
        QTest::newRow("version that is no text")
            << "Version" << QByteArray("\x02\x00\x01\x00", 4) << "4 bytes";
        QTest::newRow("other tags stay bytes") << "MakerNote" << QByteArray(9, 'x') << "9 bytes";
    }

    void knownUndefinedValues()
    {
        QFETCH(QString, tag);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ImageMeta::valueText(ImageProperties::knownValue(tag, bytes)), text);
    }

    void sections()
    {
        const QVariantMap properties{
            {"PixelWidth", 640},
            {"Keywords", QVariantList{"sea", "sun"}},
            {"{Exif}", QVariantMap{{"FNumber", 2.8},
                                   {"Flash", QVariantMap{{"Fired", false}, {"Mode", 2}}},
                                   {"ApertureValue", 2.97}}},
            {"{Empty}", QVariantMap{}},
            {"{GPS}", QVariantMap{{"Latitude", 1.5}}},
            {"depth", 8},
        };
        const QList<ImageMeta::Section> expected{
            {"Image",
             {{"Format", onThisSystem("public.jpeg", "JPEG")},
              {"Keywords", "sea, sun"},
              {"PixelWidth", "640"},
              {"depth", "8"}}},
            {"Exif",
             {{"ApertureValue", "2.97"},
              {"FNumber", "2.8"},
              {QString::fromUtf8("Flash · Fired"), "0"},
              {QString::fromUtf8("Flash · Mode"), "2"}}},
            {"GPS", {{"Latitude", "1.5"}}},
        };
        QCOMPARE(ImageMeta::propertySections(properties, "public.jpeg"), expected);
        QCOMPARE(ImageMeta::propertySections({}, "public.png"),
                 (QList<ImageMeta::Section>{
                     {"Image", {{"Format", onThisSystem("public.png", "PNG")}}}}));
        QCOMPARE(ImageMeta::propertySections({}, {}), QList<ImageMeta::Section>{});
    }

    // A file of gigabytes that calls itself a picture (a JPEG's first marker, then nothing) is
    // read through its head only: the whole file walked held a worker for 42 s. What the read
    // costs is counted in bytes the process read, not in time.
    void hugeFileReadThroughItsHead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sparse.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("\xFF\xD8\xFF") == 3);
        QVERIFY(file.resize(qint64(2) << 30));
        file.close();
        const qint64 before = bytesReadSoFar();
        QVERIFY(before >= 0);
        (void)ImageProperties::read(path);
        QVERIFY(bytesReadSoFar() - before <= qint64(64) << 20);
    }

    void flattenNestsWithItsPrefix()
    {
        const QVariantMap inner{{"{Deep}", QVariantMap{{"z", 1}}}, {"A", "x"}};
        const QList<ImageMeta::Row> expected{{QString::fromUtf8("p · A"), "x"},
                                             {QString::fromUtf8("p · Deep · z"), "1"}};
        QCOMPARE(ImageMeta::flatten({{"p", inner}}, {}), expected);
    }
};

QTEST_GUILESS_MAIN(TestImageMeta)
#include "tst_ImageMeta.moc"

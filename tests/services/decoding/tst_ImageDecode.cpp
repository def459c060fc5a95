#include "DecoderBombs.h"
#include "ImageDecode.h"
#include "TestHeif.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A real JPEG of a small picture, progressive or baseline, whose frame header then declares
// another size: the decoder must plan for the declared size, whatever the file holds.
QByteArray jpegDeclaring(int width, int height, bool progressive)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return {};
    const char frame = progressive ? char(0xC2) : char(0xC0);
    for (qsizetype i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes.at(i) == char(0xFF) && bytes.at(i + 1) == frame) {
            // length (2 bytes), precision, then height and width, big-endian
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height & 0xFF);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width & 0xFF);
            return bytes;
        }
    }
    return {};
}

// A real PNG of a small picture.
QByteArray smallPng()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "png") ? bytes : QByteArray();
}

// The same with a text chunk after its header that declares length bytes, of which the file
// holds a few.
QByteArray pngWithChunk(quint32 length)
{
    const QByteArray bytes = smallPng();
    QByteArray chunk;
    for (const int shift : {24, 16, 8, 0})
        chunk += char((length >> shift) & 0xFF);
    chunk += "iTXtXML:com.adobe.xmp";
    // The signature (8 bytes), then the header chunk (25 bytes).
    return bytes.left(33) + chunk + bytes.mid(33);
}

// A real JPEG of a small picture with count more scans put before its end, each one
// component's scan header (the first component, all its AC coefficients) followed by data:
// none, as in a file padded with thousands of empty scans, or bytes that hold no marker.
QByteArray withScans(QByteArray jpeg, int count, const QByteArray &data)
{
    if (!jpeg.endsWith("\xFF\xD9"))
        return {};
    jpeg.chop(2);
    const QByteArray scan = QByteArray::fromHex("FFDA0008010100013F00") + data;
    jpeg.reserve(jpeg.size() + count * scan.size() + 2);
    for (int i = 0; i < count; ++i)
        jpeg += scan;
    return jpeg + "\xFF\xD9";
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

struct ChildDecode
{
    bool ran = false;
    bool decoded = false;
    qint64 peakGrowthKb = 0;
};

// Decodes the file in a child process whose address space is capped a little above the
// decode budget, and reports whether a picture came out and how far its resident memory rose
// at the peak. The cap keeps a decoder that ignores the budget from taking the machine's
// memory; within it, such a decoder still shows in the peak.
ChildDecode decodeInChild(const QString &path, int largestSide)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(channel[0]);
        // A decoder that hangs here fails the test instead of holding it.
        ::alarm(120);
        const qint64 mapped = statusKb("VmSize:");
        const rlim_t cap = rlim_t(mapped * 1024 + 3 * ImageDecode::decodeBudget);
        const rlimit limit{cap, cap};
        ::setrlimit(RLIMIT_AS, &limit);
        // The peak so far is the parent's: start it again from what is resident now.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 before = statusKb("VmHWM:");
        const QImage image = ImageDecode::fromFile(path, largestSide);
        const qint64 growth = statusKb("VmHWM:") - before;
        const QByteArray report =
            QByteArray::number(image.isNull() ? 0 : 1) + ' ' + QByteArray::number(growth);
        (void)!::write(channel[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[64];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QList<QByteArray> parts = report.split(' ');
    if (!WIFEXITED(status) || parts.size() != 2)
        return {};
    return {true, parts.at(0) == "1", parts.at(1).toLongLong()};
}

} // namespace

class TestImageDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The image readers are loaded once here, before any child is forked. (The children
        // are forked before any test scales a large picture: Qt's scaling starts threads,
        // which a forked child would not have.)
        QVERIFY(!ImageDecode::fromBytes(jpegDeclaring(64, 48, false), 32).isNull());
        // The decoder's complaints about the made-up scans below (no data, an unusual order)
        // are expected.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg=false"));
    }

    // The memory really taken, not only the answer: a small file declaring 20000 x 20000
    // makes a decoder that plans for it take 2.4 GB for one thumbnail (a 200-megapixel
    // progressive picture's 600 MB are within the budget; these are past it). The smaller rows are
    // ones a decoder ignoring the budget could still allocate under the child's cap, so its
    // peak would show it: a PNG's text chunk is allocated and cleared whole at the length it
    // declares, before the reader finds the file holds no such chunk.
    void peakMemoryOfAnOversizedPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("declares 20000 x 20000") << jpegDeclaring(20000, 20000, true);
        QTest::newRow("declares 18000 x 18000") << jpegDeclaring(18000, 18000, true);
        QTest::newRow("PNG declaring a text chunk of 500 MB") << pngWithChunk(500 << 20);
    }
    void peakMemoryOfAnOversizedPicture()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("huge.img"), bytes);
        QVERIFY(!path.isEmpty());
        const ChildDecode result = decodeInChild(path, 160);
        QVERIFY(result.ran);
        QVERIFY(!result.decoded);
        QVERIFY2(result.peakGrowthKb < 64 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KB").arg(result.peakGrowthKb)));
    }

    // HEIC is judged from its boxes before a byte of it is decoded. 15 KB of uniform grey at
    // 8000 x 7990 took 9 to 13 s of processor time and 530 MB for one thumbnail: it has no
    // thumbnail of its own and is beyond the pixel budget, so it is refused with no memory
    // taken, for a thumbnail and at full size alike.
    void heicBeyondTheBudgetTakesNothing_data()
    {
        QTest::addColumn<int>("largestSide");
        QTest::newRow("thumbnail") << 160;
        QTest::newRow("full size") << 0;
    }
    void heicBeyondTheBudgetTakesNothing()
    {
#ifndef KORVANE_HAVE_HEIF
        QSKIP("this build reads no HEIC");
#endif
        QFETCH(int, largestSide);
        const ChildDecode result = decodeInChild(
            QStringLiteral(KORVANE_FIXTURES_DIR "/pictures/grey-8000x7990-no-thumbnail.heic"),
            largestSide);
        QVERIFY(result.ran);
        QVERIFY(!result.decoded);
        QVERIFY2(result.peakGrowthKb < 64 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KB").arg(result.peakGrowthKb)));
    }

    // A picture with its own thumbnail (red here, the picture grey) gives the thumbnail for a
    // thumbnail-sized request, and the picture itself where it is asked for larger; one whose
    // boxes declare more than the budget gives its thumbnail in every case.
    void heicTakesItsOwnThumbnail_data()
    {
        QTest::addColumn<QSize>("declared"); // invalid: its own size
        QTest::addColumn<int>("largestSide");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("a phone's picture, tile") << QSize() << 160 << QSize(160, 120) << true;
        QTest::newRow("a phone's picture, a tile as large as its thumbnail")
            << QSize() << 320 << QSize(320, 240) << true;
        QTest::newRow("a phone's picture, full size") << QSize() << 0 << QSize(640, 480) << false;
        QTest::newRow("a phone's picture, preview") << QSize() << 1600 << QSize(640, 480) << false;
        QTest::newRow("declaring 8000 x 7990, tile")
            << QSize(8000, 7990) << 160 << QSize(160, 120) << true;
        QTest::newRow("declaring 8000 x 7990, full size")
            << QSize(8000, 7990) << 0 << QSize(320, 240) << true;
    }
    void heicTakesItsOwnThumbnail()
    {
        QFETCH(QSize, declared);
        QFETCH(int, largestSide);
        QFETCH(QSize, size);
        QFETCH(bool, thumbnail);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("phone.heic"));
        if (!writeTestHeifWithThumbnail(path, 640, 480, 320, declared))
            QSKIP("this build writes no HEIC");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QImage &image : {ImageDecode::fromFile(path, largestSide),
                                    ImageDecode::fromBytes(bytes, largestSide)}) {
            QCOMPARE(image.size(), size);
            const QColor middle = image.pixelColor(size.width() / 2, size.height() / 2);
            QVERIFY2(thumbnail ? middle.red() > 150 && middle.green() < 100
                               : qAbs(middle.red() - middle.green()) < 20,
                     qPrintable(middle.name()));
        }
    }

    // What a picture declares decides: a decode that would need more than the budget is
    // refused before the decoder takes its memory; pictures within it decode as before.
    void declaredSizeAgainstTheBudget_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("largestSide");
        QTest::addColumn<QSize>("size"); // empty: refused

        QTest::newRow("progressive JPEG declaring 20000 x 20000, thumbnail")
            << jpegDeclaring(20000, 20000, true) << 160 << QSize();
        QTest::newRow("progressive JPEG declaring 20000 x 20000, full size")
            << jpegDeclaring(20000, 20000, true) << 0 << QSize();
        QTest::newRow("progressive JPEG declaring 3000 x 2000")
            << jpegDeclaring(3000, 2000, true) << 160 << QSize(160, 106);
        // Read at an eighth of its size line by line, without the whole picture at once.
        QTest::newRow("baseline JPEG declaring 8000 x 8000, thumbnail")
            << jpegDeclaring(8000, 8000, false) << 160 << QSize(160, 160);
        QTest::newRow("baseline JPEG declaring 12000 x 12000, full size")
            << jpegDeclaring(12000, 12000, false) << 0 << QSize();
        // A phone's 200-megapixel picture in a view: read at an eighth of its size.
        QTest::newRow("baseline JPEG declaring 16320 x 12240, a view")
            << jpegDeclaring(16320, 12240, false) << 1600 << QSize(1600, 1200);
    }
    void declaredSizeAgainstTheBudget()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, largestSide);
        QFETCH(QSize, size);
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("picture.jpg"), bytes);
        QVERIFY(!path.isEmpty());
        for (const QImage &image : {ImageDecode::fromFile(path, largestSide),
                                    ImageDecode::fromBytes(bytes, largestSide)}) {
            if (size.isEmpty())
                QVERIFY(image.isNull());
            else
                QCOMPARE(image.size(), size);
        }
    }

    // Time as well as memory: a progressive picture has each of its scans decoded over all
    // the blocks of the scan's components, even a scan without data, so 20000 empty scans in
    // a 500 KB file held a decoder for minutes. Scans are counted first (what lies inside a
    // scan's data, stuffed 0xFF bytes and restart markers, is no scan), and a picture with too
    // many, or whose scans together visit too many blocks, is refused before decoding.
    void scansAgainstTheLimits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // empty: refused

        const QByteArray small = jpegDeclaring(64, 48, true);
        // Stuffed bytes, fill bytes and restart markers, as entropy-coded data holds them.
        const QByteArray busyData = QByteArray::fromHex("12FF0034FFD0FFFF0056FFD7");
        QTest::newRow("its own scans") << small << QSize(64, 48);
        QTest::newRow("280 empty scans more") << withScans(small, 280, {}) << QSize(64, 48);
        QTest::newRow("300 empty scans more") << withScans(small, 300, {}) << QSize();
        QTest::newRow("20000 empty scans more") << withScans(small, 20000, {}) << QSize();
        QTest::newRow("280 more, their data full of 0xFF")
            << withScans(small, 280, busyData) << QSize(64, 48);
        QTest::newRow("300 more, their data full of 0xFF")
            << withScans(small, 300, busyData) << QSize();
        // Few scans, but each over a picture of 6000 x 6000: more blocks than a decode may visit.
        QTest::newRow("110 empty scans more of a large picture")
            << withScans(jpegDeclaring(6000, 6000, true), 110, {}) << QSize();
    }
    void scansAgainstTheLimits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("scans.jpg"), bytes);
        QVERIFY(!path.isEmpty());
        for (const QImage &image :
             {ImageDecode::fromFile(path, 160), ImageDecode::fromBytes(bytes, 160)}) {
            if (size.isEmpty())
                QVERIFY(image.isNull());
            else
                QCOMPARE(image.size(), size);
        }
    }

    // Pictures a screen makes show as tiles: a 6K display's screenshot of 6016 x 3384 (PNG,
    // TIFF or WebP) is decoded whole and scaled. A budget of 16 megapixels for thumbnails
    // refused it, while the same file opened at 1024 pixels.
    void screenshotsShowAsTiles_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << QByteArray("png");
        QTest::newRow("TIFF") << QByteArray("tiff");
        QTest::newRow("WebP") << QByteArray("webp");
    }
    void screenshotsShowAsTiles()
    {
        QFETCH(QByteArray, format);
        if (!QImageWriter::supportedImageFormats().contains(format))
            QSKIP("this build writes no such picture");
        QImage screen(6016, 3384, QImage::Format_RGB32);
        screen.fill(QColor(30, 60, 90));
        screen.copy(0, 0, 3008, 3384).fill(Qt::white);
        for (int y = 0; y < 3384; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(screen.scanLine(y)), 3008, qRgb(240, 240, 240));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setCompression(1); // TIFF: packed, as screenshots are
        writer.setQuality(format == "webp" ? 100 : -1);
        QVERIFY(writer.write(screen));
        ImageDecode::Plan plan;
        const DecodedPicture tile = ImageDecode::decodeBytes(
            bytes, 160, [&plan](const ImageDecode::Plan &told) { plan = told; });
        QVERIFY2(tile.why.isEmpty(), qPrintable(tile.why));
        QCOMPARE(tile.image.size(), QSize(160, 90));
        QCOMPARE(plan.decodedPixels, qint64(6016) * 3384);
        // Left half light, right half dark: the picture itself, not a placeholder.
        QVERIFY(qGray(tile.image.pixel(20, 45)) > 200 && qGray(tile.image.pixel(140, 45)) < 100);
    }

    // The pixel budget every format is held to, before a byte of the picture is decoded: what
    // cameras, phones and screens make is within it (a 200-megapixel phone picture is read at a
    // fraction of its size, see declaredSizeAgainstTheBudget), and what is refused says why,
    // with the picture's size.
    void pixelBudget_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<bool>("heif");
        QTest::addColumn<bool>("refused");
        QTest::newRow("8K screenshot") << qint64(7680) << qint64(4320) << false << false;
        QTest::newRow("three 6K screens side by side")
            << qint64(18048) << qint64(3384) << false << false;
        QTest::newRow("16000 x 16000 PNG") << qint64(16000) << qint64(16000) << false << true;
        QTest::newRow("a phone's 48-megapixel HEIC")
            << qint64(8064) << qint64(6048) << true << false;
        QTest::newRow("8000 x 7990 HEIC") << qint64(8000) << qint64(7990) << true << true;
        QTest::newRow("a side longer than any picture")
            << qint64(70000) << qint64(10) << false << true;
    }
    void pixelBudget()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(bool, heif);
        QFETCH(bool, refused);
        const QString why = ImageDecode::pixelBudgetRefusal(width, height, width * height, heif);
        QCOMPARE(!why.isEmpty(), refused);
        if (refused)
            QVERIFY2(why.contains(QStringLiteral("%1 × %2 pixels").arg(width).arg(height)),
                     qPrintable(why));
    }

    // A phone's HEIC without a thumbnail of its own is decoded whole for a tile: the plan
    // the decoding process sets its limits by is told, with the picture's declared size. (The
    // thumbnail budget of 16 megapixels refused a 48-megapixel one before it was decoded.)
    void phoneHeicWithoutItsOwnThumbnailIsDecoded()
    {
        // Its boxes declare a phone's 8064 x 6048; the coded picture stays small.
        const QByteArray bytes = testHeifDeclaring(64, 48, QSize(8064, 6048));
        if (bytes.isEmpty())
            QSKIP("this build writes no HEIC");
        std::optional<ImageDecode::Plan> plan;
        const DecodedPicture tile = ImageDecode::decodeBytes(
            bytes, 160, [&plan](const ImageDecode::Plan &told) { plan = told; });
        QVERIFY2(plan.has_value(), qPrintable(tile.why));
        QCOMPARE(plan->codec, ImageDecode::Plan::Codec::Heif);
        QCOMPARE(plan->decodedPixels, qint64(8064) * 6048);
    }

    // A PNG is refused only for a chunk that declares more than the file holds after it
    // (checked above for what that costs); pictures whose chunks fit, and one cut short in
    // its picture data, which the reader streams, are left to the reader.
    void pngChunksAgainstTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        const QByteArray whole = smallPng();
        QTest::newRow("ordinary") << whole << false;
        QTest::newRow("a text chunk past the end") << pngWithChunk(4096) << true;
        QTest::newRow("cut short in its picture data") << whole.left(whole.size() - 20) << false;
    }
    // The PNG reader takes in all of a picture's text before its pixels (15 MB of it took
    // seconds): a picture with more than a few megabytes of text is refused and says so; the
    // prompts and workflows image generators keep there pass.
    void pngTextAgainstItsBound_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said"); // empty: shown
        QTest::newRow("a workflow of 300 KB") << pngWithText(300 * 1024, 1) << QString();
        QTest::newRow("15 MB in one chunk")
            << pngWithText(15 * 1024 * 1024, 1)
            << QStringLiteral("it carries 15.0 MB of text beside its picture");
        // (Each chunk's key counts too.)
        QTest::newRow("15 MB in 15,000 chunks")
            << pngWithText(15 * 1024 * 1024, 15000)
            << QStringLiteral("it carries 15.2 MB of text beside its picture");
    }
    void pngTextAgainstItsBound()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        const DecodedPicture picture = ImageDecode::decodeBytes(bytes, 160);
        if (said.isEmpty()) {
            QVERIFY2(!picture.isNull(), qPrintable(picture.why));
        } else {
            QVERIFY(picture.isNull());
            QVERIFY2(picture.why.startsWith(said), qPrintable(picture.why));
        }
    }

    void pngChunksAgainstTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        QVERIFY(bytes.startsWith("\x89PNG"));
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const QImage own = QImageReader(&buffer).read();
        const QImage image = ImageDecode::fromBytes(bytes, 160);
        if (refused)
            QVERIFY(image.isNull());
        else
            QCOMPARE(image.isNull(), own.isNull());
        if (QTest::currentDataTag() == QByteArray("ordinary"))
            QCOMPARE(image.size(), QSize(8, 8));
    }
};

QTEST_GUILESS_MAIN(TestImageDecode)
#include "tst_ImageDecode.moc"

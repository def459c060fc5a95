#include "DecodeWorkers.h"
#include "FakeDecoder.h"
#include "ImageDecode.h"
#include "OutsideDecode.h"
#include "ScreenHarness.h"
#include "SourceScan.h"
#include "TempHome.h"
#include "TestHeif.h"
#include "TestVideo.h"
#include "ThumbnailImage.h"

#include <QImage>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>

#include <sys/stat.h>

namespace {

// A picture w x h, left half red and right half blue, so a turn shows in the pixels.
QString writePicture(const QString &path, int w, int h, const char *format = "JPG")
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    image.save(path, format);
    return path;
}

// A thumbnail item made the way QML makes it.
std::unique_ptr<ThumbnailImage> makeItem(ScreenHarness &harness, int maxPixel)
{
    QQmlComponent component(harness.engine());
    ScreenHarness::compile(
        component, QByteArrayLiteral("import Korvane\nThumbnailImage { width: 120; height: 120 }"),
        QUrl());
    auto *item = qobject_cast<ThumbnailImage *>(component.create());
    if (item)
        item->setMaxPixel(maxPixel);
    return std::unique_ptr<ThumbnailImage>(item);
}

void setOrientation(const QString &path, int orientation)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    image->writeMetadata();
}

} // namespace

class TestThumbnailImage : public QObject
{
    Q_OBJECT

private slots:
    // No screen decodes a picture itself: Qt Quick's own picture items decode in the app, with
    // no bound on what a file makes them do, so every picture of a file goes through an item of
    // the decoding process (ThumbnailImage and its kin). Only the app's own pictures may use them.
    void noScreenDecodesAPictureItself()
    {
        static const QRegularExpression element(
            QStringLiteral("^\\s*(?:[\\w.]+\\.)?(Image|AnimatedImage|BorderImage|AnimatedSprite)"
                           "\\s*\\{"));
        // Each with why it never shows a file's picture.
        const QMap<QString, QString> allowed{
            {QStringLiteral("ui/WelcomeHero.qml"),
             QStringLiteral("its icon is set only to the app's own resources")},
        };
        const QStringList faults =
            sourceLinesMatching({QStringLiteral("*.qml")}, element, allowed.keys());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void decodesBoundedAndUpright()
    {
        QTemporaryDir dir;
        // Larger than the bound: read scaled, ratio kept.
        const QImage big =
            ImageDecode::fromFile(writePicture(dir.filePath("big.jpg"), 4000, 3000), 480);
        QCOMPARE(big.size(), QSize(480, 360));
        // Smaller: as it is.
        QCOMPARE(
            ImageDecode::fromFile(writePicture(dir.filePath("s.png"), 300, 200, "PNG"), 480).size(),
            QSize(300, 200));
        // The camera's "turned 90 degrees" mark is applied: the picture stands up.
        const QString turned = writePicture(dir.filePath("turned.jpg"), 400, 200);
        setOrientation(turned, 6);
        const QImage upright = ImageDecode::fromFile(turned, 0);
        QCOMPARE(upright.size(), QSize(200, 400));
        // Bytes in memory read the same way.
        QFile file(turned);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(ImageDecode::fromBytes(file.readAll(), 100).size(), QSize(50, 100));
    }

    // A file the decoder gave up on costs nothing more: another item showing it (a message
    // row scrolled back into view) is told at once, without a decode, and why. A changed file
    // is tried again.
    void aFileThatFailedIsNotDecodedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.jpg");
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(path, "JPG"));
        QVERIFY(QFile::resize(path, 20)); // the header and nothing of the picture
        // The decoder's complaint about the cut file is expected.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg=false"));
        ScreenHarness harness;
        auto first = makeItem(harness, 160);
        first->setPath(path);
        QTRY_COMPARE(first->status(), ThumbnailImage::Status::Failed);

        auto again = makeItem(harness, 160);
        QList<ThumbnailImage::Status> seen;
        connect(again.get(), &ThumbnailImage::statusChanged, this,
                [&seen, item = again.get()] { seen.append(item->status()); });
        again->setPath(path);
        QTRY_COMPARE(again->status(), ThumbnailImage::Status::Failed);
        QCOMPARE(seen, QList<ThumbnailImage::Status>{ThumbnailImage::Status::Failed});
        QVERIFY2(first->failure().startsWith("Can't be shown: ") &&
                     first->failure().size() > QString("Can't be shown: .").size(),
                 qPrintable(first->failure()));
        QCOMPARE(again->failure(), first->failure());

        QVERIFY(picture.save(path, "JPG"));
        // A time of change of its own, whatever the file system's clock resolution.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
        file.close();
        auto changed = makeItem(harness, 160);
        changed->setPath(path);
        QTRY_COMPARE(changed->status(), ThumbnailImage::Status::Ready);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void refusesWhatIsNoPicture()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath("broken.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("\xff\xd8\xff\xe0 not really a jpeg");
        broken.close();
        QVERIFY(ImageDecode::fromFile(broken.fileName(), 480).isNull());
        QVERIFY(ImageDecode::fromBytes(QByteArray(), 480).isNull());
        QVERIFY(ImageDecode::fromFile(dir.filePath("missing.png"), 480).isNull());
        // A named pipe is never opened for reading: it would block the decoding thread.
        const QString fifo = dir.filePath("pipe.jpg");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(ImageDecode::fromFile(fifo, 480).isNull());
    }

    void decodesHeif()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.heic");
        if (!writeTestHeif(path, 640, 480))
            QSKIP("no HEIF encoder in this build");
        QCOMPARE(ImageDecode::fromFile(path, 320).size(), QSize(320, 240));
    }

    void itemShowsTheLastPictureItWasGiven()
    {
        QTemporaryDir dir;
        const QString wide = writePicture(dir.filePath("wide.png"), 400, 100, "PNG");
        const QString tall = writePicture(dir.filePath("tall.png"), 100, 400, "PNG");
        ScreenHarness harness;
        auto item = makeItem(harness, 200);
        QVERIFY(item);
        item->setPath(wide);
        item->setPath(tall);
        QTRY_COMPARE(item->status(), ThumbnailImage::Status::Ready);
        QCOMPARE(item->pictureSize(), QSize(50, 200));
        // Cached: another item shows it without a second decode.
        auto again = makeItem(harness, 200);
        again->setPath(tall);
        QTRY_COMPARE(again->status(), ThumbnailImage::Status::Ready);
        QVERIFY(ThumbnailImage::cachedBytes() > 0);
        QVERIFY(ThumbnailImage::cachedBytes() <= ThumbnailImage::cacheLimitBytes);

        item->setPath(dir.filePath("missing.png"));
        QTRY_COMPARE(item->status(), ThumbnailImage::Status::Error);
        item->setPath(QString());
        QTRY_COMPARE(item->status(), ThumbnailImage::Status::Null);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void videoFrames()
    {
        QTemporaryDir dir;
        // Red for the first second, then green: the still is the green frame at one second.
        const QString clip = dir.filePath("clip.MOV");
        QVERIFY(writeTestVideo(clip, {Qt::red, Qt::red, Qt::green, Qt::green}, 2));
        const QImage frame = OutsideDecode::still(clip, 32).image;
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.size(), QSize(32, 24));
        const QRgb middle = frame.pixel(16, 12);
        QVERIFY2(qGreen(middle) > 150 && qRed(middle) < 100, qPrintable(QColor(middle).name()));
        // Half a second long: no frame at one second, so the first one.
        const QString shortClip = dir.filePath("short.avi");
        QVERIFY(writeTestVideo(shortClip, {Qt::blue}, 2));
        const QImage first = OutsideDecode::still(shortClip, 0).image;
        QCOMPARE(first.size(), QSize(64, 48));
        QVERIFY(qBlue(first.pixel(32, 24)) > 150 && qRed(first.pixel(32, 24)) < 100);
        // Not a video, or no regular file: nothing, and nothing blocks.
        QFile fake(dir.filePath("fake.mp4"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a video at all");
        fake.close();
        QVERIFY(OutsideDecode::still(fake.fileName(), 160).isNull());
        const QString fifo = dir.filePath("pipe.mov");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(OutsideDecode::still(fifo, 160).isNull());

        // The item shows a video's still when told the path is a video.
        ScreenHarness harness;
        auto item = makeItem(harness, 160);
        item->setVideo(true);
        item->setPath(clip);
        QTRY_COMPARE_WITH_TIMEOUT(item->status(), ThumbnailImage::Status::Ready, kTryLimitMs);
        QCOMPARE(item->pictureSize(), QSize(64, 48));
        item->setPath(fake.fileName());
        QTRY_COMPARE_WITH_TIMEOUT(item->status(), ThumbnailImage::Status::Error, kTryLimitMs);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A picture no longer wanted is no longer decoded: the item given another picture, or
    // gone with its page, ends the request, and the decoding process busy on it.
    void anItemThatMovesOnEndsItsDecode()
    {
        TempHome home;
        DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
        settings.program = silentDecoder(home);
        settings.workers = 1;
        DecodeWorkers workers(settings);
        OutsideDecode::setWorkers(&workers);
        const QString first = writePicture(home.file("first.png"), 40, 30, "PNG");
        const QString second = writePicture(home.file("second.png"), 30, 40, "PNG");
        ScreenHarness harness;
        auto item = makeItem(harness, 160);
        item->setPath(first);
        QTRY_COMPARE(workers.processIds().size(), 1);
        const qint64 firstProcess = workers.processIds().first();
        item->setPath(second);
        QTRY_VERIFY(workers.processIds().size() == 1 &&
                    workers.processIds().first() != firstProcess);
        QCOMPARE(item->status(), ThumbnailImage::Status::Loading);
        item.reset();
        QTRY_COMPARE(workers.processIds(), QList<qint64>());
        QCOMPARE(workers.startedCount(), 2);
        OutsideDecode::setWorkers(nullptr);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void cacheStaysWithinItsLimit()
    {
        ThumbnailImage::clearCache();
        QTemporaryDir dir;
        ScreenHarness harness;
        // Enough 2000-pixel pictures to pass the limit several times over.
        const int pictures = int(ThumbnailImage::cacheLimitBytes / (2000 * 1500 * 4)) * 2 + 2;
        for (int i = 0; i < pictures; ++i) {
            auto item = makeItem(harness, 2000);
            item->setPath(writePicture(dir.filePath(QStringLiteral("p%1.jpg").arg(i)), 2000, 1500));
            QTRY_VERIFY(item->status() == ThumbnailImage::Status::Ready);
            QVERIFY(ThumbnailImage::cachedBytes() <= ThumbnailImage::cacheLimitBytes);
        }
    }
};

QTEST_MAIN(TestThumbnailImage)
#include "tst_ThumbnailImage.moc"

#include "BackupPhotoAccess.h"
#include "BackupPhotoDetails.h"
#include "BackupPhotosGalleryModel.h"
#include "BackupThumbnail.h"
#include "DeviceModel.h"
#include "GeoTaggedPhoto.h"
#include "PhotoGalleryViewerModel.h"
#include "PrivateTemp.h"
#include "TempHome.h"
#include "TestHeif.h"
#include "TestVideo.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPromise>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

using Photo = DeviceModelBackupPhoto;
using Cat = BackupPhotosGalleryModel::Cat;

namespace {

Photo photoRecord(const QString &id, const QString &name, qint64 bytes,
                  std::optional<QString> directPath = std::nullopt)
{
    Photo p;
    p.id = id;
    p.name = name;
    p.domain = QStringLiteral("CameraRollDomain");
    p.relativePath = QStringLiteral("Media/DCIM/100APPLE/") + name;
    p.directPath = std::move(directPath);
    p.bytes = bytes;
    return p;
}

// n photos of 50 kB ("p0.jpg" ...), then the extra records.
QList<Photo> photoList(int n, const QList<Photo> &extra = {})
{
    QList<Photo> list;
    for (int i = 0; i < n; ++i)
        list.append(
            photoRecord(QStringLiteral("p%1").arg(i), QStringLiteral("p%1.jpg").arg(i), 50000));
    return list + extra;
}

QByteArray jpegBytes(int width, int height, QColor colour = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A landscape JPEG whose camera says "turn it a quarter clockwise".
QByteArray rotatedJpeg(const QString &folder)
{
    const QString path = folder + QStringLiteral("/rotated.jpg");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    if (!image.save(path, "JPEG"))
        return {};
    auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    file->readMetadata();
    file->exifData()["Exif.Image.Orientation"] = uint16_t(6);
    file->writeMetadata();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Playback and thumbnail copies left in the private folder.
QStringList privateCopies()
{
    return QDir(privateTempFolder())
        .entryList({QStringLiteral("vxthumb_*"), QStringLiteral("vxplay_*")}, QDir::Files);
}

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// Byte reads the test answers itself, in any order.
class HeldReads
{
public:
    HeldReads()
    {
        BackupPhotoAccess::setDataReader([this](const Photo &photo) {
            auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
            promise->start();
            pending.append({photo.id, promise});
            return promise->future();
        });
    }
    ~HeldReads()
    {
        for (auto &p : pending)
            p.second->finish();
        BackupPhotoAccess::setDataReader({});
    }
    // Answers the oldest read of the id.
    bool answer(const QString &id, const std::optional<QByteArray> &bytes)
    {
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (pending[i].first != id)
                continue;
            auto promise = pending.takeAt(i).second;
            promise->addResult(bytes);
            promise->finish();
            return true;
        }
        return false;
    }
    [[nodiscard]] bool asked(const QString &id) const
    {
        return std::any_of(pending.begin(), pending.end(),
                           [&](const auto &p) { return p.first == id; });
    }
    QList<std::pair<QString, std::shared_ptr<QPromise<std::optional<QByteArray>>>>> pending;
};

} // namespace

class TestBackupPhotosGallery : public QObject
{
    Q_OBJECT

private slots:
    void classification_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::newRow("jpg just under the icon limit") << "IMG_1.JPG" << qint64(29999) << "icon";
        QTest::newRow("jpg at the limit") << "IMG_1.JPG" << qint64(30000) << "photo";
        QTest::newRow("jpg of unknown size") << "IMG_1.JPG" << qint64(0) << "photo";
        QTest::newRow("jpg of one byte") << "IMG_1.jpg" << qint64(1) << "icon";
        QTest::newRow("tiny mov") << "clip.MOV" << qint64(12) << "video";
        QTest::newRow("big webp") << "sticker.WEBP" << qint64(5 * 1024 * 1024) << "icon";
        QTest::newRow("no extension, small") << "3F2504E0" << qint64(29999) << "icon";
        QTest::newRow("no extension, large") << "3F2504E0" << qint64(30000) << "photo";
        QTest::newRow("hevc") << "a.hevc" << qint64(500) << "video";
        QTest::newRow("dot in a folder only") << "a.b/c" << qint64(40000) << "photo";
    }
    void classification()
    {
        QFETCH(QString, name);
        QFETCH(qint64, bytes);
        QFETCH(QString, kind);
        const Photo p = photoRecord(QStringLiteral("x"), name, bytes);
        const bool icon = BackupPhotosGalleryModel::isAppIcon(p);
        const bool video = BackupPhotosGalleryModel::isVideoName(name);
        QCOMPARE(icon ? "icon" : video ? "video" : "photo", kind);
    }

    void catRawValues()
    {
        for (Cat cat : {Cat::All, Cat::Photos, Cat::Videos})
            QCOMPARE(BackupPhotosGalleryModel::catFromRaw(BackupPhotosGalleryModel::toRaw(cat)),
                     cat);
        QCOMPARE(BackupPhotosGalleryModel::toRaw(Cat::Videos), QStringLiteral("Videos"));
        QVERIFY(!BackupPhotosGalleryModel::catFromRaw(QStringLiteral("videos")));
    }

    void pagingAndFilter()
    {
        DeviceModel vm;
        vm.setBackupPhotos(photoList(450));
        BackupPhotosGalleryModel gallery;
        gallery.setVm(&vm);
        QCOMPARE(gallery.rowCount(), 200);
        QCOMPARE(gallery.remaining(), 250);

        gallery.loadMore();
        QVERIFY(gallery.loadingMore());
        gallery.loadMore(); // a second press while pending adds nothing
        QTRY_VERIFY_WITH_TIMEOUT(!gallery.loadingMore(), kTryLimitMs);
        QCOMPARE(gallery.rowCount(), 400);
        QCOMPARE(gallery.remaining(), 50);
        gallery.loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(!gallery.loadingMore(), kTryLimitMs);
        QCOMPARE(gallery.visibleCount(), 600);
        QCOMPARE(gallery.rowCount(), 450);
        QCOMPARE(gallery.remaining(), 0);
        // Rows hold the model's order and their position in the shown list.
        const QModelIndex last = gallery.index(449);
        QCOMPARE(gallery.data(last, BackupPhotosGalleryModel::IdRole).toString(),
                 QStringLiteral("p449"));
        QCOMPARE(gallery.data(last, BackupPhotosGalleryModel::PositionRole).toInt(), 449);

        // Another filter starts at the first page again.
        gallery.setCat(Cat::Photos);
        QCOMPARE(gallery.visibleCount(), 200);
        QCOMPARE(gallery.rowCount(), 200);
        // The viewer gets the whole shown list, beyond the page.
        QCOMPARE(gallery.shownPhotos().size(), 450);
    }

    void iconsAndKinds()
    {
        DeviceModel vm;
        const QList<Photo> icons{photoRecord("i1", "icon1.png", 900),
                                 photoRecord("i2", "sticker.webp", 90000)};
        vm.setBackupPhotos(icons);
        BackupPhotosGalleryModel gallery;
        gallery.setVm(&vm);
        // Only icons: nothing is shown until they are asked for.
        QCOMPARE(gallery.mediaCount(), 0);
        QCOMPARE(gallery.iconCount(), 2);
        QCOMPARE(gallery.shownCount(), 0);
        gallery.setShowIcons(true);
        QCOMPARE(gallery.shownCount(), 2);

        vm.setBackupPhotos(photoList(2, icons + QList<Photo>{photoRecord("v1", "clip.MOV", 12)}));
        QVERIFY(gallery.showIcons()); // kept across a new load
        QCOMPARE(gallery.mediaCount(), 3);
        QCOMPARE(gallery.photoCount(), 2);
        QCOMPARE(gallery.videoCount(), 1);
        // Under "all", icons follow the media.
        QStringList ids;
        for (const Photo &p : gallery.shownItems())
            ids << p.id;
        QCOMPARE(ids, (QStringList{"p0", "p1", "v1", "i1", "i2"}));
        QVERIFY(gallery.data(gallery.index(2), BackupPhotosGalleryModel::IsVideoRole).toBool());
        // Other filters never show icons.
        gallery.setCat(Cat::Photos);
        QCOMPARE(gallery.shownCount(), 2);
        gallery.setCat(Cat::Videos);
        QCOMPARE(gallery.shownCount(), 1);
        gallery.setCat(Cat::All);
        QCOMPARE(gallery.shownCount(), 5);
    }

    // A failed thumbnail drops the item from the media lists and their counts, not an icon;
    // a new load (another count) forgets failures, page and filter, but keeps the icons
    // switch; a list of the same size keeps them.
    void failuresAndResets()
    {
        DeviceModel vm;
        vm.setBackupPhotos(photoList(
            300, {photoRecord("v1", "a.mp4", 400000), photoRecord("i1", "icon.png", 10)}));
        BackupPhotosGalleryModel gallery;
        gallery.setVm(&vm);
        gallery.setShowIcons(true);
        QSignalSpy removed(&gallery, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&gallery, &QAbstractItemModel::modelReset);
        gallery.markFailed(QStringLiteral("p5"));
        gallery.markFailed(QStringLiteral("i1"));
        QCOMPARE(gallery.mediaCount(), 301); // applied after the caller's handler
        QTRY_COMPARE(gallery.mediaCount(), 300);
        QCOMPARE(gallery.photoCount(), 299);
        QCOMPARE(gallery.iconCount(), 1);
        QCOMPARE(gallery.rowCount(), 200);
        // Only that tile left the page; the rest kept their rows.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(gallery.data(gallery.index(5), BackupPhotosGalleryModel::IdRole).toString(),
                 QStringLiteral("p6"));
        QCOMPARE(gallery.data(gallery.index(5), BackupPhotosGalleryModel::PositionRole).toInt(), 5);

        gallery.setCat(Cat::Videos);
        gallery.loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(!gallery.loadingMore(), kTryLimitMs);

        // Same count: everything stays.
        vm.setBackupPhotos(photoList(
            300, {photoRecord("v1", "a.mp4", 400000), photoRecord("i1", "icon.png", 10)}));
        QCOMPARE(gallery.cat(), Cat::Videos);
        QCOMPARE(gallery.visibleCount(), 400);
        QVERIFY(gallery.failedIDs().contains(QStringLiteral("p5")));

        vm.setBackupPhotos(photoList(10));
        QCOMPARE(gallery.cat(), Cat::All);
        QCOMPARE(gallery.visibleCount(), 200);
        QVERIFY(gallery.failedIDs().isEmpty());
        QVERIFY(gallery.showIcons());
        QCOMPARE(gallery.mediaCount(), 10);
    }

    void thumbnails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("jpeg turned by its orientation") << "jpeg";
        QTest::newRow("heic") << "heic";
        QTest::newRow("mp4") << "video";
        QTest::newRow("broken") << "broken";
        QTest::newRow("empty") << "empty";
    }
    void thumbnails()
    {
        QFETCH(QString, kind);
        TempHome home;
        clearPrivateTempFolder();
        QByteArray bytes;
        QSize expected(0, 0);
        if (kind == "jpeg") {
            bytes = rotatedJpeg(home.path());
            expected = QSize(20, 40);
        } else if (kind == "heic") {
            const QString path = home.file("a.heic");
            if (!writeTestHeif(path, 64, 32))
                QSKIP("no HEIF encoder in this build");
            bytes = fileBytes(path);
            expected = QSize(64, 32);
        } else if (kind == "video") {
            const QString path = home.file("clip.mp4");
            QVERIFY(writeTestMp4(path, {Qt::red, Qt::green, Qt::blue}, 2));
            bytes = fileBytes(path);
            expected = QSize(64, 48);
        } else if (kind == "broken") {
            bytes = jpegBytes(50, 50).left(40);
        }
        const DecodedPicture picture = BackupThumbnail::start(bytes, 220).result();
        if (picture.image.size() != expected)
            qWarning().noquote() << "not shown:" << picture.why;
        QCOMPARE(picture.image.size(), expected);
        // What can't be shown says why.
        QCOMPARE(picture.why.isEmpty(), !picture.image.isNull());
        // Nothing of it is copied to disk, a video's bytes included.
        QCOMPARE(privateCopies(), QStringList());
    }

    void thumbnailBound()
    {
        const QImage image = BackupThumbnail::make(jpegBytes(1000, 500), 220).image;
        QCOMPARE(image.size(), QSize(220, 110));
    }

    void tempNames_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << "MOV"
                               << ".MOV";
        QTest::newRow("none") << ""
                              << ".jpg";
        QTest::newRow("a path in it") << "x/../../evil"
                                      << ".jpg";
        QTest::newRow("spaces") << "m o v"
                                << ".jpg";
    }
    void tempNames()
    {
        QFETCH(QString, ext);
        QFETCH(QString, suffix);
        const QString name = BackupThumbnail::tempFileName("vxthumb_", ext);
        QVERIFY(name.startsWith("vxthumb_"));
        QVERIFY(name.endsWith(suffix));
        QVERIFY(!name.contains(u'/'));
        QVERIFY(name != BackupThumbnail::tempFileName("vxthumb_", ext));
    }

    void mapLink_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ll");
        QTest::newRow("plain") << 48.8584 << 2.2945 << "IMG_0001.HEIC"
                               << "48.8584,2.2945";
        QTest::newRow("south and west") << -33.5 << -70.25 << "IMG 0002.JPG"
                                        << "-33.5,-70.25";
        // Degrees, minutes and seconds add up with noise in the last digits; the link has none.
        QTest::newRow("converted from minutes and seconds")
            << (48.0 + 51.0 / 60 + 23.76 / 3600) << (2.0 + 21.0 / 60 + 7.92 / 3600) << "IMG_3.JPG"
            << "48.8566,2.3522";
        QTest::newRow("name that tries a parameter") << 1.0 << 2.0 << "a&b=c&ll=0,0#x.jpg"
                                                     << "1,2";
        QTest::newRow("no name") << 1.0 << 2.0 << ""
                                 << "1,2";
    }
    void mapLink()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, name);
        QFETCH(QString, ll);
        const QUrl url = BackupPhotoDetails::mapLink(latitude, longitude, name);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/"));
        QVERIFY(url.fragment().isEmpty());
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItemValue("ll"), ll);
        QCOMPARE(query.queryItemValue("q", QUrl::FullyDecoded),
                 name.isEmpty() ? QStringLiteral("Photo") : name);
        QVERIFY(!url.toString(QUrl::FullyEncoded).contains(u' '));
    }

    void takenText()
    {
        QCOMPARE(BackupPhotoDetails::takenTextOf(std::nullopt, false), QString());
        QCOMPARE(BackupPhotoDetails::takenTextOf(QString(), true), QString());
        QCOMPARE(BackupPhotoDetails::takenTextOf(QStringLiteral("2021-07-04"), false),
                 QStringLiteral("2021-07-04"));
        const QString withSeconds =
            BackupPhotoDetails::takenTextOf(QStringLiteral("2021:07:04 18:30:05"), false);
        const QString without =
            BackupPhotoDetails::takenTextOf(QStringLiteral("2021:07:04 18:30:05"), true);
        QVERIFY(withSeconds.contains(QStringLiteral("2021")));
        QVERIFY(withSeconds.contains(QStringLiteral("05")));
        QVERIFY(!without.contains(QStringLiteral(":05")));
        QVERIFY(withSeconds != without);
    }

    // The details of one file arrive picture first, then the summary, then the sections;
    // a video read without metadata stops after its still.
    void detailsSteps()
    {
        TempHome home;
        const QString path = home.file("geo.jpg");
        QVERIFY(writeGeoTaggedJpeg(path, PhotoPosition{-33.86, -70.5, 520.0}, 48));
        BackupPhotoDetails details;
        details.load(fileBytes(path), "geo.jpg", 1200);
        QTRY_VERIFY_WITH_TIMEOUT(!details.sections().isEmpty(), kTryLimitMs);
        QCOMPARE(details.image().size(), QSize(48, 48));
        QVERIFY(details.hasLocation());
        QCOMPARE(details.coordinateText(), QStringLiteral("-33.86000, -70.50000"));
        QCOMPARE(details.altitudeText(), QStringLiteral("Altitude 520 m"));
        QCOMPARE(details.sections().first().section, QStringLiteral("File"));

        BackupPhotoDetails broken;
        broken.load(QByteArray("not a picture at all"), "x.jpg", 1200);
        QTRY_VERIFY_WITH_TIMEOUT(broken.sections().size() == 1, kTryLimitMs);
        QVERIFY(broken.hasMeta());
        QVERIFY(!broken.hasLocation());
        QVERIFY(broken.image().isNull());
    }

    // A slow earlier load answers after a later one: what is shown stays the later file's.
    void staleLoadsAreDropped()
    {
        TempHome home;
        HeldReads reads;
        DeviceModel vm;
        // The records lie in the open backup's folder: only there are they read.
        vm.setBackupPath(home.path());
        PhotoGalleryViewerModel viewer;
        viewer.setVm(&vm);
        viewer.setPhotoList({photoRecord("a", "a.jpg", 60000), photoRecord("b", "b.jpg", 60000)});
        QTRY_VERIFY(reads.asked("a"));
        viewer.step(1);
        QTRY_VERIFY(reads.asked("b"));
        QVERIFY(reads.answer("b", jpegBytes(30, 10, Qt::blue)));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.details()->image().isNull(), kTryLimitMs);
        QSignalSpy items(&viewer, &PhotoGalleryViewerModel::itemChanged);
        QSignalSpy images(viewer.details(), &BackupPhotoDetails::imageChanged);
        QVERIFY(reads.answer("a", jpegBytes(10, 30, Qt::red)));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.details()->sections().isEmpty(), kTryLimitMs);
        QCoreApplication::processEvents();
        QCOMPARE(items.size(), 0);
        QCOMPARE(images.size(), 0);
        QCOMPARE(viewer.item().toMap().value("name").toString(), QStringLiteral("b.jpg"));
        QCOMPARE(viewer.details()->image().size(), QSize(30, 10));
        QCOMPARE(viewer.counterText(), QStringLiteral("2 of 2"));

        // The gallery's info sheet belongs to the latest request too.
        vm.setBackupPhotos({photoRecord("a", "a.jpg", 60000), photoRecord("b", "b.jpg", 60000)});
        BackupPhotosGalleryModel gallery;
        gallery.setVm(&vm);
        QSignalSpy previews(&gallery, &BackupPhotosGalleryModel::previewReady);
        gallery.requestInfo(0);
        QTRY_VERIFY(reads.asked("a"));
        gallery.requestInfo(1);
        QTRY_VERIFY(reads.asked("b"));
        QVERIFY(reads.answer("b", jpegBytes(8, 8)));
        QTRY_COMPARE(previews.size(), 1);
        QVERIFY(reads.answer("a", jpegBytes(8, 8)));
        QCoreApplication::processEvents();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.first().first().toMap().value("name").toString(),
                 QStringLiteral("b.jpg"));
        QCOMPARE(previews.first().first().toMap().value("app").toString(),
                 QStringLiteral("Camera Roll (Photos)"));

        // No bytes: no sheet.
        gallery.requestInfo(0);
        QTRY_VERIFY(reads.asked("a"));
        QVERIFY(reads.answer("a", std::nullopt));
        QTRY_VERIFY(!gallery.loadingInfo());
        QCOMPARE(previews.size(), 1);
    }

    // A photo whose read gives nothing (one listed above the in-memory cap, a file gone, an
    // empty one) says why in place of the picture, and no spinner waits on it.
    void viewerSaysWhyNothingIsShown_data()
    {
        QTest::addColumn<qint64>("listed");
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::newRow("listed above the cap")
            << (qint64(600) << 20) << std::optional<QByteArray>()
            << QStringLiteral("Can't be shown: at 629.1 MB it is more than the 536.9 MB a picture "
                              "is read at.");
        QTest::newRow("a byte above the cap")
            << (qint64(512) << 20) + 1 << std::optional<QByteArray>()
            << QStringLiteral("Can't be shown: at 536,870,913 bytes it is more than the "
                              "536,870,912 bytes a picture is read at.");
        QTest::newRow("unreadable") << qint64(60000) << std::optional<QByteArray>()
                                    << QStringLiteral("Can't be shown: its bytes can't be read "
                                                      "from the backup.");
        QTest::newRow("empty") << qint64(0) << std::optional<QByteArray>(QByteArray())
                               << QStringLiteral("Can't be shown: its bytes can't be read from "
                                                 "the backup.");
    }

    void viewerSaysWhyNothingIsShown()
    {
        QFETCH(qint64, listed);
        QFETCH(std::optional<QByteArray>, bytes);
        QFETCH(QString, failure);
        HeldReads reads;
        DeviceModel vm;
        PhotoGalleryViewerModel viewer;
        viewer.setVm(&vm);
        viewer.setPhotoList({photoRecord("big", "big.heic", listed)});
        QTRY_VERIFY_WITH_TIMEOUT(reads.asked("big"), kTryLimitMs);
        QVERIFY(reads.answer("big", bytes));
        QTRY_VERIFY_WITH_TIMEOUT(viewer.details()->imageDone(), kTryLimitMs);
        QCOMPARE(viewer.details()->imageFailure(), failure);
        QVERIFY(viewer.details()->image().isNull());
    }

    // Saving goes through the device model, which never replaces a file; a cancelled folder
    // choice saves nothing.
    void saving()
    {
        TempHome home;
        UrlCatcher catcher; // the folder is shown afterwards
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const QString a = home.write("DCIM/a.jpg", jpegBytes(8, 8));
        const QString b = home.write("DCIM/b.mov", QByteArray(40, 'm'));
        const QString target = home.mkdir("Pictures/Saved");
        home.write("Pictures/Saved/a.jpg", "mine");
        DeviceModel vm;
        // The records lie in the open backup's folder: only there are they read.
        vm.setBackupPath(home.path());
        vm.setBackupPhotos(
            {photoRecord("a", "a.jpg", 60000, a), photoRecord("b", "b.mov", 60000, b)});
        BackupPhotosGalleryModel gallery;
        gallery.setVm(&vm);
        QCOMPARE(gallery.picturesFolder(), QUrl::fromLocalFile(home.file("Pictures")));

        gallery.prepareSaveOne(0);
        gallery.cancelSave();
        const QString before = vm.status();
        gallery.saveChosen(QUrl::fromLocalFile(target));
        QCoreApplication::processEvents();
        QVERIFY(!vm.isWorking());
        QCOMPARE(vm.status(), before);

        gallery.prepareSaveAll();
        gallery.saveChosen(QUrl::fromLocalFile(target));
        QTRY_VERIFY_WITH_TIMEOUT(vm.status().startsWith(QStringLiteral("Saved ")), kTryLimitMs);
        QCOMPARE(vm.status(), QStringLiteral("Saved 2 photos to ") + target);
        QCOMPARE(fileBytes(target + "/a.jpg"), QByteArray("mine"));
        QCOMPARE(fileBytes(target + "/a (2).jpg"), jpegBytes(8, 8));
        QVERIFY(QFile::exists(target + "/b.mov"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void viewerSteps()
    {
        HeldReads reads;
        DeviceModel vm;
        PhotoGalleryViewerModel viewer;
        viewer.setVm(&vm);
        viewer.setPhotoList({photoRecord("a", "a.jpg", 60000)});
        QCOMPARE(viewer.counterText(), QStringLiteral("1 of 1"));
        viewer.step(-1);
        viewer.step(1);
        QCOMPARE(viewer.index(), 0);
        viewer.setPhotoList({photoRecord("a", "a.jpg", 60000), photoRecord("b", "b.jpg", 60000),
                             photoRecord("c", "c.mov", 60000)});
        viewer.step(1);
        viewer.step(1);
        viewer.step(1);
        QCOMPARE(viewer.index(), 2);
        QVERIFY(viewer.isVideo());
        viewer.step(-1);
        QCOMPARE(viewer.counterText(), QStringLiteral("2 of 3"));
    }

    // Playback copies live in the private folder only while they play.
    void playbackCopies()
    {
        TempHome home;
        clearPrivateTempFolder();
        HeldReads reads;
        DeviceModel vm;
        // The records lie in the open backup's folder: only there are they read.
        vm.setBackupPath(home.path());
        auto viewer = std::make_unique<PhotoGalleryViewerModel>();
        viewer->setVm(&vm);
        viewer->setPhotoList(
            {photoRecord("v", "clip.MP4", 60000), photoRecord("w", "noext", 60000)});
        QTRY_VERIFY(reads.asked("v"));
        viewer->playVideo(); // nothing read yet: nothing to play
        QVERIFY(!viewer->playing());
        QVERIFY(reads.answer("v", QByteArray(64, 'x')));
        QTRY_VERIFY(viewer->item().isValid());
        // The still's own copy is gone once the still is tried.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->details()->imageDone(), kTryLimitMs);

        viewer->playVideo();
        QVERIFY(viewer->playing());
        const QString first = viewer->playerSource().toLocalFile();
        QVERIFY(QFileInfo(first).fileName().startsWith("vxplay_"));
        QVERIFY(first.endsWith(".MP4") || first.endsWith(".mp4"));
        QVERIFY(isInPrivateTempFolder(first));
        QCOMPARE(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
        viewer->playVideo(); // a second start makes a new copy and removes the first
        const QString second = viewer->playerSource().toLocalFile();
        QVERIFY(second != first);
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(second));
        viewer->togglePlayback(); // stop
        QVERIFY(!QFile::exists(second));
        QVERIFY(!viewer->playing());

        viewer->togglePlayback();
        QVERIFY(viewer->playing());
        viewer->step(1); // moving on ends playback
        QVERIFY(!viewer->playing());
        QCOMPARE(privateCopies(), QStringList());
        QTRY_VERIFY(reads.asked("w"));
        QVERIFY(reads.answer("w", QByteArray(64, 'y')));
        QTRY_VERIFY(viewer->item().isValid());
        QTRY_VERIFY_WITH_TIMEOUT(viewer->details()->imageDone(), kTryLimitMs);
        viewer->playVideo();
        QVERIFY(viewer->playerSource().toLocalFile().endsWith(".mov"));
        viewer.reset(); // closing removes it as well
        QCOMPARE(privateCopies(), QStringList());
    }
};

QTEST_MAIN(TestBackupPhotosGallery)
#include "tst_BackupPhotosGallery.moc"

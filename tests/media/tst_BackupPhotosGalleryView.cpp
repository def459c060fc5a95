#include "AppModel.h"
#include "BackupPhotoAccess.h"
#include "BackupPhotosGalleryModel.h"
#include "BackupThumbImage.h"
#include "DeviceModel.h"
#include "GeoTaggedPhoto.h"
#include "Module.h"
#include "PrivateTemp.h"
#include "PlainBackup.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "StallWatchdog.h"
#include "TempHome.h"
#include "TestVideo.h"
#include "TextScaleCheck.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QPromise>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QtEndian>
#include <QtTest>

using namespace ScreenQuery;
using Photo = DeviceModelBackupPhoto;

namespace {

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

Photo fileRecord(const QString &path, qint64 bytes = -1)
{
    Photo p;
    p.id = path;
    p.name = QFileInfo(path).fileName();
    p.domain = QStringLiteral("CameraRollDomain");
    p.directPath = path;
    p.bytes = bytes >= 0 ? bytes : QFileInfo(path).size();
    return p;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeColour(const QString &path, QColor colour, QSize size = QSize(120, 90))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG") ? path : QString();
}

// A backup's worth of photos in a folder: a located photo, plain pictures in several
// colours, a video, a file that is no picture and two app icons. Large ones are large on
// paper only: the gallery takes small files for icons.
QList<Photo> fixturePhotos(const TempHome &home, int plain = 6)
{
    QList<Photo> list;
    const QString geo = home.file("DCIM/IMG_0001.JPG");
    QDir().mkpath(QFileInfo(geo).absolutePath());
    if (writeGeoTaggedJpeg(geo, PhotoPosition{-33.8688, 151.2093, 12.0}, 64))
        list.append(fileRecord(geo, 2400000));
    const QString video = home.file("DCIM/IMG_0002.MP4");
    if (writeTestMp4(video, {Qt::darkRed, Qt::darkGreen, Qt::darkBlue}, 2, QSize(96, 64)))
        list.append(fileRecord(video, 8000000));
    const QString broken = home.write("DCIM/IMG_0003.JPG", QByteArray(200, 'x'));
    list.append(fileRecord(broken, 3100000));
    for (int i = 0; i < plain; ++i) {
        const QString path =
            writeColour(home.file(QStringLiteral("DCIM/IMG_1%1.PNG").arg(i, 3, 10, QChar(u'0'))),
                        QColor::fromHsv((i * 37) % 360, 160, 200));
        list.append(fileRecord(path, 1500000 + i));
    }
    list.append(
        fileRecord(writeColour(home.file("Icons/icon1.png"), Qt::yellow, QSize(32, 32)), 2000));
    list.append(
        fileRecord(writeColour(home.file("Icons/icon2.png"), Qt::magenta, QSize(32, 32)), 3000));
    return list;
}

Found<QObject> galleryModel(QQuickItem *root)
{
    return findByProperty(root, "objectName", QStringLiteral("galleryModel"));
}

} // namespace

class TestBackupPhotosGalleryView : public QObject
{
    Q_OBJECT

private slots:
    void init() { TextScaleCheck::setTextScale(0); }

    // The gallery over a fixture backup: header, picker, tiles (the broken file leaves),
    // icons, paging; then the information sheet and the viewer with keys and a video.
    void galleryAlone()
    {
        TempHome home;
        clearPrivateTempFolder();
        DeviceModel vm;
        // The records lie in the open backup's folder: only there are they read.
        vm.setBackupPath(home.path());
        vm.setPhotosTitle(QStringLiteral("Photos & Videos"));
        vm.setPhotosRequested(true);
        vm.setBackupPhotos(fixturePhotos(home));
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("media/BackupPhotosGallery.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}, QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QQuickItem *content = harness.window()->contentItem();
        auto model = galleryModel(root);
        QVERIFY(model);
        // The broken file fails and leaves: 1 located photo, 1 video, 6 plain pictures.
        QTRY_COMPARE_WITH_TIMEOUT(model->property("mediaCount").toInt(), 8, kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts(root).contains(QStringLiteral("Photos & Videos · 8")),
                                 kTryLimitMs);
        QVERIFY(shownTexts(root).contains(QStringLiteral("Videos 1")));
        QVERIFY(shownTexts(root).contains(QStringLiteral("Load icons (2)")));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, "playBadge"), kTryLimitMs);
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-gallery").isEmpty());

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "iconsButton")));
        QTRY_COMPARE(model->property("shownCount").toInt(), 10);
        QVERIFY(shownTexts(root).contains(QStringLiteral("Hide icons")));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "segment:Videos 1")));
        QTRY_COMPARE(model->property("shownCount").toInt(), 1);

        // The information sheet of the located photo, from the tile's menu.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "segment:All 8")));
        QTRY_COMPARE(model->property("shownCount").toInt(), 10);
        auto first = findVisibleItem(root, "tile:" + home.file("DCIM/IMG_0001.JPG"));
        QVERIFY(first);
        QVERIFY(clickItem(harness.window(), first, Qt::RightButton));
        QTRY_VERIFY(findVisibleItem(content, "menuInfo"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(content, "menuInfo")));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "locationCard"), kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "section:GPS"), kTryLimitMs);
        const QStringList sheet = shownTexts(content);
        QVERIFY(sheet.contains(QStringLiteral("Camera Roll (Photos)")));
        QVERIFY(sheet.contains(QStringLiteral("-33.86880, 151.20930")));
        QVERIFY(sheet.contains(QStringLiteral("Altitude 12 m")));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QVERIFY(clickItem(harness.window(), findVisibleItem(content, "openInMaps")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY(catcher.urls.first().query().contains(QStringLiteral("q=IMG_0001.JPG")));
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-gallery-preview").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(content, "previewDone")));
        QTRY_VERIFY(!findVisibleItem(content, "galleryPreviewSheet"));

        // The viewer from a tap: keys move (no wrap), the video plays inline from a private
        // copy that goes when the viewer closes.
        QVERIFY(clickItem(harness.window(), first));
        QTRY_VERIFY(findVisibleItem(content, "viewerCounter"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "viewerPicture"), kTryLimitMs);
        QCOMPARE(findVisibleItem(content, "viewerCounter")->property("text").toString(),
                 QStringLiteral("1 of 10"));
        QTest::keyClick(harness.window(), Qt::Key_Left);
        QCOMPARE(findVisibleItem(content, "viewerCounter")->property("text").toString(),
                 QStringLiteral("1 of 10"));
        QVERIFY(!findVisibleItem(content, "viewerPrevious")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "viewerMap"), kTryLimitMs);
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-gallery-viewer").isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Right);
        QCOMPARE(findVisibleItem(content, "viewerCounter")->property("text").toString(),
                 QStringLiteral("2 of 10"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "playOverlay"), kTryLimitMs);
        QVERIFY(shownTexts(content).contains(QStringLiteral("Download this video")));
        QVERIFY(!findVisibleItem(content, "viewerNoLocation"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(content, "playOverlay")));
        QTRY_VERIFY(findVisibleItem(content, "viewerPlayer"));
        QTRY_VERIFY_WITH_TIMEOUT(
            findVisibleItem(content, "viewerPlayer")->property("framesShown").toInt() > 0, kTryLimitMs);
        QCOMPARE(QDir(privateTempFolder()).entryList({"vxplay_*"}, QDir::Files).size(), 1);
        QVERIFY(shownTexts(content).contains(QStringLiteral("Stop")));
        harness.settle(200);
        QVERIFY(!harness.savePng("backup-gallery-video").isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!findVisibleItem(content, "viewerCounter"));
        QCOMPARE(QDir(privateTempFolder()).entryList({"vxplay_*", "vxthumb_*"}, QDir::Files),
                 QStringList());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A tile shows only its own photo's picture, however late an earlier read answers; a
    // picture once made is cached, so a new tile of it asks for no bytes.
    void tileCacheAndLateAnswers()
    {
        TempHome home;
        BackupThumbImage::clearCache();
        QList<std::pair<QString, std::shared_ptr<QPromise<std::optional<QByteArray>>>>> reads;
        BackupPhotoAccess::setDataReader([&reads](const Photo &photo) {
            auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
            promise->start();
            reads.append({photo.id, promise});
            return promise->future();
        });
        // It reads this row's list: gone with the row, however the row ends.
        const auto restore = qScopeGuard([] { BackupPhotoAccess::setDataReader({}); });
        const auto answer = [&reads](int i, const QImage &image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            reads[i].second->addResult(std::optional<QByteArray>(bytes));
            reads[i].second->finish();
        };
        DeviceModel vm;
        Photo a = fileRecord(home.file("a.png"), 50000);
        Photo b = fileRecord(home.file("b.png"), 50000);
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("media/BackupThumb.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)},
                              {QStringLiteral("photo"), QVariant::fromValue(a)}}));
        QQuickItem *tile = harness.rootItem();
        QTRY_COMPARE(reads.size(), 1);
        tile->setProperty("photo", QVariant::fromValue(b));
        QTRY_COMPARE(reads.size(), 2);
        QImage wide(40, 10, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QImage tall(10, 40, QImage::Format_RGB32);
        tall.fill(Qt::red);
        answer(1, wide);
        auto picture = findItem(tile, "thumbPicture");
        QTRY_COMPARE(picture->property("status").toInt(), int(BackupThumbImage::Status::Ready));
        // The tile reads the state by its name, as the item's own type spells it.
        QVERIFY(tile->property("loaded").toBool());
        answer(0, tall);
        QTRY_VERIFY(BackupThumbImage::isCached(b, 220));
        harness.settle(100);
        QVERIFY(!BackupThumbImage::isCached(a, 220));
        const QImage shown = harness.grab();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));

        ScreenHarness again;
        QVERIFY(again.load(QStringLiteral("media/BackupThumb.qml"),
                           {{QStringLiteral("vm"), QVariant::fromValue(&vm)},
                            {QStringLiteral("photo"), QVariant::fromValue(b)}}));
        QTRY_COMPARE(findItem(again.rootItem(), "thumbPicture")->property("status").toInt(),
                     int(BackupThumbImage::Status::Ready));
        QCOMPARE(reads.size(), 2);
        QVERIFY(BackupThumbImage::cachedBytes() <= BackupThumbImage::cacheLimitBytes);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void pagingAndEmpty()
    {
        // Not yet built a part at a time (StallWatchdog.h lists it with its figures): each page,
        // allowed where it is built.
        const char *const pageBuild = "a page of the photo gallery built at once";
        TempHome home;
        DeviceModel vm;
        // The records lie in the open backup's folder: only there are they read.
        vm.setBackupPath(home.path());
        vm.setPhotosTitle(QStringLiteral("Screenshots"));
        vm.setPhotosRequested(true);
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("media/BackupPhotosGallery.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}, QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QTRY_VERIFY(shownTexts(root).contains(QStringLiteral("No images found here.")));
        vm.setLoadingPhotos(true);
        QTRY_VERIFY(shownTexts(root).contains(QStringLiteral("Loading screenshots…")));
        QList<Photo> many;
        const QString shared = writeColour(home.file("one.png"), Qt::gray);
        for (int i = 0; i < 450; ++i) {
            Photo p = fileRecord(shared, 90000);
            p.id = QString::number(i);
            p.name = QStringLiteral("S%1.PNG").arg(i);
            many.append(p);
        }
        {
            const StallWatchdog::Allowance firstPage(pageBuild, StallWatchdog::kListAllowance);
            vm.setBackupPhotos(many);
            vm.setLoadingPhotos(false);
            QTRY_VERIFY(
                shownTexts(root).contains(QStringLiteral("Load 200 more · 250 remaining")));
        }
        {
            const StallWatchdog::Allowance nextPage(pageBuild, StallWatchdog::kListAllowance);
            QVERIFY(clickItem(harness.window(), findVisibleItem(root, "loadMore")));
            // The outcome, not the "Loading…" on the way to it: that may come and go between
            // two looks on a loaded machine.
            QTRY_VERIFY_WITH_TIMEOUT(
                shownTexts(root).contains(QStringLiteral("Load 200 more · 50 remaining")), kTryLimitMs);
            harness.settle(200);
        }
        QVERIFY(!harness.savePng("backup-gallery-paged").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The largest text at the smallest window: the header's buttons stay inside the card,
    // the sheets' texts stay inside their sheets.
    void largestText()
    {
        TempHome home;
        TextScaleCheck::setTextScale(4);
        DeviceModel vm;
        // The records lie in the open backup's folder: only there are they read.
        vm.setBackupPath(home.path());
        vm.setPhotosTitle(QStringLiteral("Message Photos & Videos"));
        vm.setPhotosRequested(true);
        vm.setBackupPhotos(fixturePhotos(home, 30));
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("media/BackupPhotosGallery.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}, QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QQuickItem *content = harness.window()->contentItem();
        auto model = galleryModel(root);
        QTRY_COMPARE_WITH_TIMEOUT(model->property("mediaCount").toInt(), 32, kTryLimitMs);
        harness.settle(300);
        for (const char *name : {"downloadAll", "iconsButton", "galleryTitle"}) {
            auto item = findVisibleItem(root, name);
            QVERIFY2(item, name);
            const QRectF box = item->mapRectToItem(root, item->boundingRect());
            QVERIFY2(box.left() >= 0 && box.right() <= root->width(), name);
        }
        QVERIFY(!harness.savePng("backup-gallery-largest-text").isEmpty());

        QMetaObject::invokeMethod(model, "requestInfo", Q_ARG(int, 0));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "section:GPS"), kTryLimitMs);
        auto done = findVisibleItem(content, "previewDone");
        auto sheet = findVisibleItem(content, "previewScroll");
        QVERIFY(done->mapRectToScene(done->boundingRect()).right() <= harness.window()->width());
        QVERIFY(sheet->mapRectToScene(sheet->boundingRect()).bottom() <=
                harness.window()->height());
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-gallery-preview-largest-text").isEmpty());
        QVERIFY(clickItem(harness.window(), done));
        QTRY_VERIFY(!findVisibleItem(content, "previewScroll"));

        root->setProperty("galleryStart", QVariantMap{{"id", "x"}, {"index", 1}});
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "viewerDownload"), kTryLimitMs);
        auto download = findVisibleItem(content, "viewerDownload");
        QVERIFY(download->mapRectToScene(download->boundingRect()).right() <=
                harness.window()->width());
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-gallery-viewer-largest-text").isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!findVisibleItem(content, "viewerCounter"));
        TextScaleCheck::setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window over a plain fixture backup: its "View photos" button lists the
    // camera roll into the gallery; page, info sheet with location, viewer with keys and a
    // video.
    // A play that fails says why and offers to play again ("Play video", the transport's play
    // symbol), not "Stop"; pressed, it plays again from a fresh copy. A start far into a video
    // that plays shows the spinner until its frame comes.
    void aFailedPlayOffersToPlayAgain()
    {
        TempHome home;
        clearPrivateTempFolder();
        DeviceModel vm;
        vm.setBackupPath(home.path());
        const QString good = home.file("DCIM/IMG_0002.MP4");
        QDir().mkpath(QFileInfo(good).absolutePath());
        QVERIFY(writeTestMp4(good, {Qt::darkRed, Qt::darkGreen, Qt::darkBlue}, 2, QSize(96, 64)));
        // Its index intact and its pictures' bytes zeroed: no frame of it can be decoded.
        QByteArray broken = fileBytes(good);
        const qsizetype mdat = broken.indexOf("mdat");
        QVERIFY(mdat >= 4);
        const qsizetype end = mdat - 4 + qFromBigEndian<quint32>(broken.constData() + mdat - 4);
        QVERIFY(end <= broken.size());
        std::fill(broken.begin() + mdat + 4, broken.begin() + end, '\0');
        const QString bad = home.write("DCIM/IMG_0004.MP4", broken);
        ScreenHarness harness;
        QVERIFY(harness.load(
            QStringLiteral("media/PhotoGalleryViewer.qml"),
            {{QStringLiteral("vm"), QVariant::fromValue(&vm)},
             {QStringLiteral("photos"), QVariantList{QVariant::fromValue(fileRecord(bad)),
                                                     QVariant::fromValue(fileRecord(good))}}},
            QSize(1000, 660)));
        QQuickItem *content = harness.window()->contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "viewerPlay"), kTryLimitMs);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(clickItem(harness.window(), findVisibleItem(content, "viewerPlay")));
            auto player = findVisibleItem(content, "viewerPlayer");
            QVERIFY(player);
            QTRY_VERIFY_WITH_TIMEOUT(
                player->property("failed").toBool() || player->property("ended").toBool(), kTryLimitMs);
            QVERIFY(player->property("failed").toBool());
            QVERIFY(findVisibleItem(content, "playerFailure"));
            const QStringList texts = shownTexts(content);
            QVERIFY2(texts.contains(QStringLiteral("Play video")), qPrintable(texts.join(u'|')));
            QVERIFY(!texts.contains(QStringLiteral("Stop")));
            QVERIFY(player->property("paused").toBool());
            QVERIFY(!findVisibleItem(content, "viewerSpinner"));
            QCOMPARE(QDir(privateTempFolder()).entryList({"vxplay_*"}, QDir::Files).size(), 1);
        }
        harness.settle(200);
        QVERIFY(!harness.savePng("backup-gallery-video-failed").isEmpty());

        QTest::keyClick(harness.window(), Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(content, "playOverlay"), kTryLimitMs);
        QVERIFY(clickItem(harness.window(), findVisibleItem(content, "viewerPlay")));
        auto player = findVisibleItem(content, "viewerPlayer");
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(
            player->property("ended").toBool() || player->property("failed").toBool(), kTryLimitMs);
        QVERIFY(!player->property("failed").toBool());
        QVERIFY(shownTexts(content).contains(QStringLiteral("Stop")));
        const int shown = player->property("framesShown").toInt();
        QMetaObject::invokeMethod(player, "seek",
                                  Q_ARG(qint64, player->property("duration").toLongLong()));
        QVERIFY(findVisibleItem(content, "viewerSpinner"));
        QTRY_VERIFY_WITH_TIMEOUT(player->property("framesShown").toInt() > shown, kTryLimitMs);
        QVERIFY(!findVisibleItem(content, "viewerSpinner"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void insideWindow()
    {
        TempHome home;
        clearPrivateTempFolder();
        PlainBackup backup;
        const QString dcim = QStringLiteral("Media/DCIM/100APPLE/");
        const QList<Photo> files = fixturePhotos(home, 0);
        for (const Photo &p : files) {
            if (p.name.startsWith(QStringLiteral("icon")))
                continue;
            backup.addFile(
                {QStringLiteral("CameraRollDomain"), dcim + p.name, fileBytes(*p.directPath)});
        }
        const QByteArray grey = fileBytes(writeColour(home.file("grey.png"), Qt::gray));
        for (int i = 0; i < 205; ++i)
            backup.addFile({QStringLiteral("CameraRollDomain"),
                            dcim + QStringLiteral("IMG_2%1.PNG").arg(i, 3, 10, QChar(u'0')), grey});
        const QString folder = home.file("Backup/phone");
        QVERIFY(backup.write(folder));

        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::Devices);
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        DeviceModel *vm = app.deviceModel();
        const QFuture<void> opened = vm->openBackupFolder(folder);
        QTRY_VERIFY_WITH_TIMEOUT(opened.isFinished(), kTryLimitMs);
        // The camera roll's button in the open backup's row of data buttons.
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, "source:photos") &&
                                     findVisibleItem(root, "source:photos")->isEnabled(),
                                 kTryLimitMs);
        auto viewPhotos = findVisibleItem(root, "source:photos");
        // The phone page may still grow above the button after one scroll.
        QTRY_VERIFY_WITH_TIMEOUT((scrollIntoView(viewPhotos), centreInWindow(viewPhotos)), 10000);
        harness.settle(300);
        QTRY_VERIFY((scrollIntoView(viewPhotos), centreInWindow(viewPhotos)));
        QVERIFY(clickItem(harness.window(), viewPhotos));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, "galleryTitle"), kTryLimitMs);
        // 208 files; the broken one leaves once its tile has tried.
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts(root).contains(QStringLiteral("Photos & Videos · 207")),
                                 kTryLimitMs);
        QVERIFY(shownTexts(root).contains(QStringLiteral("Load 200 more · 7 remaining")));
        // The page has brought the gallery's top to its own top, however much the grid grew.
        auto scroll = findItem(root, "devicesScroll");
        QTRY_VERIFY(std::abs(findItem(root, "gallery")->mapToItem(scroll, {0, 0}).y()) < 2);
        QQuickItem *video = nullptr;
        for (QQuickItem *item :
             findItems(root, [](QQuickItem *i) { return i->objectName().startsWith("tile:"); })) {
            if (item->property("isVideo").toBool())
                video = item;
        }
        QVERIFY(video);
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-gallery-in-window").isEmpty());

        auto more = findVisibleItem(root, "loadMore");
        scrollIntoView(more);
        harness.settle(300);
        QVERIFY(clickItem(harness.window(), more));
        QTRY_VERIFY_WITH_TIMEOUT(!findVisibleItem(root, "loadMore"), kTryLimitMs);

        // The info sheet of the located photo, from the gallery's own action.
        auto model = galleryModel(root);
        QMetaObject::invokeMethod(model, "requestInfo", Q_ARG(int, 0));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, "locationCard"), kTryLimitMs);
        QVERIFY(shownTexts(root).contains(QStringLiteral("Camera Roll (Photos)")));
        QVERIFY(shownTexts(root).contains(QStringLiteral("Media/DCIM/100APPLE")));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, "previewPicture"), kTryLimitMs);
        QVERIFY(!findVisibleItem(root, "previewPlaceholder"));
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-gallery-preview-in-window").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "previewDone")));
        QTRY_VERIFY(!findVisibleItem(root, "previewScroll"));

        scrollIntoView(video);
        harness.settle(300);
        QVERIFY(clickItem(harness.window(), video));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, "playOverlay"), kTryLimitMs);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "viewerPlay")));
        QTRY_VERIFY(shownTexts(root).contains(QStringLiteral("Stop")));
        QTRY_VERIFY_WITH_TIMEOUT(
            findVisibleItem(root, "viewerPlayer")->property("framesShown").toInt() > 0, kTryLimitMs);
        QTest::keyClick(harness.window(), Qt::Key_Left);
        QTRY_VERIFY(shownTexts(root).contains(QStringLiteral("1 of 207")));
        QCOMPARE(QDir(privateTempFolder()).entryList({"vxplay_*"}, QDir::Files), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, "viewerMap"), kTryLimitMs);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "viewerClose")));
        QTRY_VERIFY(!findVisibleItem(root, "viewerCounter"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestBackupPhotosGalleryView)
#include "tst_BackupPhotosGalleryView.moc"

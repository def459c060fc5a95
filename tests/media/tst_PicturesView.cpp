#include "AppModel.h"
#include "AppSettings.h"
#include "DesktopActions.h"
#include "Files.h"
#include "GeoTaggedPhoto.h"
#include "NativePath.h"
#include "PictureMetadata.h"
#include "PicturesModel.h"
#include "RevealRecorder.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "TestHeif.h"
#include "TestVideo.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QtTest>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

using namespace ScreenQuery;

namespace {

// A find that waits while the home holds a file named "hold", so a test sees the first scan.
const QByteArray kHeldFind = "#!/bin/sh\nwhile [ -f \"$HOME/hold\" ]; do sleep 0.05; done\n"
                             "exec /usr/bin/find \"$@\"\n";

// Opened web addresses land here instead of in a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// The file addresses a click on item asks the desktop to open (none when the click missed).
QList<QUrl> urlsOpenedBy(ScreenHarness &harness, QQuickItem *item)
{
    UrlCatcher opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    const bool clicked = clickItem(harness.window(), item);
    QDesktopServices::unsetUrlHandler("file");
    return clicked ? opened.urls : QList<QUrl>();
}

// A photo as a phone writes it, far south and west, with an exposure time of zero seconds
// (no reciprocal) and an empty capture date.
QString writeOddPhoto(const QString &path)
{
    if (!writeGeoTaggedJpeg(path, PhotoPosition{-33.8688, -70.5, 520.0}, 48))
        return {};
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.Model"] = "Phone 12";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(0, 1);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(18, 10);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(125);
    exif["Exif.Photo.DateTimeOriginal"] = "";
    image->writeMetadata();
    return path;
}

QString writePicture(const QString &path, const char *format, QColor colour = Qt::darkCyan)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format) ? path : QString();
}

// The tile of a picture, by file name, among those built.
Found<QQuickItem> tileNamed(QQuickItem *root, const QString &name)
{
    for (QQuickItem *tile : itemsNamed(root, "pictureTile")) {
        if (shownTexts(tile).contains(name))
            return tile;
    }
    return nullptr;
}

Found<QQuickItem> childNamed(QQuickItem *item, const char *name)
{
    return item ? findItem(item, name) : nullptr;
}

// A button of the title row of a group's card, when that row is built.
Found<QQuickItem> groupButton(QQuickItem *root, const QString &source, const char *button)
{
    for (QQuickItem *header : itemsNamed(root, "groupHeader")) {
        if (header->isVisible() && childNamed(header, "groupTitle")->property("text") == source)
            return childNamed(header, button);
    }
    return nullptr;
}

} // namespace

class TestPicturesView : public QObject
{
    Q_OBJECT

private slots:
    void scanTilesTicksAndTrash();
    void thumbnails();
    void aNameThatIsNotTextIsActedOnByItsBytes();
    void metadataSheet();
    void externalSwitch_data();
    void externalSwitch();
    void onePictureInTheSingular();
    void largestTextAtTheSmallestWindow();
    void inTheRealWindow();
};

void TestPicturesView::scanTilesTicksAndTrash()
{
    TempHome home;
    home.installScript("find", kHeldFind);
    home.write("hold", "");
    for (int i = 0; i < 401; ++i)
        home.write(QStringLiteral("Desktop/shot-%1.png").arg(i, 3, 10, QLatin1Char('0')),
                   QByteArray(2000 + i, 'x'));
    writePicture(home.file("Pictures/a-very-long-name-of-a-holiday-picture-from-the-beach.jpg"),
                 "JPG");
    home.write("Pictures/Photos Library.photoslibrary/originals/0/IMG_1.heic",
               QByteArray(90000, 'x'));

    PicturesModel model;
    model.setMinKB(0);
    ScreenHarness harness;
    QVERIFY(harness.load("media/PicturesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 720)));
    QQuickItem *root = harness.window()->contentItem();
    // The screen's first appearance scans by itself; before it ends the figures read "-".
    QTRY_VERIFY(model.isBusy());
    harness.settle();
    QCOMPARE(findItem(root, "picturesTile")->property("value").toString(), QStringLiteral("-"));
    QCOMPARE(findItem(root, "totalTile")->property("value").toString(), QStringLiteral("-"));
    QCOMPARE(findItem(root, "tickedTile")->property("value").toString(), formatBytes(0));
    QVERIFY(isShown(findItem(root, "firstScanProgress")));
    QCOMPARE(findItem(root, "tickedSummary")->property("text").toString(),
             "0 ticked · " + formatBytes(0));
    QVERIFY(!findItem(root, "deleteTickedButton")->isEnabled());
    QVERIFY(!findItem(root, "scanNowButton")->isEnabled());
    QVERIFY(!harness.savePng("pictures-first-scan").isEmpty());

    QFile::remove(home.file("hold"));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), kTryLimitMs);
    harness.settle(200);
    QCOMPARE(findItem(root, "picturesTile")->property("value").toString(), QStringLiteral("403"));
    // Desktop's 401 files add up to most: its card comes first, with 400 tiles and the note.
    const QList<QQuickItem *> titles = itemsNamed(root, "groupTitle");
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.first()->property("text").toString(), QStringLiteral("Desktop"));
    QVERIFY(tileNamed(root, "shot-400.png")); // the largest first
    QVERIFY(!harness.savePng("pictures-groups").isEmpty());
    auto list = findItem(root, "picturesList");
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    harness.settle(200);
    QVERIFY(shownTexts(root).contains("Showing the 400 largest of 401."));
    // The 401st (smallest) file has no tile.
    QVERIFY(tileNamed(root, "shot-001.png"));
    QVERIFY(!tileNamed(root, "shot-000.png"));
    // The photo library's file is never ticked by Select all.
    QVERIFY(shownTexts(root).contains(
        "1 of these belong to another app's data or a photo library; Select all leaves them out."));
    QVERIFY(clickItem(harness.window(), groupButton(root, "Pictures", "selectAllButton")));
    QTRY_COMPARE(model.selectedCount(), 1);
    QVERIFY(!model.isSelected(
        home.file("Pictures/Photos Library.photoslibrary/originals/0/IMG_1.heic")));
    QVERIFY(!harness.savePng("pictures-group-end").isEmpty());

    // Moving that one to the Trash shortens the list but leaves the reader where they were.
    const qreal scrolled = list->property("contentY").toReal() - list->property("originY").toReal();
    QVERIFY(scrolled > 1000);
    QVERIFY(clickItem(harness.window(), findItem(root, "deleteTickedButton")));
    QObject *dialog =
        findByProperty(harness.window()->contentItem(), "objectName", "trashConfirmation");
    QTRY_VERIFY(dialog && dialog->property("opened").toBool());
    QVERIFY(clickItem(harness.window(), findByProperty(harness.window()->contentItem(),
                                                       "objectName", "moveToTrashButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy() && model.pictureCount() == 402, kTryLimitMs);
    harness.settle(200);
    QVERIFY(list->property("contentY").toReal() - list->property("originY").toReal() >
            scrolled - 400);
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    harness.settle(200);

    // Select all ticks all 401, also the one without a tile.
    QVERIFY(clickItem(harness.window(), groupButton(root, "Desktop", "selectAllButton")));
    QTRY_COMPARE(model.selectedCount(), 401);
    QVERIFY(shownTexts(root).contains("401 ticked · " + formatBytes(model.selectedBytes())));
    // A click on a ticked tile unticks it.
    auto tile = tileNamed(root, "shot-400.png");
    QVERIFY(tile->property("ticked").toBool());
    QVERIFY(clickItem(harness.window(), childNamed(tile, "tileName")));
    QTRY_VERIFY(!tile->property("ticked").toBool());
    QCOMPARE(model.selectedCount(), 400);
    QVERIFY(!model.isSelected(home.file("Desktop/shot-400.png")));
    QVERIFY(!harness.savePng("pictures-ticked").isEmpty());

    // Delete ticked asks first; Move to Trash moves them.
    QVERIFY(clickItem(harness.window(), findItem(root, "deleteTickedButton")));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(),
             "Move 400 pictures (" + formatBytes(model.selectedBytes()) + ") to the Trash?");
    harness.settle(200);
    QVERIFY(!harness.savePng("pictures-confirm").isEmpty());
    QVERIFY(clickItem(harness.window(), findByProperty(harness.window()->contentItem(),
                                                       "objectName", "moveToTrashButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy() && model.selectedCount() == 0, 60000);
    QCOMPARE(model.pictureCount(), 2); // shot-400 and the photo library's file
    QVERIFY(QFileInfo::exists(trashFolder() + "/shot-399.png"));
    QVERIFY(model.status().startsWith("Moved "));
    harness.settle(200);
    QVERIFY(!harness.savePng("pictures-after-trash").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestPicturesView::thumbnails()
{
    TempHome home;
    writePicture(home.file("Pictures/photo.jpg"), "JPG", Qt::red);
    writePicture(home.file("Pictures/drawing.png"), "PNG", Qt::blue);
    const bool heif = writeTestHeif(home.file("Pictures/phone.heic"), 96, 64);
    QVERIFY(writeTestVideo(home.file("Pictures/clip.MOV"), {Qt::red, Qt::red, Qt::green}, 2));
    home.write("Pictures/broken.jpg", "\xff\xd8\xff\xe0 not really a jpeg");
    const QString oddName = writePicture(home.file("Pictures/trip #3?.jpg"), "JPG", Qt::yellow);
    QVERIFY(!oddName.isEmpty());
    PicturesModel model;
    model.setMinKB(0);
    ScreenHarness harness;
    QVERIFY(harness.load("media/PicturesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 560)));
    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned() && !model.isBusy(), kTryLimitMs);
    QQuickItem *root = harness.window()->contentItem();
    const auto loaded = [&](const char *name) {
        auto tile = tileNamed(root, QString::fromLatin1(name));
        return tile && childNamed(tile, "thumbImage")->isVisible() &&
               !childNamed(tile, "thumbPlaceholder")->isVisible();
    };
    QTRY_VERIFY_WITH_TIMEOUT(loaded("photo.jpg") && loaded("drawing.png"), kTryLimitMs);
    // A "#" or "?" in a name is part of the name: the thumbnail reads that file, and Quick
    // Look opens it, not a file named up to that sign.
    QTRY_VERIFY_WITH_TIMEOUT(loaded("trip #3?.jpg"), kTryLimitMs);
    QVERIFY(clickItem(harness.window(), tileNamed(root, "trip #3?.jpg"), Qt::RightButton));
    QQuickItem *quickLook = nullptr;
    QTRY_VERIFY((quickLook = findVisibleItem(root, "quickLookItem")));
    const QList<QUrl> opened = urlsOpenedBy(harness, quickLook);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toLocalFile(), oddName);
    if (heif)
        QTRY_VERIFY_WITH_TIMEOUT(loaded("phone.heic"), kTryLimitMs);
    // The video shows its frame with the play badge on top.
    QTRY_VERIFY_WITH_TIMEOUT(loaded("clip.MOV"), kTryLimitMs);
    QVERIFY(childNamed(tileNamed(root, "clip.MOV"), "playBadge")->isVisible());
    QVERIFY(!childNamed(tileNamed(root, "photo.jpg"), "playBadge")->isVisible());
    // A damaged picture keeps its placeholder, the photo symbol.
    auto broken = tileNamed(root, "broken.jpg");
    QTRY_VERIFY(childNamed(broken, "thumbImage")->property("status").toInt() == 3);
    QVERIFY(childNamed(broken, "thumbPlaceholder")->isVisible());
    QCOMPARE(childNamed(broken, "thumbPlaceholder")->property("name").toString(),
             QStringLiteral("photo"));
    // The image library says why it read no picture, wherever that came among the messages;
    // no other message is left.
    harness.takeWarnings(QStringLiteral("JPEG datastream contains no image"));
    harness.settle(100);
    QVERIFY(!harness.savePng("pictures-thumbnails").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

// A picture whose name is not text has a tile like any other; revealing it and opening it
// name that file by its bytes, never the file its name reads as (a decoy beside it), and the
// metadata sheet, which reads by path, is not offered. A video named so still shows as a video.
void TestPicturesView::aNameThatIsNotTextIsActedOnByItsBytes()
{
    TempHome home;
    const RevealRecorder recorder(home);
    const QByteArray latin1 = home.writeNative("Pictures/caf\xE9.jpg", QByteArray(30000, 'p'));
    const QByteArray decoy = home.writeNative("Pictures/caf\xEF\xBF\xBD.jpg", "decoy");
    home.writeNative("Pictures/clip\xE9.mov", QByteArray(30000, 'm'));
    PicturesModel model;
    ScreenHarness harness;
    QVERIFY(harness.load("media/PicturesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 560)));
    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned() && !model.isBusy(), kTryLimitMs);
    QCOMPARE(model.pictureCount(), 2);
    QQuickItem *root = harness.window()->contentItem();
    QQuickItem *movie = nullptr;
    QTRY_VERIFY((movie = tileNamed(root, QStringLiteral("clip\uFFFDE9.mov"))));
    QVERIFY(childNamed(movie, "playBadge")->isVisible());
    QCOMPARE(childNamed(movie, "thumbPlaceholder")->property("name").toString(),
             QStringLiteral("film"));
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = tileNamed(root, QStringLiteral("caf\uFFFDE9.jpg"))));
    QVERIFY(!childNamed(tile, "infoButton")->isVisible());
    const auto menuItem = [&](const QString &text) -> QQuickItem * {
        if (!clickItem(harness.window(), tile, Qt::RightButton))
            return nullptr;
        QQuickItem *item = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                item = qobject_cast<QQuickItem *>(findByProperty(root, "text", text));
                return item && item->isVisible();
            },
            kTryLimitMs);
        return shown ? item : nullptr;
    };
    QQuickItem *quickLook = menuItem(QStringLiteral("Quick Look"));
    QVERIFY(quickLook);
    const QList<QUrl> opened = urlsOpenedBy(harness, quickLook);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(NativePath::fromUrl(opened.first()), latin1);
    QQuickItem *info = menuItem(QStringLiteral("Info && metadata"));
    QVERIFY(info);
    QVERIFY(!info->isEnabled());
    QQuickItem *reveal = menuItem(DesktopActions::showInFileManagerLabel());
    QVERIFY(reveal);
    QVERIFY(clickItem(harness.window(), reveal));
    QCOMPARE(recorder.revealed(), std::optional(latin1));
    QCOMPARE(TempHome::readNative(decoy), QByteArray("decoy"));
    QCOMPARE(TempHome::readNative(latin1), QByteArray(30000, 'p'));
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestPicturesView::metadataSheet()
{
    TempHome home;
    const QString photo = writeOddPhoto(home.file("Pictures/odd.jpg"));
    QVERIFY(!photo.isEmpty());
    writePicture(home.file("Pictures/plain.png"), "PNG");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");

    PicturesModel model;
    model.setMinKB(0);
    ScreenHarness harness;
    QVERIFY(harness.load("media/PicturesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 720)));
    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned() && !model.isBusy(), kTryLimitMs);
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QVERIFY(clickItem(harness.window(), childNamed(tileNamed(root, "odd.jpg"), "infoButton")));
    QObject *sheet = nullptr;
    QTRY_VERIFY(
        (sheet = findByProperty(harness.window()->contentItem(), "objectName", "pictureMetadata")));
    QTRY_VERIFY_WITH_TIMEOUT(sheet->property("hasSections").toBool(), kTryLimitMs);
    harness.settle(200);
    QQuickItem *popup = qobject_cast<QQuickItem *>(
        findByProperty(harness.window()->contentItem(), "objectName", "summaryGrid"));
    QVERIFY(popup);
    const QStringList summary = shownTexts(popup);
    // No "Taken" for an empty date; the exposure time without a reciprocal is left out.
    QCOMPARE(summary, (QStringList{"Dimensions", "48 × 48", "Camera", "Acme Phone 12", "Settings",
                                   QString::fromUtf8("ƒ/1.8  ·  ISO 125"), "Location",
                                   "-33.86880, -70.50000"}));
    QVERIFY(isShown(findByProperty(harness.window()->contentItem(), "objectName", "gpsRow")));
    QStringList sections;
    for (const ImageMeta::Section &section : qobject_cast<PictureMetadata *>(sheet)->sections())
        sections.append(section.section);
    QCOMPARE(sections.mid(0, 2), (QStringList{"File", "Image"}));
    QVERIFY(sections.contains("GPS") && sections.contains("Exif"));
    QVERIFY(!harness.savePng("pictures-metadata").isEmpty());

    // Copy all: the file name, an empty line, then the sections.
    QVERIFY(clickItem(harness.window(), findByProperty(harness.window()->contentItem(),
                                                       "objectName", "copyAllButton")));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith("odd.jpg\n\n[File]\nName: odd.jpg\n"));
    // Show on map opens the web map at the photo's position.
    QVERIFY(clickItem(harness.window(), findByProperty(harness.window()->contentItem(),
                                                       "objectName", "showOnMapButton")));
    QTRY_COMPARE(catcher.urls.size(), 1);
    const QString address = catcher.urls.first().toString();
    QVERIFY2(address.startsWith("https://maps.apple.com/?ll=-33.868") &&
                 address.endsWith("&q=Photo"),
             qPrintable(address));
    // Done closes it; the info of a plain picture has no GPS row.
    QVERIFY(clickItem(harness.window(), findByProperty(harness.window()->contentItem(),
                                                       "objectName", "metadataDone")));
    QTRY_COMPARE(harness.rootItem()->property("infoPath").toString(), QString());
    QVERIFY(clickItem(harness.window(), childNamed(tileNamed(root, "plain.png"), "infoButton")));
    QTRY_VERIFY((sheet = findByProperty(harness.window()->contentItem(), "objectName",
                                        "pictureMetadata")) &&
                sheet->property("hasSections").toBool());
    harness.settle(100);
    QVERIFY(!isShown(findByProperty(harness.window()->contentItem(), "objectName", "gpsRow")));
    QDesktopServices::unsetUrlHandler("https");
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);

    // Before the listing is read, Copy all copies the name and a line feed.
    QCOMPARE(PictureMetadata::listingText("odd.jpg", {}), QStringLiteral("odd.jpg\n"));
}

void TestPicturesView::externalSwitch_data()
{
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("none") << QStringList{} << "Scan external drives"
                          << "No external or secondary drives are mounted." << false;
    QTest::newRow("one") << QStringList{"Backup"} << "Scan external drive (1)"
                         << "Also scan: Backup" << true;
    QTest::newRow("three") << QStringList{"A", "B", "C"} << "Scan external drives (3)"
                           << "Also scan: A, B, C" << true;
}

void TestPicturesView::externalSwitch()
{
    QFETCH(QStringList, drives);
    QFETCH(QString, title);
    QFETCH(QString, help);
    QFETCH(bool, enabled);
    TempHome home;
    PicturesModel model;
    ScreenHarness harness;
    QVERIFY(harness.load("media/PicturesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 600)));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), kTryLimitMs);
    harness.rootItem()->setProperty("externalDrives", drives);
    harness.settle();
    auto option = findItem(harness.window()->contentItem(), "includeExternalSwitch");
    QCOMPARE(option->property("text").toString(), title);
    QCOMPARE(option->property("help").toString(), help);
    QCOMPARE(option->isEnabled(), enabled);
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

// One picture is "1 picture" in the figures, the status line and the question before the
// move, not "1 pictures".
void TestPicturesView::onePictureInTheSingular()
{
    TempHome home;
    const QString only = writePicture(home.file("Pictures/only.jpg"), "JPG");
    QVERIFY(!only.isEmpty());
    PicturesModel model;
    model.setMinKB(0);
    ScreenHarness harness;
    QVERIFY(harness.load("media/PicturesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 600)));
    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned() && !model.isBusy(), kTryLimitMs);
    QCOMPARE(model.pictureCount(), 1);
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QCOMPARE(findItem(root, "picturesTile")->property("label").toString(),
             QStringLiteral("picture"));
    QCOMPARE(findItem(root, "picturesStatus")->property("text").toString(),
             "1 picture · " + formatBytes(QFileInfo(only).size()));
    model.setSelected(only, true);
    harness.settle();
    QVERIFY(clickItem(harness.window(), findItem(root, "deleteTickedButton")));
    QObject *dialog =
        findByProperty(harness.window()->contentItem(), "objectName", "trashConfirmation");
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(),
             "Move 1 picture (" + formatBytes(model.selectedBytes()) + ") to the Trash?");
    QMetaObject::invokeMethod(dialog, "close");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(QFileInfo::exists(only));
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestPicturesView::largestTextAtTheSmallestWindow()
{
    TempHome home;
    writePicture(home.file("Pictures/img1-copy.jpg"), "JPG");
    AppSettings::instance()->setTextScale(4);
    PicturesModel model;
    model.setMinKB(0);
    ScreenHarness harness;
    QVERIFY(harness.load("media/PicturesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(760, 600)));
    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned() && !model.isBusy(), kTryLimitMs);
    harness.settle(200);
    QQuickItem *root = harness.window()->contentItem();
    for (const char *name : {"scanNowButton", "deleteTickedButton"}) {
        auto button = findItem(root, name);
        const QRectF shown =
            button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(shown.left() >= 0 && shown.right() <= 760, name);
    }
    // A short name under its tile is whole.
    auto name = findItem(root, "tileName");
    QCOMPARE(name->property("text").toString(), QStringLiteral("img1-copy.jpg"));
    QVERIFY(!name->property("truncated").toBool());
    QVERIFY(!harness.savePng("pictures-largest-text").isEmpty());
    // The confirmation's question is whole, however large the text.
    model.setSelected(home.file("Pictures/img1-copy.jpg"), true);
    QVERIFY(clickItem(harness.window(), findItem(root, "deleteTickedButton")));
    QQuickItem *question = nullptr;
    QTRY_VERIFY((question = qobject_cast<QQuickItem *>(findShownByProperty(
                     harness.window()->contentItem(), "objectName", "trashQuestion"))));
    harness.settle(200);
    QVERIFY(!question->property("truncated").toBool());
    QVERIFY(question->property("lineCount").toInt() > 1);
    QVERIFY(!harness.savePng("pictures-largest-text-confirm").isEmpty());
    AppSettings::instance()->setTextScale(0);
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestPicturesView::inTheRealWindow()
{
    TempHome home;
    writePicture(home.file("Pictures/keep.jpg"), "JPG");
    home.write("Downloads/big.png", QByteArray(80 * 1024, 'x'));
    home.write("Downloads/bigger.png", QByteArray(90 * 1024, 'x'));
    AppModel app;
    ScreenHarness harness;
    QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                         {{QStringLiteral("model"), QVariant::fromValue(&app)}}, QSize(1200, 800)));
    app.open(Module::Pictures);
    PicturesModel *model = app.pictures();
    QTRY_VERIFY_WITH_TIMEOUT(model->hasScanned() && !model->isBusy(), kTryLimitMs);
    harness.settle(200);
    QQuickItem *root = harness.window()->contentItem();
    QCOMPARE(model->pictureCount(), 2); // keep.jpg is under 20 KB
    QVERIFY(clickItem(harness.window(), childNamed(tileNamed(root, "big.png"), "tileName")));
    QTRY_COMPARE(model->selectedCount(), 1);
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "deleteTickedButton")));
    QObject *confirm = nullptr;
    QTRY_VERIFY((confirm = findShownByProperty(harness.window()->contentItem(), "objectName",
                                               "moveToTrashButton")));
    QVERIFY(clickItem(harness.window(), confirm));
    QTRY_VERIFY_WITH_TIMEOUT(!model->isBusy() && model->pictureCount() == 1, kTryLimitMs);
    QVERIFY(!QFileInfo::exists(home.file("Downloads/big.png")));
    // The info sheet of the one left, then Scan Now.
    QVERIFY(clickItem(harness.window(), childNamed(tileNamed(root, "bigger.png"), "infoButton")));
    QTRY_VERIFY(findShownByProperty(harness.window()->contentItem(), "objectName", "metadataDone"));
    harness.settle(200);
    QVERIFY(!harness.savePng("pictures-in-window-info").isEmpty());
    QVERIFY(clickItem(harness.window(), findShownByProperty(harness.window()->contentItem(),
                                                            "objectName", "metadataDone")));
    QTRY_VERIFY(
        !findShownByProperty(harness.window()->contentItem(), "objectName", "metadataDone"));
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "scanNowButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!model->isBusy() && model->pictureCount() == 1, kTryLimitMs);
    harness.settle(200);
    QVERIFY(shownTexts(root).contains("Pictures"));
    QVERIFY(!harness.savePng("pictures-in-window").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

QTEST_MAIN(TestPicturesView)
#include "tst_PicturesView.moc"

#include "AppModel.h"
#include "AppSettings.h"
#include "GeoModel.h"
#include "GeoTaggedPhoto.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using namespace ScreenQuery;

namespace {

// Place i gets counts[i] photos at its own spot, south and west of the equator for odd i.
GeoModel::Located placesWithCounts(const QList<int> &counts)
{
    GeoModel::Located result;
    for (qsizetype i = 0; i < counts.size(); ++i) {
        const double sign = i % 2 ? -1 : 1;
        for (int n = 0; n < counts[i]; ++n)
            result.points.append({sign * (10 + i * 0.5), sign * (20 + i * 0.5)});
    }
    result.files = int(result.points.size());
    return result;
}

QList<int> sixtyOnePlaces()
{
    QList<int> counts = {5000, 200};
    for (int i = 2; i < 60; ++i)
        counts.append(62 - i);
    counts.append(1);
    return counts;
}

Found<QQuickItem> rowWithCount(QQuickItem *root, const QString &countText)
{
    for (QQuickItem *row : itemsNamed(root, "placeRow")) {
        if (shownTexts(row).contains(countText))
            return row;
    }
    return nullptr;
}

} // namespace

class TestGeoView : public QObject
{
    Q_OBJECT

private slots:
    void beforeAndAfterAScan();
    void largestTextAtTheSmallestWindow();
    void inTheRealWindow();
};

void TestGeoView::beforeAndAfterAScan()
{
    TempHome home;
    GeoModel model;
    ScreenHarness harness;
    QVERIFY(
        harness.load("media/GeoView.qml", {{"vm", QVariant::fromValue(&model)}}, QSize(1000, 700)));
    QQuickItem *root = harness.window()->contentItem();
    harness.settle();
    // Before a scan: the split view with an empty map and list, never the empty state.
    QVERIFY(isShown(findItem(root, "geoSplit")));
    QVERIFY(!isShown(findItem(root, "geoEmpty")));
    QCOMPARE(findItem(root, "topPlaces")->property("count").toInt(), 0);
    QVERIFY(shownTexts(root).contains("Find the places your photos were taken and map them."));
    QVERIFY(shownTexts(root).contains(
        onThisSystem("Offline map. Your photo coordinates never leave this Mac.",
                     "Offline map. Your photo coordinates never leave this computer.")));
    QVERIFY(!harness.savePng("geo-before-scan").isEmpty());

    model.apply(placesWithCounts(sixtyOnePlaces()));
    harness.settle(200);
    auto map = findItem(root, "geoMap");
    const QVariantList circles = map->property("circles").toList();
    QCOMPARE(circles.size(), 61);
    // 5,000 photos and 200 photos draw the same circle; one photo the smallest.
    QCOMPARE(circles.at(0).toMap().value("radius").toDouble(), 1720.0);
    QCOMPARE(circles.at(1).toMap().value("radius").toDouble(), 1720.0);
    QCOMPARE(circles.at(60).toMap().value("radius").toDouble(), 128.0);
    // Markers on the first twelve places only, titled with their counts; rows for sixty.
    const QList<QQuickItem *> markers = itemsNamed(root, "placeMarker");
    QCOMPARE(markers.size(), 12);
    QVERIFY(shownTexts(markers.first()).contains("5000"));
    auto list = findItem(root, "topPlaces");
    QCOMPARE(list->property("count").toInt(), 60);
    const QStringList texts = shownTexts(list);
    QVERIFY(texts.contains("10.0000, 20.0000"));
    QVERIFY(texts.contains("-10.5000, -20.5000"));
    QVERIFY(texts.contains("5000 photos"));
    // The automatic camera shows every circle.
    for (const QVariant &circle : circles) {
        QVariant at;
        QVERIFY(QMetaObject::invokeMethod(map, "pointFor", Q_RETURN_ARG(QVariant, at),
                                          Q_ARG(QVariant, circle.toMap().value("latitude")),
                                          Q_ARG(QVariant, circle.toMap().value("longitude"))));
        const QPointF point = at.toPointF();
        QVERIFY2(point.x() >= 0 && point.x() <= map->width() && point.y() >= 0 &&
                     point.y() <= map->height(),
                 qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
    }
    QVERIFY(!harness.savePng("geo-places").isEmpty());

    // The end of the list: the sixtieth place, which has 3 photos; the 61st (1 photo) has no row.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    harness.settle();
    QVERIFY(rowWithCount(root, "3 photos"));
    QVERIFY(!rowWithCount(root, "1 photo"));

    // A row flies the map to a small region around its place.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    harness.settle();
    auto row = rowWithCount(root, "200 photos");
    QVERIFY(row);
    const double zoomBefore = map->property("zoom").toDouble();
    QVERIFY(clickItem(harness.window(), row));
    QTRY_VERIFY(qAbs(map->property("centerLatitude").toDouble() + 10.5) < 0.001 &&
                qAbs(map->property("centerLongitude").toDouble() + 20.5) < 0.001);
    QTRY_VERIFY(!map->property("flying").toBool());
    QVERIFY(map->property("zoom").toDouble() > zoomBefore + 3);
    QVERIFY(!harness.savePng("geo-flown-to-place").isEmpty());

    // A scan that finds nothing: the empty state with the number scanned (one photo, in the
    // singular), and the camera framing automatically again.
    home.write("Pictures/no-gps.jpg", "not a photo with a place");
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "scanLocations")));
    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned() && !model.isBusy() && model.withGPS() == 0, 60000);
    harness.settle();
    QVERIFY(isShown(findItem(root, "geoEmpty")));
    QVERIFY(!isShown(findItem(root, "geoSplit")));
    QVERIFY(shownTexts(root).contains(
        "The 1 photo scanned has no GPS coordinates, or it couldn't be read."));
    QVERIFY(shownTexts(root).contains("No photo locations found (1 file scanned)."));
    QVERIFY(harness.rootItem()->property("autoFraming").toBool());
    QVERIFY(!harness.savePng("geo-nothing-located").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestGeoView::largestTextAtTheSmallestWindow()
{
    AppSettings::instance()->setTextScale(4);
    GeoModel model;
    model.apply(placesWithCounts({3, 1, 2}));
    ScreenHarness harness;
    QVERIFY(
        harness.load("media/GeoView.qml", {{"vm", QVariant::fromValue(&model)}}, QSize(760, 600)));
    harness.settle(200);
    QQuickItem *root = harness.window()->contentItem();
    auto button = findVisibleItem(root, "scanLocations");
    QVERIFY(button);
    // The button stays whole inside the window.
    const QRectF shown = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    QVERIFY(shown.right() <= 760 && shown.left() >= 0);
    QVERIFY(rowWithCount(root, "1 photo"));
    QVERIFY(!harness.savePng("geo-largest-text").isEmpty());
    AppSettings::instance()->setTextScale(0);
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestGeoView::inTheRealWindow()
{
    TempHome home;
    QVERIFY(writeGeoTaggedJpeg(home.file("Pictures/a.jpg"), PhotoPosition{51.5007, -0.1246, {}}));
    QVERIFY(writeGeoTaggedJpeg(home.file("Pictures/b.jpg"), PhotoPosition{51.5010, -0.1240, {}}));
    QVERIFY(writeGeoTaggedJpeg(home.file("Desktop/c.jpg"), PhotoPosition{-22.9519, -43.2105, {}}));
    AppModel app;
    ScreenHarness harness;
    QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                         {{QStringLiteral("model"), QVariant::fromValue(&app)}}, QSize(1200, 800)));
    app.open(Module::Geo);
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QTRY_VERIFY(findVisibleItem(root, "scanLocations"));
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "scanLocations")));
    QTRY_VERIFY_WITH_TIMEOUT(app.geo()->hasScanned() && !app.geo()->isBusy(), 60000);
    harness.settle(200);
    QCOMPARE(app.geo()->status(),
             QStringLiteral("3 located photos across 2 places (0 from your Photos library, 3 "
                            "files scanned)."));
    QVERIFY(rowWithCount(root, "2 photos"));
    auto row = rowWithCount(root, "1 photo");
    QVERIFY(row);
    QVERIFY(clickItem(harness.window(), row));
    auto map = findVisibleItem(root, "geoMap");
    QTRY_VERIFY(qAbs(map->property("centerLatitude").toDouble() + 22.9519) < 0.001);
    harness.settle(200);
    QVERIFY(shownTexts(root).contains("Location map"));
    QVERIFY(!harness.savePng("geo-in-window").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

QTEST_MAIN(TestGeoView)
#include "tst_GeoView.moc"

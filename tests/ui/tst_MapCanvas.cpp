#include "KitFixture.h"
#include "MapBasemap.h"
#include "MapProjection.h"
#include "MapSurface.h"
#include "ScreenQuery.h"

#include <QtTest>

#include <cmath>
#include <limits>

using MapProjection::Region;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QByteArray sceneFile(const char *name)
{
    QFile file(QStringLiteral(KORVANE_TESTS_DIR "/ui/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Screen
{
    explicit Screen(const QByteArray &qml, QSize size = QSize(720, 420))
        : component(harness.engine())
    {
        ScreenHarness::compile(
            component, qml.startsWith("import") ? qml : "import QtQuick\nimport Korvane\n" + qml,
            QUrl::fromLocalFile(QStringLiteral(KORVANE_TESTS_DIR "/ui/InlineMap.qml")));
        shown = KitFixture::show(harness, component, {}, size);
    }
    QQuickItem *root() const { return qobject_cast<QQuickItem *>(shown.item); }
    MapSurface *surface() const
    {
        return qobject_cast<MapSurface *>(ScreenQuery::findItem(root(), "mapSurface"));
    }

    ScreenHarness harness;
    QQmlComponent component;
    KitFixture::Shown shown;
};

// The basemap's level at a coordinate: the deepest ring holding it decides (odd levels are
// land); -1 when the details disagree.
int levelAt(double latitude, double longitude)
{
    const QPointF p = MapProjection::project(latitude, longitude);
    int level = 0;
    for (const auto detail :
         {MapBasemap::Detail::Coarse, MapBasemap::Detail::Low, MapBasemap::Detail::Intermediate}) {
        int here = 0;
        for (const auto &ring : MapBasemap::rings(detail))
            if (ring.bounds.contains(p) && ring.points.containsPoint(p, Qt::OddEvenFill))
                here = std::max(here, ring.level);
        // Every detail agrees on places well away from any shore.
        if (detail != MapBasemap::Detail::Coarse && here != level)
            return -1;
        level = here;
    }
    return level;
}

} // namespace

class TestMapCanvas : public QObject
{
    Q_OBJECT

private slots:
    void projectionRoundTrips_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("origin") << 0.0 << 0.0;
        QTest::newRow("north-east") << 60.0 << 120.0;
        QTest::newRow("south-west") << -33.9 << -70.6;
        QTest::newRow("edge of the square") << MapProjection::kMaxLatitude << -180.0;
    }

    void projectionRoundTrips()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const QPointF world = MapProjection::project(latitude, longitude);
        QVERIFY(world.x() >= 0 && world.x() <= 1 && world.y() >= 0 && world.y() <= 1);
        QVERIFY(std::abs(MapProjection::latitudeAt(world.y()) - latitude) < 1e-9);
        QVERIFY(std::abs(MapProjection::longitudeAt(world.x()) - longitude) < 1e-9);
    }

    void projectionKnownValues()
    {
        QCOMPARE(MapProjection::project(0, 0), QPointF(0.5, 0.5));
        QCOMPARE(MapProjection::project(0, 180).x(), 1.0);
        // Beyond the square latitudes are held at its edge, not sent to infinity.
        QCOMPARE(MapProjection::project(90, 0).y(), MapProjection::project(89.9, 0).y());
        QVERIFY(std::abs(MapProjection::project(90, 0).y()) < 1e-9);
        QVERIFY(std::abs(MapProjection::project(-90, 0).y() - 1) < 1e-9);
    }

    void validCoordinates_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zero") << 0.0 << 0.0 << true;
        QTest::newRow("corners") << -90.0 << 180.0 << true;
        QTest::newRow("latitude 91") << 91.0 << 0.0 << false;
        QTest::newRow("longitude -181") << 0.0 << -181.0 << false;
        QTest::newRow("NaN latitude") << kNaN << 0.0 << false;
        QTest::newRow("NaN longitude") << 0.0 << kNaN << false;
        QTest::newRow("infinite") << kInf << 0.0 << false;
        QTest::newRow("minus infinite") << 0.0 << -kInf << false;
    }

    void validCoordinates()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, valid);
        QCOMPARE(MapProjection::isValidCoordinate(latitude, longitude), valid);
    }

    void regionsAreClampedToTheWorld_data()
    {
        QTest::addColumn<Region>("region");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<Region>("expected");
        const double top = MapProjection::kMaxLatitude;
        QTest::newRow("ordinary") << Region{48.85, 2.35, 0.5, 0.8} << true
                                  << Region{48.85, 2.35, 0.5, 0.8};
        QTest::newRow("wider than the world")
            << Region{10, 0, 20, 502.6} << true << Region{10, 0, 20, 360};
        QTest::newRow("negative spans") << Region{0, 0, -2, -4} << true << Region{0, 0, 2, 4};
        QTest::newRow("huge latitude spread")
            << Region{0, 30, 250, 10} << true << Region{0, 30, 2 * top, 10};
        QTest::newRow("moved inside the north")
            << Region{80, 0, 20, 10} << true << Region{top - 10, 0, 20, 10};
        QTest::newRow("centre beyond the square")
            << Region{89, 0, 0.02, 0.02} << true << Region{top - 0.01, 0, 0.02, 0.02};
        QTest::newRow("centre beyond the south")
            << Region{-90, 0, 1, 1} << true << Region{0.5 - top, 0, 1, 1};
        QTest::newRow("longitude wrapped") << Region{0, 190, 1, 1} << true << Region{0, -170, 1, 1};
        QTest::newRow("NaN centre") << Region{kNaN, 0, 1, 1} << false << Region{};
        QTest::newRow("infinite span") << Region{0, 0, 1, kInf} << false << Region{};
    }

    void regionsAreClampedToTheWorld()
    {
        QFETCH(Region, region);
        QFETCH(bool, shown);
        QFETCH(Region, expected);
        const auto got = MapProjection::clamped(region);
        QCOMPARE(got.has_value(), shown);
        if (!got)
            return;
        QVERIFY2(std::abs(got->latitude - expected.latitude) < 1e-9,
                 qPrintable(QString::number(got->latitude)));
        QVERIFY(std::abs(got->longitude - expected.longitude) < 1e-9);
        QVERIFY2(std::abs(got->latitudeSpan - expected.latitudeSpan) < 1e-9,
                 qPrintable(QString::number(got->latitudeSpan)));
        QVERIFY(std::abs(got->longitudeSpan - expected.longitudeSpan) < 1e-9);
    }

    void boundingRegions_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<bool>("found");
        QTest::addColumn<Region>("expected");
        QTest::newRow("none") << QList<QPointF>{} << false << Region{};
        QTest::newRow("only invalid")
            << QList<QPointF>{{91, 0}, {kNaN, 3}, {0, kInf}} << false << Region{};
        QTest::newRow("one point gets the minimum span")
            << QList<QPointF>{{52.5, 13.4}} << true << Region{52.5, 13.4, 0.02, 0.02};
        QTest::newRow("two points, grown")
            << QList<QPointF>{{10, 20}, {20, 40}} << true << Region{15, 30, 12, 24};
        QTest::newRow("invalid ones skipped")
            << QList<QPointF>{{10, 20}, {95, 0}, {20, 40}, {kNaN, kNaN}} << true
            << Region{15, 30, 12, 24};
        QTest::newRow("across the antimeridian")
            << QList<QPointF>{{-17, 178}, {-18, -179}} << true << Region{-17.5, 179.5, 1.2, 3.6};
        QTest::newRow("leaves out the widest gap")
            << QList<QPointF>{{0, -170}, {0, -50}, {0, 70}, {0, 170}} << true
            << Region{0, 70, 0.02, 288};
        QTest::newRow("grown past the world")
            << QList<QPointF>{{0, -154}, {0, -110}, {0, -66}, {0, -22},
                              {0, 22},   {0, 66},   {0, 110}, {0, 154}}
            << true << Region{0, 0, 0.02, 360};
    }

    void boundingRegions()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(bool, found);
        QFETCH(Region, expected);
        const auto got = MapProjection::boundingRegion(points, 1.2, 0.02);
        QCOMPARE(got.has_value(), found);
        if (!got)
            return;
        const QString text = QStringLiteral("%1 %2 %3 %4")
                                 .arg(got->latitude)
                                 .arg(got->longitude)
                                 .arg(got->latitudeSpan)
                                 .arg(got->longitudeSpan);
        QVERIFY2(std::abs(got->latitude - expected.latitude) < 1e-9, qPrintable(text));
        QVERIFY2(std::abs(MapProjection::wrappedLongitude(got->longitude - expected.longitude)) <
                     1e-9,
                 qPrintable(text));
        QVERIFY2(std::abs(got->latitudeSpan - expected.latitudeSpan) < 1e-9, qPrintable(text));
        QVERIFY2(std::abs(got->longitudeSpan - expected.longitudeSpan) < 1e-9, qPrintable(text));
    }

    void camerasFitTheirRegion_data()
    {
        QTest::addColumn<Region>("region");
        QTest::addColumn<double>("zoom");
        // A 1024 x 512 view: 360 degrees fill it at zoom 2; 0.02 degrees of latitude at the
        // equator are 512 pixels at about zoom 15.
        QTest::newRow("world") << Region{0, 0, 10, 360} << 2.0;
        QTest::newRow("wider than the world") << Region{0, 0, 10, 900} << 2.0;
        QTest::newRow("90 degrees wide") << Region{0, 0, 1, 90} << 4.0;
        QTest::newRow("a point") << Region{0, 0, 0, 0} << MapProjection::kMaxZoom;
    }

    void camerasFitTheirRegion()
    {
        QFETCH(Region, region);
        QFETCH(double, zoom);
        const QSizeF view(1024, 512);
        const auto camera = MapProjection::cameraFor(region, view, MapProjection::minimumZoom(view),
                                                     MapProjection::kMaxZoom);
        QVERIFY2(std::abs(camera.zoom - zoom) < 1e-9, qPrintable(QString::number(camera.zoom)));
        QCOMPARE(camera.latitude, region.latitude);
    }

    void cameraShowsTallRegionsWhole()
    {
        const QSizeF view(800, 340);
        const Region region{48, 11, 4, 0.5};
        const auto camera = MapProjection::cameraFor(region, view, 0, MapProjection::kMaxZoom);
        const double size = MapProjection::kTileSize * std::exp2(camera.zoom);
        const double north = MapProjection::project(50, 11).y() * size;
        const double south = MapProjection::project(46, 11).y() * size;
        QVERIFY(south - north <= view.height() + 1e-6);
        QVERIFY(south - north >= view.height() * 0.9);
    }

    void clippingKeepsWhatIsInside()
    {
        const QPolygonF square({{-10, -10}, {110, -10}, {110, 110}, {-10, 110}});
        const QPolygonF clipped = MapProjection::clipPolygon(square, QRectF(0, 0, 100, 100));
        QCOMPARE(clipped.boundingRect(), QRectF(0, 0, 100, 100));
        const QPolygonF outside({{200, 200}, {300, 200}, {300, 300}});
        QVERIFY(MapProjection::clipPolygon(outside, QRectF(0, 0, 100, 100)).isEmpty());
        const QPolygonF inside({{10, 10}, {20, 10}, {20, 20}});
        QCOMPARE(MapProjection::clipPolygon(inside, QRectF(0, 0, 100, 100)), inside);
    }

    void basemapKnowsLandFromWater_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("level");
        QTest::newRow("Sahara") << 23.0 << 10.0 << 1;
        QTest::newRow("Siberia") << 62.0 << 100.0 << 1;
        QTest::newRow("Brazil") << -10.0 << -50.0 << 1;
        QTest::newRow("Australia") << -25.0 << 135.0 << 1;
        QTest::newRow("Kamchatka, east of the date line's bins") << 56.0 << 159.5 << 1;
        QTest::newRow("Alaska, west of Greenwich in the data's 0..360") << 64.0 << -150.0 << 1;
        QTest::newRow("mid Atlantic") << 30.0 << -40.0 << 0;
        QTest::newRow("Pacific") << 0.0 << -150.0 << 0;
        QTest::newRow("Mediterranean") << 35.0 << 18.0 << 0;
        QTest::newRow("Caspian Sea, a lake") << 42.0 << 50.5 << 2;
        QTest::newRow("Lake Superior") << 47.7 << -87.5 << 2;
    }

    void basemapKnowsLandFromWater()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, level);
        QCOMPARE(levelAt(latitude, longitude), level);
    }

    void basemapRefusesOtherBytes()
    {
        QVERIFY(MapBasemap::parse({}).isEmpty());
        QVERIFY(MapBasemap::parse("KVCOAST1").isEmpty());
        QByteArray header("KVCOAST1\x01\x00\x00\x00", 12);
        // One ring announced with a million points, none there.
        QVERIFY(MapBasemap::parse(header + QByteArray("\x01\0\0\0\x40\x42\x0f\x00", 8)).isEmpty());
        QVERIFY(!MapBasemap::rings(MapBasemap::Detail::Coarse).isEmpty());
    }

    // Pins follow the camera, invalid ones are left out, and the scenes are written for a look.
    void pinsSitOnTheirCoordinates()
    {
        Screen s(sceneFile("MapPinsScene.qml"));
        QVERIFY(s.root());
        MapSurface *surface = s.surface();
        QVERIFY(surface);
        const QStringList shown = {"Paris", "Berlin", "Rome"};
        QCOMPARE(s.root()->property("shownPins").toList().size(), shown.size());
        for (const QString &name : shown) {
            auto pin = ScreenQuery::findItem(s.root(), "pin:" + name);
            QVERIFY2(pin, qPrintable(name));
            QVERIFY(pin->isVisible());
        }
        QVERIFY(!ScreenQuery::findItem(s.root(), "pin:beyond the pole"));
        QVERIFY(!ScreenQuery::findItem(s.root(), "pin:NaN"));

        // Every pin and the circle are in view after the fit.
        const auto centreOf = [&](const QString &name) {
            auto pin = ScreenQuery::findItem(s.root(), "pin:" + name);
            return pin->mapToItem(s.root(), QPointF(pin->width() / 2, pin->height() / 2));
        };
        const QRectF view(0, 0, 720, 420);
        for (const QString &name : shown)
            QVERIFY2(view.contains(centreOf(name)), qPrintable(name));
        const QPointF paris = surface->pointFor(48.8566, 2.3522);
        QVERIFY((centreOf("Paris") - paris).manhattanLength() <= 1);
        KitFixture::savePng(s.shown.window.get(), QStringLiteral("map-pins-europe"));

        // Dragging moves the pins with the land.
        const QPointF before = centreOf("Paris");
        surface->panBy(40, -25);
        QTRY_VERIFY((centreOf("Paris") - (before + QPointF(40, -25))).manhattanLength() <= 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void cameraMoves()
    {
        Screen s("MapCanvas { width: 800; height: 400 }", QSize(800, 400));
        MapSurface *surface = s.surface();
        QVERIFY(surface);

        // Zoomed out all the way, the whole world shows: as tall as this wide, short view,
        // and repeated east and west.
        surface->setZoom(-3);
        QCOMPARE(surface->zoom(), std::log2(400.0 / 256));
        QCOMPARE(surface->worldSize(), 400.0);
        QVERIFY(std::abs(surface->originY()) < 1e-6);
        // Nor is the view let past the north of the world.
        surface->setCamera({85, 0, 4});
        QVERIFY(std::abs(surface->originY()) < 1e-6);
        KitFixture::savePng(s.shown.window.get(), QStringLiteral("map-arctic"));

        // Zooming keeps the coordinate under the pointer in place.
        surface->setCamera({40, -3, 5});
        const QVariantMap under = surface->coordinateAt(600, 120);
        surface->zoomAround(1.5, 600, 120);
        const QPointF after =
            surface->pointFor(under["latitude"].toDouble(), under["longitude"].toDouble());
        QVERIFY((after - QPointF(600, 120)).manhattanLength() < 1e-6);
        QCOMPARE(surface->zoom(), 6.5);

        // Panning across the antimeridian wraps the longitude.
        surface->setCamera({0, 179, 6});
        surface->panBy(-surface->worldSize() * 4 / 360, 0);
        QVERIFY(std::abs(surface->centerLongitude() - -177) < 1e-6);

        // A region with a non-finite value leaves the camera as it was.
        const auto camera = surface->camera();
        QVERIFY(!surface->showRegion(std::nan(""), 0, 1, 1));
        QVERIFY(!surface->showRegion(0, 0, 1, std::numeric_limits<double>::infinity()));
        QCOMPARE(surface->camera(), camera);

        // The zoom buttons zoom around the centre.
        auto zoomIn = ScreenQuery::findItem(s.root(), "mapZoomIn");
        QVERIFY(ScreenQuery::clickItem(s.shown.window.get(), zoomIn));
        QTRY_COMPARE(surface->zoom(), camera.zoom + 1);

        // Flying ends where it was sent.
        surface->flyTo(-33.87, 151.21, 9);
        QTRY_VERIFY_WITH_TIMEOUT(!surface->flying(), kTryLimitMs);
        QVERIFY(std::abs(surface->centerLatitude() - -33.87) < 1e-6);
        QVERIFY(std::abs(surface->centerLongitude() - 151.21) < 1e-6);
        QCOMPARE(surface->zoom(), 9.0);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void scenes()
    {
        Screen world("MapCanvas { width: 900; height: 460 }", QSize(900, 460));
        QVERIFY(world.surface());
        world.surface()->setZoom(0);
        world.harness.settle();
        KitFixture::savePng(world.shown.window.get(), QStringLiteral("map-world"));

        // A map kept hidden until it has something to show (as pages do) is not drawn while
        // hidden, and draws the same picture once it shows.
        Screen later("MapCanvas { width: 900; height: 460; visible: false }", QSize(900, 460));
        QVERIFY(later.surface());
        later.surface()->setZoom(0);
        later.harness.settle();
        (void)ScreenHarness::grab(later.shown.window.get());
        later.root()->setVisible(true);
        QTRY_COMPARE(ScreenHarness::grab(later.shown.window.get()),
                     ScreenHarness::grab(world.shown.window.get()));

        Screen pacific(sceneFile("MapRouteScene.qml"));
        QVERIFY(pacific.surface());
        QVERIFY(std::abs(pacific.surface()->centerLongitude()) > 170);
        KitFixture::savePng(pacific.shown.window.get(), QStringLiteral("map-antimeridian"));

        Screen bay("MapCanvas { width: 720; height: 420; Component.onCompleted: showRegion(37.7, "
                   "-122.3, 1.2, 1.2) }");
        QVERIFY(bay.surface());
        KitFixture::savePng(bay.shown.window.get(), QStringLiteral("map-bay"));
        KORVANE_VERIFY_NO_QML_WARNINGS(world.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(later.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(pacific.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(bay.harness);
    }
};

QTEST_MAIN(TestMapCanvas)
#include "tst_MapCanvas.moc"

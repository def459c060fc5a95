#pragma once

#include "MapProjection.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The drawn part of the offline map (MapCanvas.qml wraps it with pins and gestures): the
// camera, the land from the built-in coastline data, circles and a polyline, and the
// conversions between coordinates and the item's pixels. The world repeats east and west,
// so the map pans across the antimeridian without an edge.
//
// The picture is drawn into one of two images of its own and handed to the scene graph as
// it is: a painted item's image is shared with its texture, so the first picture drawn at a
// new size went into a copy of a fresh image (on the software renderer a third of the map's
// first showing). Here the image being drawn is never the one on screen, so it is never
// copied, and after the first two pictures no fresh memory is taken.
class MapSurface : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double centerLatitude READ centerLatitude WRITE setCenterLatitude NOTIFY viewChanged)
    Q_PROPERTY(
        double centerLongitude READ centerLongitude WRITE setCenterLongitude NOTIFY viewChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY viewChanged)
    Q_PROPERTY(double minimumZoom READ minimumZoom NOTIFY viewChanged)
    Q_PROPERTY(double maximumZoom READ maximumZoom CONSTANT)
    // Where the world's north-west corner is drawn, and the world's width in pixels: an
    // overlay item is at originX + worldX * worldSize (plus whole worlds), originY + ... .
    Q_PROPERTY(double originX READ originX NOTIFY viewChanged)
    Q_PROPERTY(double originY READ originY NOTIFY viewChanged)
    Q_PROPERTY(double worldSize READ worldSize NOTIFY viewChanged)
    Q_PROPERTY(bool flying READ flying NOTIFY flyingChanged)
    Q_PROPERTY(bool animationsEnabled MEMBER m_animationsEnabled NOTIFY animationsEnabledChanged)

    Q_PROPERTY(QVariantList circles READ circles WRITE setCircles NOTIFY circlesChanged)
    Q_PROPERTY(QVariantList polyline READ polyline WRITE setPolyline NOTIFY polylineChanged)
    Q_PROPERTY(QColor polylineColor MEMBER m_polylineColor NOTIFY styleChanged)
    Q_PROPERTY(double polylineWidth MEMBER m_polylineWidth NOTIFY styleChanged)
    Q_PROPERTY(QColor landColor MEMBER m_landColor NOTIFY styleChanged)
    Q_PROPERTY(QColor waterColor MEMBER m_waterColor NOTIFY styleChanged)
    // Rounds the map's corners; what lies outside them is left transparent.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY styleChanged)

public:
    explicit MapSurface(QQuickItem *parent = nullptr);

    // Draws the map over the item's rectangle (item coordinates).
    void paint(QPainter *painter);

    [[nodiscard]] double centerLatitude() const { return m_camera.latitude; }
    [[nodiscard]] double centerLongitude() const { return m_camera.longitude; }
    [[nodiscard]] double zoom() const { return m_camera.zoom; }
    void setCenterLatitude(double latitude);
    void setCenterLongitude(double longitude);
    void setZoom(double zoom);
    [[nodiscard]] double minimumZoom() const;
    [[nodiscard]] double maximumZoom() const { return MapProjection::kMaxZoom; }
    [[nodiscard]] double originX() const;
    [[nodiscard]] double originY() const;
    [[nodiscard]] double worldSize() const;
    [[nodiscard]] bool flying() const { return m_flight.state() == QAbstractAnimation::Running; }

    [[nodiscard]] double radius() const { return m_radius; }
    void setRadius(double radius);

    [[nodiscard]] QVariantList circles() const { return m_circles; }
    void setCircles(const QVariantList &circles);
    [[nodiscard]] QVariantList polyline() const { return m_polyline; }
    void setPolyline(const QVariantList &polyline);

    // Moves the camera; non-finite values are ignored, the rest are held within the world and
    // the zoom range.
    void setCamera(const MapProjection::Camera &camera);
    [[nodiscard]] MapProjection::Camera camera() const { return m_camera; }

    // The entries (maps with "latitude" and "longitude", numbers or number texts) whose
    // coordinates are valid, in their order; everything else about them is kept.
    Q_INVOKABLE [[nodiscard]] QVariantList validEntries(const QVariantList &entries) const;
    // Pixel position of a coordinate, in the copy of the world nearest the view's centre.
    Q_INVOKABLE [[nodiscard]] QPointF pointFor(double latitude, double longitude) const;
    // {latitude, longitude} under a pixel.
    Q_INVOKABLE [[nodiscard]] QVariantMap coordinateAt(double x, double y) const;

    // Drags the map by a distance in pixels.
    Q_INVOKABLE void panBy(double dx, double dy);
    // Zooms by steps (one doubles the scale), keeping the coordinate under (x, y) in place.
    Q_INVOKABLE void zoomAround(double steps, double x, double y);
    // Shows a region (clamped to the world); false, with nothing changed, for a region with a
    // value that is not finite.
    Q_INVOKABLE bool showRegion(double latitude, double longitude, double latitudeSpan,
                                double longitudeSpan, bool animated = false);
    // Shows every valid coordinate of the entries, the circles (with their radii) and the
    // polyline, with spans grown by factor and at least minimumSpan degrees. False when
    // there is nothing to show.
    Q_INVOKABLE bool fitContent(const QVariantList &entries, double factor = 1.3,
                                double minimumSpan = 0.02, bool animated = false);
    // Flies to a coordinate (the zoom kept when zoom is not a number); jumps when animations
    // are off.
    Q_INVOKABLE void flyTo(double latitude, double longitude, double zoom);

signals:
    void viewChanged();
    void flyingChanged();
    void animationsEnabledChanged();
    void circlesChanged();
    void polylineChanged();
    void styleChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void moveTo(const MapProjection::Camera &target, bool animated);
    void show(const MapProjection::Region &region, bool animated);
    [[nodiscard]] QPointF centreWorld() const;

    MapProjection::Camera m_camera{0, 0, 1};
    // A region asked for before the item had a size: shown once it has one.
    std::optional<MapProjection::Region> m_pendingRegion;
    QVariantAnimation m_flight;
    MapProjection::Camera m_flightFrom;
    MapProjection::Camera m_flightTo;
    bool m_animationsEnabled = true;

    QVariantList m_circles;
    QVariantList m_polyline;
    QColor m_polylineColor{0x4c, 0xa8, 0xff};
    double m_polylineWidth = 3;
    QColor m_landColor{0x2c, 0x3a, 0x36};
    QColor m_waterColor{0x14, 0x1d, 0x2b};
    double m_radius = 0;

    // The two pictures: the scene graph shows m_pictures[m_shownPicture], the next one is
    // drawn into the other.
    QImage m_pictures[2];
    int m_shownPicture = 0;
};

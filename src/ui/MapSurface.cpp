#include "MapSurface.h"

#include "MapBasemap.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>
#include <numbers>

using MapProjection::Camera;

namespace {

constexpr double kMetresPerDegree = 111320;
// The shorelines of each detail are drawn from the world width at which the coarser ones
// start to look cut from straight lines.
constexpr double kLowDetailWorldSize = 2048;
constexpr double kIntermediateDetailWorldSize = 16384;

MapBasemap::Detail detailFor(double worldSize)
{
    if (worldSize < kLowDetailWorldSize)
        return MapBasemap::Detail::Coarse;
    if (worldSize < kIntermediateDetailWorldSize)
        return MapBasemap::Detail::Low;
    return MapBasemap::Detail::Intermediate;
}

std::optional<QPointF> coordinateOf(const QVariant &entry)
{
    const QVariantMap map = entry.toMap();
    bool latOk = false;
    bool lonOk = false;
    const double latitude = map.value(QStringLiteral("latitude")).toDouble(&latOk);
    const double longitude = map.value(QStringLiteral("longitude")).toDouble(&lonOk);
    if (!latOk || !lonOk || !MapProjection::isValidCoordinate(latitude, longitude))
        return std::nullopt;
    return QPointF(latitude, longitude);
}

bool finite(const Camera &camera)
{
    return std::isfinite(camera.latitude) && std::isfinite(camera.longitude) &&
           std::isfinite(camera.zoom);
}

} // namespace

MapSurface::MapSurface(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    m_flight.setStartValue(0.0);
    m_flight.setEndValue(1.0);
    m_flight.setDuration(900);
    m_flight.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_flight, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        const QPointF from = MapProjection::project(m_flightFrom.latitude, m_flightFrom.longitude);
        QPointF to = MapProjection::project(m_flightTo.latitude, m_flightTo.longitude);
        // The short way round.
        if (to.x() - from.x() > 0.5)
            to.rx() -= 1;
        else if (from.x() - to.x() > 0.5)
            to.rx() += 1;
        const QPointF at = from + (to - from) * t;
        // Rises to where both ends are in view when they are far apart, then comes down.
        const double distance = std::hypot(to.x() - from.x(), to.y() - from.y());
        const double both = distance > 0 && width() > 0
                                ? std::log2(width() / (distance * MapProjection::kTileSize))
                                : m_flightTo.zoom;
        const double dip = std::max(0.0, std::min(m_flightFrom.zoom, m_flightTo.zoom) - both);
        const double zoom = m_flightFrom.zoom + (m_flightTo.zoom - m_flightFrom.zoom) * t -
                            dip * std::sin(std::numbers::pi * t);
        setCamera({MapProjection::latitudeAt(at.y()), MapProjection::longitudeAt(at.x()), zoom});
    });
    connect(&m_flight, &QVariantAnimation::stateChanged, this, &MapSurface::flyingChanged);
    connect(this, &MapSurface::circlesChanged, this, [this] { update(); });
    connect(this, &MapSurface::polylineChanged, this, [this] { update(); });
    connect(this, &MapSurface::styleChanged, this, [this] { update(); });
    // A hidden map is not painted (pages keep maps hidden until they have something to show,
    // and the first picture reads the shorelines); it is painted when it shows.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update();
    });
}

double MapSurface::minimumZoom() const
{
    return MapProjection::minimumZoom(size());
}

double MapSurface::worldSize() const
{
    return MapProjection::kTileSize * std::exp2(m_camera.zoom);
}

QPointF MapSurface::centreWorld() const
{
    return MapProjection::project(m_camera.latitude, m_camera.longitude);
}

double MapSurface::originX() const
{
    return width() / 2 - centreWorld().x() * worldSize();
}

double MapSurface::originY() const
{
    return height() / 2 - centreWorld().y() * worldSize();
}

void MapSurface::setCamera(const Camera &camera)
{
    if (!finite(camera))
        return;
    Camera next;
    next.zoom = std::clamp(camera.zoom, minimumZoom(), maximumZoom());
    next.longitude = MapProjection::wrappedLongitude(camera.longitude);
    // North and south the world ends: the view stays inside it when it can.
    const double size = MapProjection::kTileSize * std::exp2(next.zoom);
    const double half = height() / 2 / size;
    double y = MapProjection::project(camera.latitude, 0).y();
    y = 2 * half >= 1 ? 0.5 : std::clamp(y, half, 1 - half);
    next.latitude = MapProjection::latitudeAt(y);
    if (next == m_camera)
        return;
    m_camera = next;
    emit viewChanged();
    update();
}

void MapSurface::setCenterLatitude(double latitude)
{
    setCamera({latitude, m_camera.longitude, m_camera.zoom});
}

void MapSurface::setCenterLongitude(double longitude)
{
    setCamera({m_camera.latitude, longitude, m_camera.zoom});
}

void MapSurface::setZoom(double zoom)
{
    setCamera({m_camera.latitude, m_camera.longitude, zoom});
}

void MapSurface::setRadius(double radius)
{
    radius = std::isfinite(radius) ? std::max(0.0, radius) : 0.0;
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit styleChanged();
}

void MapSurface::setCircles(const QVariantList &circles)
{
    if (circles == m_circles)
        return;
    m_circles = circles;
    emit circlesChanged();
}

void MapSurface::setPolyline(const QVariantList &polyline)
{
    if (polyline == m_polyline)
        return;
    m_polyline = polyline;
    emit polylineChanged();
}

void MapSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    update();
    const Camera before = m_camera;
    m_camera = {};
    m_camera.zoom = -1; // differs from any camera, so the held one is applied and announced
    setCamera(before);
    emit viewChanged();
    if (m_pendingRegion && width() > 0 && height() > 0)
        show(*m_pendingRegion, false);
}

QVariantList MapSurface::validEntries(const QVariantList &entries) const
{
    QVariantList valid;
    for (const QVariant &entry : entries)
        if (coordinateOf(entry))
            valid.append(entry);
    return valid;
}

QPointF MapSurface::pointFor(double latitude, double longitude) const
{
    const QPointF world = MapProjection::project(latitude, longitude);
    const double size = worldSize();
    double x = originX() + world.x() * size;
    x -= std::round((x - width() / 2) / size) * size;
    return {x, originY() + world.y() * size};
}

QVariantMap MapSurface::coordinateAt(double x, double y) const
{
    const double size = worldSize();
    const double worldX = (x - originX()) / size;
    const double worldY = std::clamp((y - originY()) / size, 0.0, 1.0);
    return {{QStringLiteral("latitude"), MapProjection::latitudeAt(worldY)},
            {QStringLiteral("longitude"),
             MapProjection::wrappedLongitude(MapProjection::longitudeAt(worldX))}};
}

void MapSurface::panBy(double dx, double dy)
{
    m_flight.stop();
    m_pendingRegion.reset();
    const double size = worldSize();
    const QPointF world = centreWorld() - QPointF(dx, dy) / size;
    setCamera({MapProjection::latitudeAt(std::clamp(world.y(), 0.0, 1.0)),
               MapProjection::longitudeAt(world.x()), m_camera.zoom});
}

void MapSurface::zoomAround(double steps, double x, double y)
{
    if (!std::isfinite(steps) || !std::isfinite(x) || !std::isfinite(y))
        return;
    m_flight.stop();
    const double before = worldSize();
    const QPointF anchor((x - originX()) / before, (y - originY()) / before);
    const double zoom = std::clamp(m_camera.zoom + steps, minimumZoom(), maximumZoom());
    const double after = MapProjection::kTileSize * std::exp2(zoom);
    // The anchor stays under (x, y): the centre is that far from it at the new scale.
    const QPointF centre = anchor + QPointF(width() / 2 - x, height() / 2 - y) / after;
    setCamera({MapProjection::latitudeAt(std::clamp(centre.y(), 0.0, 1.0)),
               MapProjection::longitudeAt(centre.x()), zoom});
}

bool MapSurface::showRegion(double latitude, double longitude, double latitudeSpan,
                            double longitudeSpan, bool animated)
{
    const auto region = MapProjection::clamped({latitude, longitude, latitudeSpan, longitudeSpan});
    if (!region)
        return false;
    show(*region, animated);
    return true;
}

void MapSurface::show(const MapProjection::Region &region, bool animated)
{
    if (width() <= 0 || height() <= 0) {
        m_pendingRegion = region;
        return;
    }
    m_pendingRegion.reset();
    moveTo(MapProjection::cameraFor(region, size(), minimumZoom(), maximumZoom()), animated);
}

bool MapSurface::fitContent(const QVariantList &entries, double factor, double minimumSpan,
                            bool animated)
{
    QList<QPointF> points;
    for (const QVariant &entry : entries)
        if (const auto at = coordinateOf(entry))
            points.append(*at);
    for (const QVariant &entry : m_polyline)
        if (const auto at = coordinateOf(entry))
            points.append(*at);
    for (const QVariant &entry : m_circles) {
        const auto at = coordinateOf(entry);
        if (!at)
            continue;
        const double radius = entry.toMap().value(QStringLiteral("radius")).toDouble();
        const double dLat = std::isfinite(radius) ? std::abs(radius) / kMetresPerDegree : 0;
        const double dLon = dLat / std::max(0.01, std::cos(at->x() * std::numbers::pi / 180));
        points.append({std::min(90.0, at->x() + dLat), at->y()});
        points.append({std::max(-90.0, at->x() - dLat), at->y()});
        points.append({at->x(), MapProjection::wrappedLongitude(at->y() + std::min(dLon, 179.0))});
        points.append({at->x(), MapProjection::wrappedLongitude(at->y() - std::min(dLon, 179.0))});
    }
    const auto region = MapProjection::boundingRegion(points, factor, minimumSpan);
    if (!region)
        return false;
    show(*region, animated);
    return true;
}

void MapSurface::flyTo(double latitude, double longitude, double zoom)
{
    if (!MapProjection::isValidCoordinate(latitude, longitude))
        return;
    moveTo({latitude, longitude, std::isfinite(zoom) ? zoom : m_camera.zoom}, true);
}

void MapSurface::moveTo(const Camera &target, bool animated)
{
    m_flight.stop();
    if (!animated || !m_animationsEnabled || !isVisible() || width() <= 0) {
        setCamera(target);
        return;
    }
    m_flightFrom = m_camera;
    m_flightTo = target;
    m_flightTo.zoom = std::clamp(target.zoom, minimumZoom(), maximumZoom());
    m_flight.start();
}

QSGNode *MapSurface::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QSize size(qRound(width()), qRound(height()));
    QQuickWindow *shownIn = window();
    if (size.isEmpty() || !shownIn) {
        delete oldNode;
        return nullptr;
    }
    // A hidden map is not drawn (its first picture reads the shorelines); showing it asks
    // for a picture.
    if (!isVisible())
        return oldNode;
    const QSize pixels = size * shownIn->effectiveDevicePixelRatio();
    // Square corners cover every pixel: an opaque picture, which nothing behind shows through.
    const bool opaque = m_radius == 0;
    const QImage::Format format =
        opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    QImage &picture = m_pictures[1 - m_shownPicture];
    if (picture.size() != pixels || picture.format() != format)
        picture = QImage(pixels, format);
    {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.scale(double(pixels.width()) / size.width(),
                      double(pixels.height()) / size.height());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), size), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paint(&painter);
    }
    QSGTexture *texture = shownIn->createTextureFromImage(
        picture, opaque ? QQuickWindow::TextureIsOpaque : QQuickWindow::CreateTextureOptions());
    if (!texture)
        return oldNode;
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = shownIn->createImageNode();
        node->setOwnsTexture(true);
    }
    // Replacing the texture lets go of the picture shown until now: the next one is drawn
    // into it without a copy.
    node->setTexture(texture);
    node->setRect(QRectF(QPointF(), size));
    node->setSourceRect(QRectF(QPointF(), pixels));
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    m_shownPicture = 1 - m_shownPicture;
    return node;
}

void MapSurface::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    const QRectF view = boundingRect();
    if (m_radius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(view, m_radius, m_radius);
        painter->setClipPath(corners);
    }
    painter->fillRect(view, m_waterColor);
    const double size = worldSize();
    if (view.isEmpty() || !(size > 0))
        return;
    const double ox = originX();
    const double oy = originY();
    const QRectF visibleWorld((view.left() - ox) / size, (view.top() - oy) / size,
                              view.width() / size, view.height() / size);
    const auto &rings = MapBasemap::rings(detailFor(size));
    // Each level's rings go into one path: shared bin edges then leave no antialiased seams.
    QPainterPath levels[4];
    for (auto &path : levels)
        path.setFillRule(Qt::WindingFill);
    const QRectF clipRect = view.adjusted(-4, -4, 4, 4);
    const int firstCopy = int(std::floor(visibleWorld.left()));
    const int lastCopy = int(std::floor(visibleWorld.right()));
    for (int copy = firstCopy; copy <= lastCopy; ++copy) {
        const QRectF inCopy = visibleWorld.translated(-copy, 0);
        const QTransform toPixels(size, 0, 0, size, ox + copy * size, oy);
        for (const MapBasemap::Ring &ring : rings) {
            if (ring.level < 1 || ring.level > 4 || !ring.bounds.intersects(inCopy))
                continue;
            QPolygonF polygon = toPixels.map(ring.points);
            const QRectF pixels = toPixels.mapRect(ring.bounds);
            if (pixels.width() > 4 * view.width() || pixels.height() > 4 * view.height())
                polygon = MapProjection::clipPolygon(polygon, clipRect);
            if (polygon.size() >= 3)
                levels[ring.level - 1].addPolygon(polygon);
        }
    }
    painter->setPen(Qt::NoPen);
    for (int level = 0; level < 4; ++level) {
        painter->setBrush(level % 2 == 0 ? m_landColor : m_waterColor);
        painter->drawPath(levels[level]);
    }

    if (!m_polyline.isEmpty()) {
        QPainterPath line;
        bool started = false;
        double previousLongitude = 0;
        double previousX = 0;
        for (const QVariant &entry : m_polyline) {
            const auto at = coordinateOf(entry);
            if (!at)
                continue;
            QPointF point = pointFor(at->x(), at->y());
            if (!started) {
                line.moveTo(point);
                started = true;
            } else {
                // Across the antimeridian the line goes on in the next copy of the world.
                double delta = at->y() - previousLongitude;
                delta -= 360 * std::round(delta / 360);
                point.setX(previousX + delta / 360 * size);
                line.lineTo(point);
            }
            previousLongitude = at->y();
            previousX = point.x();
        }
        QPen pen(m_polylineColor, m_polylineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(line);
    }

    for (const QVariant &entry : m_circles) {
        const auto at = coordinateOf(entry);
        if (!at)
            continue;
        const QVariantMap circle = entry.toMap();
        const double metres = circle.value(QStringLiteral("radius")).toDouble();
        if (!std::isfinite(metres) || metres < 0)
            continue;
        const double radius =
            std::min(metres * MapProjection::worldUnitsPerMetre(at->x()) * size, 1e5);
        const QColor fill =
            circle.value(QStringLiteral("color"), QColor(76, 168, 255, 60)).value<QColor>();
        const QColor border =
            circle.value(QStringLiteral("borderColor"), QColor(76, 168, 255)).value<QColor>();
        painter->setPen(QPen(border, circle.value(QStringLiteral("borderWidth"), 1.5).toDouble()));
        painter->setBrush(fill);
        painter->drawEllipse(pointFor(at->x(), at->y()), radius, radius);
    }
}

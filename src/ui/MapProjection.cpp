#include "MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MapProjection {

namespace {

constexpr double kPi = std::numbers::pi;

double radians(double degrees)
{
    return degrees * kPi / 180;
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

} // namespace

bool isValidCoordinate(double latitude, double longitude)
{
    // Comparisons with NaN are false, so NaN fails here as infinities do.
    return std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

QPointF project(double latitude, double longitude)
{
    const double lat = radians(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / kPi) / 2;
    return {(longitude + 180) / 360, y};
}

double latitudeAt(double worldY)
{
    return degrees(std::atan(std::sinh(kPi * (1 - 2 * worldY))));
}

double longitudeAt(double worldX)
{
    return worldX * 360 - 180;
}

double wrappedLongitude(double longitude)
{
    if (!std::isfinite(longitude))
        return longitude;
    double wrapped = std::fmod(longitude + 180, 360);
    if (wrapped < 0)
        wrapped += 360;
    return wrapped - 180;
}

std::optional<Region> clamped(const Region &region)
{
    if (!std::isfinite(region.latitude) || !std::isfinite(region.longitude) ||
        !std::isfinite(region.latitudeSpan) || !std::isfinite(region.longitudeSpan))
        return std::nullopt;
    Region out;
    out.longitude = wrappedLongitude(region.longitude);
    out.longitudeSpan = std::min(std::abs(region.longitudeSpan), 360.0);
    // A span taller than the square is cut to it; a shorter one is moved inside it whole.
    const double half = std::min(std::abs(region.latitudeSpan) / 2, kMaxLatitude);
    out.latitude = std::clamp(region.latitude, half - kMaxLatitude, kMaxLatitude - half);
    out.latitudeSpan = 2 * half;
    return out;
}

std::optional<Region> boundingRegion(const QList<QPointF> &latitudeLongitude, double factor,
                                     double minimumSpan)
{
    QList<double> longitudes;
    double south = 0;
    double north = 0;
    for (const QPointF &p : latitudeLongitude) {
        if (!isValidCoordinate(p.x(), p.y()))
            continue;
        if (longitudes.isEmpty()) {
            south = north = p.x();
        } else {
            south = std::min(south, p.x());
            north = std::max(north, p.x());
        }
        longitudes.append(p.y());
    }
    if (longitudes.isEmpty())
        return std::nullopt;
    std::sort(longitudes.begin(), longitudes.end());
    // The widest gap between neighbouring longitudes is what the region leaves out: the one
    // across the antimeridian gives the plain west-to-east extent, any other a region that
    // crosses the antimeridian.
    double west = longitudes.first();
    double east = longitudes.last();
    double widestGap = 360 - (east - west);
    for (qsizetype i = 1; i < longitudes.size(); ++i) {
        const double gap = longitudes[i] - longitudes[i - 1];
        if (gap > widestGap) {
            widestGap = gap;
            west = longitudes[i];
            east = longitudes[i - 1] + 360;
        }
    }
    Region region;
    region.latitude = (south + north) / 2;
    region.longitude = (west + east) / 2;
    region.latitudeSpan = std::max((north - south) * factor, minimumSpan);
    region.longitudeSpan = std::max((east - west) * factor, minimumSpan);
    return clamped(region);
}

double minimumZoom(QSizeF view)
{
    // The whole world fits both ways: a wide, short map repeats it east and west rather than
    // keep its north and south out of reach.
    const double side = std::min(view.width(), view.height());
    if (!(side > kTileSize))
        return 0;
    return std::log2(side / kTileSize);
}

Camera cameraFor(const Region &region, QSizeF view, double minZoom, double maxZoom)
{
    const auto fit = clamped(region);
    if (!fit)
        return {};
    const double centreY = project(fit->latitude, 0).y();
    const double northY = project(fit->latitude + fit->latitudeSpan / 2, 0).y();
    const double southY = project(fit->latitude - fit->latitudeSpan / 2, 0).y();
    // Centred on the region's centre, so the taller of its two halves decides.
    const double height = 2 * std::max(centreY - northY, southY - centreY);
    const double width = fit->longitudeSpan / 360;
    double zoom = maxZoom;
    if (width > 0 && view.width() > 0)
        zoom = std::min(zoom, std::log2(view.width() / (width * kTileSize)));
    if (height > 0 && view.height() > 0)
        zoom = std::min(zoom, std::log2(view.height() / (height * kTileSize)));
    return {fit->latitude, fit->longitude, std::clamp(zoom, minZoom, std::max(minZoom, maxZoom))};
}

double worldUnitsPerMetre(double latitude)
{
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
    return 1 / (kEarthCircumference * std::cos(radians(lat)));
}

QPolygonF clipPolygon(const QPolygonF &polygon, const QRectF &rect)
{
    QPolygonF current = polygon;
    // Each edge of the rectangle in turn: which side is inside, and where a segment crosses.
    for (int edge = 0; edge < 4 && !current.isEmpty(); ++edge) {
        const auto inside = [&](const QPointF &p) {
            switch (edge) {
            case 0:
                return p.x() >= rect.left();
            case 1:
                return p.x() <= rect.right();
            case 2:
                return p.y() >= rect.top();
            default:
                return p.y() <= rect.bottom();
            }
        };
        const auto cross = [&](const QPointF &a, const QPointF &b) {
            double t = 0;
            switch (edge) {
            case 0:
                t = (rect.left() - a.x()) / (b.x() - a.x());
                break;
            case 1:
                t = (rect.right() - a.x()) / (b.x() - a.x());
                break;
            case 2:
                t = (rect.top() - a.y()) / (b.y() - a.y());
                break;
            default:
                t = (rect.bottom() - a.y()) / (b.y() - a.y());
                break;
            }
            return a + (b - a) * t;
        };
        QPolygonF next;
        next.reserve(current.size() + 4);
        for (qsizetype i = 0; i < current.size(); ++i) {
            const QPointF &a = current[(i + current.size() - 1) % current.size()];
            const QPointF &b = current[i];
            if (inside(b)) {
                if (!inside(a))
                    next.append(cross(a, b));
                next.append(b);
            } else if (inside(a)) {
                next.append(cross(a, b));
            }
        }
        current = std::move(next);
    }
    return current;
}

} // namespace MapProjection

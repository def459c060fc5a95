#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The arithmetic of the map item: Web Mercator between degrees and world units (the whole
// world is the square 0..1 in x and y, north at y = 0), regions, cameras and clipping. Pure
// functions, safe on any thread.
namespace MapProjection {

// The latitude at which the Mercator square ends (north and south).
inline constexpr double kMaxLatitude = 85.05112877980659;
// The world's width in pixels at zoom 0; each zoom step doubles it.
inline constexpr double kTileSize = 256;
inline constexpr double kMaxZoom = 19;
// The Earth's equatorial circumference, for radii given in metres.
inline constexpr double kEarthCircumference = 40075016.686;

// Finite, latitude within ±90, longitude within ±180.
[[nodiscard]] bool isValidCoordinate(double latitude, double longitude);

// World units of a coordinate; latitudes beyond the Mercator square are held at its edge.
[[nodiscard]] QPointF project(double latitude, double longitude);
[[nodiscard]] double latitudeAt(double worldY);
[[nodiscard]] double longitudeAt(double worldX);

// A longitude moved into -180..180 by whole turns.
[[nodiscard]] double wrappedLongitude(double longitude);

// What a map shows: a centre and the degrees it spans in each direction.
struct Region
{
    double latitude = 0;
    double longitude = 0;
    double latitudeSpan = 0;
    double longitudeSpan = 0;
    friend bool operator==(const Region &, const Region &) = default;
};

// A region a map can show: no span wider than the world (at most 360 degrees of longitude,
// the Mercator square's height of latitude), the region moved north or south to lie inside
// the square, spans not negative, the centre's longitude wrapped. None when a value is not
// finite.
[[nodiscard]] std::optional<Region> clamped(const Region &region);

// The smallest region holding every valid coordinate, each given as (latitude, longitude),
// across the antimeridian when that is narrower; its spans grown by factor and at least
// minimumSpan. Invalid coordinates are skipped; none when none is left.
[[nodiscard]] std::optional<Region> boundingRegion(const QList<QPointF> &latitudeLongitude,
                                                   double factor, double minimumSpan);

struct Camera
{
    double latitude = 0;
    double longitude = 0;
    double zoom = 0;
    friend bool operator==(const Camera &, const Camera &) = default;
};

// The camera that shows all of a (clamped) region in a view of that size: centred on it, at
// the largest zoom within minZoom..maxZoom at which the region fits.
[[nodiscard]] Camera cameraFor(const Region &region, QSizeF view, double minZoom, double maxZoom);

// The smallest zoom: the one at which the whole world just fits in the view, as wide as it
// or as tall (zoom 0 for a view smaller than the world at zoom 0).
[[nodiscard]] double minimumZoom(QSizeF view);

// The world units of one metre at a latitude (the Mercator scale grows towards the poles).
[[nodiscard]] double worldUnitsPerMetre(double latitude);

// The part of a closed polygon inside a rectangle (Sutherland-Hodgman), so fills of huge
// polygons stay within what a painter can rasterise.
[[nodiscard]] QPolygonF clipPolygon(const QPolygonF &polygon, const QRectF &rect);

} // namespace MapProjection

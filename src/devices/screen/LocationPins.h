#pragma once

#include "MapProjection.h"
#include "SQLResult.h"

#include <QList>
#include <QString>

// The pins of the photo-location map, derived from the location query's result (columns
// "Latitude", "Longitude" and, if present, "Photo"; one row per photo, newest first).
namespace LocationPins {

struct Pin
{
    QString id; // the row's position in the result, in decimal
    double latitude = 0;
    double longitude = 0;
    QString label; // the photo's file name, or "Photo"
    friend bool operator==(const Pin &, const Pin &) = default;
};

// Pins shown on the map at most; the count and the region use all of them.
inline constexpr int kShownPins = 400;

// One pin per row whose coordinate cells both read as numbers in the C locale within ±90 and
// ±180, in row order. No pins when either coordinate column is missing.
[[nodiscard]] QList<Pin> pins(const SQLResult &result);

// The region the map starts at: centred between the extremes, each span 1.4 times the
// extent and at least 0.02 degrees; with no pins, latitude 37.33, longitude -122.03, 5
// degrees each way.
[[nodiscard]] MapProjection::Region initialRegion(const QList<Pin> &pins);

} // namespace LocationPins

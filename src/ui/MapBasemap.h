#pragma once

#include <QByteArray>
#include <QList>
#include <QPolygonF>
#include <QRectF>

// The land of the offline map: closed shoreline rings in world units (see MapProjection),
// converted at build time from the coastline data the dependency script installs and built
// into the program. Painted level by level (land, lake, island in a lake, pond), they give
// the map's land and water.
namespace MapBasemap {

struct Ring
{
    int level = 0; // odd levels are land, even ones water
    QPolygonF points;
    QRectF bounds;
};

enum class Detail { Coarse, Low, Intermediate };

// The rings of one detail, read once on first use (from any thread); empty when the data
// is missing from the build.
[[nodiscard]] const QList<Ring> &rings(Detail detail);

// Reads the coarser details on a pool thread, so that the first map the user opens finds
// them read instead of reading them while it draws.
void warmUp();

// Rings from the packed form written by the build's converter; empty when the bytes are
// not that form or are cut short.
[[nodiscard]] QList<Ring> parse(const QByteArray &bytes);

} // namespace MapBasemap

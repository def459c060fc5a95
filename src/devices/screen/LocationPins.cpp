#include "LocationPins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace LocationPins {

namespace {

// The whole cell as a floating-point number in the C locale, whatever the user's locale.
std::optional<double> number(const QString &cell)
{
    const QByteArray text = cell.toLatin1();
    if (text.isEmpty() || cell.size() != text.size())
        return std::nullopt;
    double value = 0;
    const char *end = text.constData() + text.size();
    const auto [at, error] = std::from_chars(text.constData(), end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

QList<Pin> pins(const SQLResult &result)
{
    const qsizetype latColumn = result.columns.indexOf(QStringLiteral("Latitude"));
    const qsizetype lonColumn = result.columns.indexOf(QStringLiteral("Longitude"));
    const qsizetype photoColumn = result.columns.indexOf(QStringLiteral("Photo"));
    QList<Pin> out;
    if (latColumn < 0 || lonColumn < 0)
        return out;
    for (qsizetype i = 0; i < result.rows.size(); ++i) {
        const QStringList &row = result.rows[i];
        if (row.size() < std::max(latColumn, lonColumn) + 1)
            continue;
        const auto latitude = number(row[latColumn]);
        const auto longitude = number(row[lonColumn]);
        // NaN and infinities fail these comparisons too.
        if (!latitude || !longitude || !(std::abs(*latitude) <= 90) ||
            !(std::abs(*longitude) <= 180))
            continue;
        const QString label = photoColumn >= 0 && photoColumn < row.size()
                                  ? row[photoColumn]
                                  : QStringLiteral("Photo");
        out.append({QString::number(i), *latitude, *longitude, label});
    }
    return out;
}

MapProjection::Region initialRegion(const QList<Pin> &pins)
{
    if (pins.isEmpty())
        return {37.33, -122.03, 5, 5};
    double south = pins.first().latitude;
    double north = south;
    double west = pins.first().longitude;
    double east = west;
    for (const Pin &pin : pins) {
        south = std::min(south, pin.latitude);
        north = std::max(north, pin.latitude);
        west = std::min(west, pin.longitude);
        east = std::max(east, pin.longitude);
    }
    return {(south + north) / 2, (west + east) / 2, std::max((north - south) * 1.4, 0.02),
            std::max((east - west) * 1.4, 0.02)};
}

} // namespace LocationPins

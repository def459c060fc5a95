#pragma once

#include <QString>

#include <optional>

// A position as a camera writes it: degrees, minutes and seconds with N/S and E/W references
// from the signs, and the altitude when there is one. A coordinate that is not finite is
// written as a floating-point tag, the way a broken writer leaves it.
struct PhotoPosition
{
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;
};

// Writes a small JPEG (side pixels square), with the position when one is given. False when
// it could not be written.
bool writeGeoTaggedJpeg(const QString &path, const std::optional<PhotoPosition> &position,
                        int side = 16);

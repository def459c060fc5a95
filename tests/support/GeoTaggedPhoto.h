#pragma once

#include <QByteArray>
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

// The JPEG's bytes with a comment segment of padding bytes after its application segments: a
// small picture made as large as a real one (a gallery takes a picture under 30,000 bytes for
// an app's icon), a valid file all the same.
[[nodiscard]] QByteArray paddedJpeg(const QByteArray &jpeg, int padding = 36000);

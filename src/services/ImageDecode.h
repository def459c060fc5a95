#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures decoded for display: the orientation the camera recorded is applied, large
// pictures are read scaled down so that their longer side is at most largestSide (0 keeps
// the full size), and HEIC/HEIF, which Qt cannot read here, goes through libheif. Only
// regular files are read, and at most maxFileBytes of them. A null image when the bytes are
// no picture. Blocks; safe on any thread.
namespace ImageDecode {

constexpr qint64 maxFileBytes = qint64(512) * 1024 * 1024;

[[nodiscard]] QImage fromFile(const QString &path, int largestSide);
[[nodiscard]] QImage fromBytes(const QByteArray &bytes, int largestSide);

} // namespace ImageDecode

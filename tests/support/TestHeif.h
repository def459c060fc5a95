#pragma once

#include <QByteArray>
#include <QString>

// Writes a small HEIF picture of one grey, with an Exif block ("Exif\0\0" and a TIFF stream)
// when one is given. False when this build has no libheif or libheif no HEVC encoder; the
// caller skips then.
bool writeTestHeif(const QString &path, int width, int height, const QByteArray &exifBlock = {});

#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The HEIF bytes of picture, with thumbnail as its own thumbnail of at most thumbnailSide
// when that is above 0 (as phones write one), and an Exif block when one is given. fast: the
// encoder's quickest setting, for large pictures. Empty when this build has no libheif or
// libheif no HEVC encoder.
[[nodiscard]] QByteArray heifBytes(const QImage &picture, const QImage &thumbnail = {},
                                   int thumbnailSide = 0, const QByteArray &exifBlock = {},
                                   bool fast = false);

// Writes a small HEIF picture of one grey, with an Exif block ("Exif\0\0" and a TIFF stream)
// when one is given. False when this build has no libheif or libheif no HEVC encoder; the
// caller skips then.
bool writeTestHeif(const QString &path, int width, int height, const QByteArray &exifBlock = {});

// The HEIF bytes with the size box ("ispe") that says own saying declared instead, as a crafted
// file may; empty when no box says own.
[[nodiscard]] QByteArray withDeclaredSize(QByteArray heif, QSize own, QSize declared);

// A HEIF picture of one grey, width x height, whose boxes declare declared. Empty when this
// build has no libheif or libheif no HEVC encoder.
[[nodiscard]] QByteArray testHeifDeclaring(int width, int height, QSize declared);

// A HEIF picture as phones write one: the picture (grey) and its own thumbnail of at most
// thumbnailSide (red, so a reader can tell which one it got). With a declared size, the
// picture's boxes say that size instead of its own, as a crafted file may. False as above.
bool writeTestHeifWithThumbnail(const QString &path, int width, int height, int thumbnailSide,
                                QSize declared = {});

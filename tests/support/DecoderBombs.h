#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Small files that claim or hold far more work than they look like, for the tests and benches
// of the decoding process. Each is made in a moment from a few kilobytes.

// A HEIC whose coded picture is 8000 x 7990 pixels of one grey (the fixture of 15 KB) while
// its boxes declare declared: decoding it takes the decoder 9 to 13 s and over 500 MB whatever
// the boxes say. Empty when the fixture can't be read.
[[nodiscard]] QByteArray lyingHeic(QSize declared);

// A PNG whose header declares size, with a few bytes of picture data: refused (or not) from
// its header alone.
[[nodiscard]] QByteArray pngDeclaring(QSize size);

// A Motion-JPEG MP4 of two frames of 64 x 48 whose container declares container and whose
// frames declare frames as their size (a decoder makes frames of that size).
[[nodiscard]] QByteArray mjpegMp4Declaring(QSize container, QSize frames);

// The same as a QuickTime movie of PNG frames (as screen recorders write them), made with
// ffmpeg; empty when ffmpeg is missing.
[[nodiscard]] QByteArray pngMovDeclaring(QSize container, QSize frames);

// A small PNG carrying textBytes of text in chunks text chunks (tEXt), each whole and valid,
// before its picture.
[[nodiscard]] QByteArray pngWithText(qint64 textBytes, int chunks);

// A small PNG whose XMP packet holds count distinct properties (the XMP toolkit's parse grows
// much faster than the packet: 82 s for 100,000).
[[nodiscard]] QByteArray pngWithXmpProperties(int count);

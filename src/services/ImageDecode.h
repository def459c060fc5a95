#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures decoded for display: the orientation the camera recorded is applied, large
// pictures are read scaled down so that their longer side is at most largestSide (0 keeps
// the full size), and HEIC/HEIF, which Qt cannot read here, goes through libheif. Only
// regular files are read, and at most maxFileBytes of them. A null image when the bytes are
// no picture. Blocks; safe on any thread.
//
// Every decode stays within decodeBudget bytes of working memory, judged from the picture's
// header before any pixel is decoded: a small file may declare a huge picture (a progressive
// JPEG of 20000 x 20000 makes the decoder hold every coefficient of it, 2.4 GB, even for a
// thumbnail), and such a picture is refused (a null image) instead. What a reader can't tell
// beforehand is bounded by the reader's own allocation limit.
//
// Time is bounded the same way: a JPEG the decoder holds whole (progressive, or with its
// components in separate scans) has every one of its scans decoded over all the blocks of the
// scan's components, even a scan that carries no data, so a file of 500 KB with 20000 empty
// scans kept a decoder busy for minutes. Its scans are counted before decoding, and a picture
// with more than maxJpegScans of them, or whose scans together visit more than
// maxJpegScanBlocks blocks of 8 x 8 pixels, is refused (a null image, shown as unreadable).
// Ordinary pictures have about ten scans, together a few dozen passes over a picture of up to
// the decode budget's size at most.
//
// Every format is held to one pixel budget, judged from its header before a byte of the
// picture is decoded: the pixels the decoder makes (a JPEG's at the scale it is read, any other
// picture's whole) are at most maxPixels, and for a thumbnail (largestSide at most
// thumbnailSide) at most maxThumbnailPixels. HEIC's decoder is costly (a picture of 8000 x 7990
// took 9 to 13 s of processor time and 530 MB): for a thumbnail the file's own thumbnail is
// taken where it has one, as phones write, and libheif's own limit on each side is set too.
namespace ImageDecode {

constexpr qint64 maxFileBytes = qint64(512) * 1024 * 1024;
constexpr qint64 decodeBudget = qint64(256) * 1024 * 1024;
// A phone's largest pictures (48 megapixels, 8064 x 6048) and a little more.
constexpr qint64 maxPixels = qint64(50) * 1000 * 1000;
constexpr int thumbnailSide = 512;
// A screenshot of a large screen; a camera's JPEG is read at an eighth of its size for a
// thumbnail, so pictures of up to a gigapixel stay within it.
constexpr qint64 maxThumbnailPixels = qint64(16) * 1000 * 1000;
constexpr int maxSide = 32768;
constexpr qint64 maxJpegScans = 300;
constexpr qint64 maxJpegScanBlocks = qint64(40) * 1000 * 1000;

[[nodiscard]] QImage fromFile(const QString &path, int largestSide);
[[nodiscard]] QImage fromBytes(const QByteArray &bytes, int largestSide);

} // namespace ImageDecode

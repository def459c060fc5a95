#pragma once

#include "DecodedPicture.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class QIODevice;

// Pictures decoded for display: the orientation the camera recorded is applied, large
// pictures are read scaled down so that their longer side is at most largestSide (0 keeps
// the full size), and HEIC/HEIF, which Qt cannot read here, goes through libheif. Only
// regular files are read, and at most maxFileBytes of them. Blocks; safe on any thread.
//
// The app itself decodes no outside file with this: its decoding process (OutsideDecode) does,
// under hard limits of memory and processor time. The checks below are the cheap first
// refusal, judged from the picture's header before any pixel is decoded, and they say why.
//
// Every format is held to one pixel budget: the pixels the decoder makes (a JPEG's at the
// scale it is read, 1/1 to 1/8, any other picture's whole) are at most maxPixels (HEIC, whose
// decoder needs several times the picture in working memory, maxHeifPixels), and the decoder's
// working memory at most decodeBudget. That fits every picture a camera, phone or screen
// makes: a 200-megapixel JPEG is read at a quarter or an eighth of its size for a view, an 8K
// or 6K screenshot (PNG, TIFF, WebP) whole, a 48-megapixel HEIC whole when it has no thumbnail
// of its own. A JPEG's own size is bounded too (maxJpegSourcePixels): reading it scaled still
// walks every block of it.
//
// Time is bounded the same way: a JPEG the decoder holds whole (progressive, or with its
// components in separate scans) has every one of its scans decoded over all the blocks of the
// scan's components, even a scan that carries no data, so a file of 500 KB with 20000 empty
// scans kept a decoder busy for minutes. Its scans are counted before decoding, and a picture
// with more than maxJpegScans of them, or whose scans together visit more than
// maxJpegScanBlocks blocks of 8 x 8 pixels, is refused. Ordinary pictures have about ten scans.
//
// HEIC's boxes may declare another size than its coded picture has: what they declare is all
// that can be judged beforehand, so the decoding process also bounds the decoder's time and
// memory by what the plan (see Plan) says the work should be.
namespace ImageDecode {

constexpr qint64 maxFileBytes = qint64(512) * 1024 * 1024;
// The decoder's working memory: what the decoding process may give one picture (its gigabyte,
// less the room its own buffers need). A 200-megapixel progressive JPEG holds its 600 MB of
// coefficients whatever the scale it is read at.
constexpr qint64 decodeBudget = qint64(896) * 1024 * 1024;
// Text a PNG may carry beside its picture (the reader takes all of it in first): prompts and
// workflows that image generators store run to a few hundred kilobytes.
constexpr qint64 maxPngTextBytes = qint64(4) * 1024 * 1024;
constexpr qint64 maxPixels = qint64(100) * 1000 * 1000;
constexpr qint64 maxHeifPixels = qint64(50) * 1000 * 1000;
constexpr qint64 maxJpegSourcePixels = qint64(1000) * 1000 * 1000;
// A request of at most this size is a thumbnail: a HEIC's own thumbnail of half the size will do.
constexpr int thumbnailSide = 512;
constexpr int maxSide = 65535;
constexpr qint64 maxJpegScans = 300;
constexpr qint64 maxJpegScanBlocks = qint64(60) * 1000 * 1000;

// What a decode is about to do, told before the decoder starts: the decoding process sets its
// time and memory limits from it.
struct Plan
{
    enum class Codec { Jpeg, Heif, Other };
    Codec codec = Codec::Other;
    qint64 sourcePixels = 0;  // the picture as stored (the thumbnail when that is decoded)
    qint64 decodedPixels = 0; // what the decoder makes
    qint64 workBytes = 0;     // its working memory, as estimated from the header
    qint64 scanBlocks = 0;    // a JPEG held whole: the 8 x 8 blocks its scans visit in all
    qint64 textBytes = 0;     // a PNG's text, which its reader takes in first
};
using PlanObserver = std::function<void(const Plan &)>;

[[nodiscard]] DecodedPicture decodeFile(const QString &path, int largestSide,
                                        const PlanObserver &observer = {});
[[nodiscard]] DecodedPicture decodeBytes(const QByteArray &bytes, int largestSide,
                                         const PlanObserver &observer = {});
// An open device of at most maxFileBytes (checked by the caller), read from its start.
[[nodiscard]] DecodedPicture decodeDevice(QIODevice *device, int largestSide,
                                          const PlanObserver &observer = {});

// The picture only (a null image for any refusal).
[[nodiscard]] QImage fromFile(const QString &path, int largestSide);
[[nodiscard]] QImage fromBytes(const QByteArray &bytes, int largestSide);

// Whether AVIF pictures can be read: this build's libheif has an AV1 decoder (built in, or a
// plugin of its that is installed). The decoding process reads them with this code and the
// same libheif, so what this says holds there.
[[nodiscard]] bool readsAvif();

// Why a picture of this many pixels, decoded as it is, is refused; empty when it is within
// the budget (heif: HEIC's own budget).
[[nodiscard]] QString pixelBudgetRefusal(qint64 width, qint64 height, qint64 decodedPixels,
                                         bool heif = false);

} // namespace ImageDecode

#pragma once

#include "DecodedPicture.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// A still of a video for thumbnails: the frame at one second, or the first frame when there
// is none at one second (a clip shorter than that), scaled so its longer side is at most
// largestSide. Only regular files are opened; decoding goes through Qt Multimedia's FFmpeg
// backend. Blocks (it runs a player of its own with a local event loop); call it off the GUI
// thread. The app runs it only inside its decoding process (OutsideDecode).
//
// A frame is held to a pixel budget: a video whose stream declares more than maxPixels is
// refused before a frame is decoded, and a decoded frame larger than that (a stream that
// declared less) is refused before it is converted. 8K video is 33 megapixels.
namespace VideoFrame {

constexpr qint64 maxPixels = qint64(50) * 1000 * 1000;

// The still, or why there is none (notAPicture: the player can't read the file at all).
// observer hears the video's size once the player knows it, before its frames are decoded.
[[nodiscard]] DecodedPicture still(const QString &path, int largestSide,
                                   const std::function<void(QSize)> &observer = {});
[[nodiscard]] QImage grab(const QString &path, int largestSide);

// Picks the FFmpeg backend (unless the user chose one) before the first player is made; every
// player of the app calls it first.
void chooseBackend();

} // namespace VideoFrame

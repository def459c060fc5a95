#pragma once

#include <QImage>

class QVideoFrame;

// A decoded video frame as an image, converted here on the CPU for the planar and RGB
// layouts software decoders hand out. Qt's own conversion looks for a GPU first and warns in
// every thread that has none; a frame of another layout still goes through it. Null when the
// frame can't be read.
namespace VideoFrameImage {

[[nodiscard]] QImage convert(const QVideoFrame &frame);

} // namespace VideoFrameImage

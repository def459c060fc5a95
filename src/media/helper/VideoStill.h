#pragma once

#include "DecodedPicture.h"

#include <QSize>

#include <functional>

// A video's still for thumbnails and views, in the decoding process: the key frame at or
// before one second (the first frame of a clip no longer than that), decoded alone, so a
// phone's 4K60 video costs one frame, not the second of frames before the time wanted; scaled
// so its longer side is at most largestSide. Only when that key frame gives no picture is the
// video decoded from its start to its first frame. observer hears the frames' declared size
// before any frame is decoded (an invalid size when the container doesn't say).
namespace VideoStill {

[[nodiscard]] DecodedPicture still(int fd, int largestSide,
                                   const std::function<void(QSize)> &observer = {});

} // namespace VideoStill

#pragma once

#include <QImage>
#include <QString>

// A still of a video for thumbnails: the frame at one second, or the first frame when there
// is none at one second (a clip shorter than that), scaled so its longer side is at most
// largestSide. Only regular files are opened; decoding goes through Qt Multimedia's FFmpeg
// backend. A null image when the file is no video it can read or nothing arrives in time.
// Blocks (it runs a player of its own with a local event loop); call it off the GUI thread.
namespace VideoFrame {

[[nodiscard]] QImage grab(const QString &path, int largestSide);

// Picks the FFmpeg backend (unless the user chose one) before the first player is made; every
// player of the app calls it first.
void chooseBackend();

} // namespace VideoFrame

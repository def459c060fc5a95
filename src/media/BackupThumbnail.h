#pragma once

#include "DecodedPicture.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>

class DecodeCancel;

// Pictures of backup photos and videos at a bounded size, made from the file's bytes by the
// decoding process (OutsideDecode): a picture (orientation applied, HEIC through libheif), or,
// only when no picture decoder knows the bytes, a video's still. A picture that is refused
// (too large, damaged) says why and is never tried as a video.
namespace BackupThumbnail {

// A temporary copy's name (the player's): "vxthumb_" (or the prefix given), a fresh UUID, "."
// and the extension when it is a plain one of letters and digits, else "jpg".
[[nodiscard]] QString tempFileName(const QString &prefix, const QString &ext);

// Blocks; any thread but the GUI thread. cancel (may be null) stops it.
[[nodiscard]] DecodedPicture make(const QByteArray &data, int maxPixel,
                                  const std::shared_ptr<DecodeCancel> &cancel = {});

// make() on a pool of its own, a few at a time.
[[nodiscard]] QFuture<DecodedPicture> start(const QByteArray &data, int maxPixel,
                                            const std::shared_ptr<DecodeCancel> &cancel = {});

} // namespace BackupThumbnail

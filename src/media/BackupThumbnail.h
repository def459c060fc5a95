#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

// Pictures of backup photos and videos at a bounded size, made from the file's bytes: a
// picture is decoded from memory (orientation applied, HEIC through libheif); what no image
// reader takes is tried as a video, whose still is read from a copy in the app's private
// temporary folder that is removed as soon as the still is made. A null image when nothing
// can be made.
namespace BackupThumbnail {

// The temporary copy's name: "vxthumb_" (or the prefix given), a fresh UUID, "." and the
// extension when it is a plain one of letters and digits, else "jpg".
[[nodiscard]] QString tempFileName(const QString &prefix, const QString &ext);

// Blocks; any thread but the GUI thread (a video still runs a player of its own).
[[nodiscard]] QImage make(const QByteArray &data, const QString &ext, int maxPixel);

// make() on a pool of its own, a few at a time.
[[nodiscard]] QFuture<QImage> start(const QByteArray &data, const QString &ext, int maxPixel);

} // namespace BackupThumbnail

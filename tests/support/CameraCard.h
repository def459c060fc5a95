#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Camera-card images as a card reused for months holds them: a file deleted, and new files
// written over its bytes from a cluster start on, each new one on a cluster start of its own.
// The files are real ones, made by the encoders the project installs.
namespace CameraCard {

inline constexpr qint64 kCluster = 32 * 1024;

// An H.264 clip with sound of about seconds, as a camera records it: its index (the movie box)
// after its frames, or before them (indexFirst, as a phone's "fast start"). seed varies the
// picture. Empty, with why, when ffmpeg is missing or fails.
[[nodiscard]] QByteArray video(const QString &folder, int seconds, bool indexFirst, quint32 seed,
                               QString *why);

// A whole JPEG photo of width x height with the grain of a sensor (so it is as large as a
// camera's of that size), varied by seed.
[[nodiscard]] QByteArray photo(int width, int height, quint32 seed);

struct Planted
{
    qint64 offset = 0;
    QByteArray bytes;
};

struct Image
{
    QByteArray bytes;
    // The deleted file and what is left of it: it begins on a cluster start and runs up to
    // where the first new file begins.
    Planted old;
    QByteArray oldWhole;
    // The new files, each whole.
    QList<Planted> newer;
};

// The old file on a cluster start, then the new files written over it from fraction of it on,
// one after another, each on the cluster start after the one before ends; then zeros to a
// cluster start. The new files may run past the old one's end.
[[nodiscard]] Image writtenOver(const QByteArray &old, const QList<QByteArray> &newer,
                                double fraction);

} // namespace CameraCard

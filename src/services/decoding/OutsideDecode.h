#pragma once

// The decoding family: outside pictures, video and picture metadata, decoded in a process apart.

#include "DecodedPicture.h"
#include "ImageMeta.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class DecodeCancel;
class DecodeWorkers;
class QThreadPool;

// Pictures, video stills and picture metadata of files the app did not make, decoded by its
// decoding process (DecodeWorkers), never in the app. The app opens the file itself (a
// regular file only: no pipe or device), and the process is handed that very descriptor, so
// what was checked is what is decoded; bytes held in memory (a photo out of a backup) go as a
// sealed memory file. What comes back is the scaled picture or the metadata rows. Every call
// blocks until the answer: call it off the GUI thread. cancel (may be null) ends the request.
namespace OutsideDecode {

using Cancel = std::shared_ptr<DecodeCancel>;

[[nodiscard]] DecodedPicture picture(const QString &path, int largestSide,
                                     const Cancel &cancel = {});
[[nodiscard]] DecodedPicture picture(const QByteArray &bytes, int largestSide,
                                     const Cancel &cancel = {});
[[nodiscard]] DecodedPicture still(const QString &path, int largestSide, const Cancel &cancel = {});
// The bytes as a picture, or, only when no picture decoder knows them, as a video (a backup's
// photos and videos, told apart by their contents). A picture that is refused is not tried
// as a video.
[[nodiscard]] DecodedPicture pictureOrStill(const QByteArray &bytes, int largestSide,
                                            const Cancel &cancel = {});

struct Metadata
{
    ImageMeta meta;
    // "File" first (the app's own look at it), then the file's metadata by section; empty
    // when only the summary was asked for.
    QList<ImageMeta::Section> sections;
    // Why the file's own metadata could not be read; empty when it was.
    QString why;
    bool stopped = false;
};

// One read gives the summary and, with sections, every row.
[[nodiscard]] Metadata metadata(const QString &path, bool sections, const Cancel &cancel = {});
[[nodiscard]] Metadata metadata(const QByteArray &bytes, const QString &name, bool sections,
                                const Cancel &cancel = {});

// The pool the calls use; tests give their own (nullptr: the app's).
void setWorkers(DecodeWorkers *workers);
[[nodiscard]] DecodeWorkers &currentWorkers();

// The file at path opened for a decoding process to read: a regular file only (no pipe or
// device), close-on-exec. -1 when it can't be, and why says why.
[[nodiscard]] int openRegular(const QString &path, QString *why);

// Threads for a caller that hands many files at once (the photo map's thousands): as many as
// there are decoding processes, so none waits for a process while holding a thread.
[[nodiscard]] QThreadPool *callers();

} // namespace OutsideDecode

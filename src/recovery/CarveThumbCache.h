#pragma once

#include "PictureCache.h"

#include <QFuture>
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>

class DecodeCancel;

// Small pictures of carved image files, decoded off the GUI thread and kept in memory for the
// life of the app within a byte budget, so scrolling the results or coming back to them
// decodes nothing twice. An entry is keyed by the file's path and its identity on disk (device,
// inode, size, change and modification times): a file a later carve writes under the same
// name is a new entry, never the older picture.
class CarveThumbCache
{
public:
    static CarveThumbCache &shared();

    explicit CarveThumbCache(qint64 maxBytes = 64 * 1024 * 1024);

    // The picture at most maxPixel on its longer side, upright; a null image when the file is
    // missing or not a picture. A picture already kept is answered whatever size was asked.
    [[nodiscard]] QFuture<QImage> thumbnail(const QString &path, int maxPixel);

    // The decoding itself (blocks), by the app's decoding process: JPEG, PNG, GIF and HEIC.
    [[nodiscard]] static DecodedPicture decode(const QString &path, int maxPixel,
                                               const std::shared_ptr<DecodeCancel> &cancel = {});
    // The decoding off the GUI thread; keeps nothing (the caller stores the result).
    [[nodiscard]] QFuture<DecodedPicture>
    decodeInBackground(const QString &path, int maxPixel,
                       const std::shared_ptr<DecodeCancel> &cancel = {});

    // The key a path has now; empty when the file can't be looked at.
    [[nodiscard]] static QString keyFor(const QString &path);

    // The pictures kept, by keyFor(); the carved files' picture item reads and fills it too.
    [[nodiscard]] PictureCache &pictures() { return m_pictures; }
    [[nodiscard]] qint64 bytesKept() const;
    [[nodiscard]] int decodes() const;

private:
    [[nodiscard]] DecodedPicture countedDecode(const QString &path, int maxPixel,
                                               const std::shared_ptr<DecodeCancel> &cancel);

    PictureCache m_pictures;
    std::atomic<int> m_decodes = 0;
};

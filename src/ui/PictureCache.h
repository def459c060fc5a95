#pragma once

#include "DecodedPicture.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>

#include <optional>

// Finished pictures by key, up to a byte limit (the least recently used leave first). Safe to
// use from any thread. That a picture could not be made can be kept too, with why (a picture
// without an image is found then), so a decoder that gave up on a file is not asked again.
class PictureCache
{
public:
    explicit PictureCache(qint64 limitBytes);

    // The picture under key (without an image when it could not be made); none when not kept.
    [[nodiscard]] std::optional<DecodedPicture> find(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const;
    // A null image is not kept.
    void insert(const QString &key, const QImage &image);
    void insertFailure(const QString &key, const QString &why = {});
    [[nodiscard]] qint64 cachedBytes() const;
    void clear();

private:
    mutable QMutex m_lock;
    // Costs are in kibibytes, so a limit of gigabytes still fits QCache's int.
    mutable QCache<QString, DecodedPicture> m_pictures;
};

#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>

#include <optional>

// Finished pictures by key, up to a byte limit (the least recently used leave first). Safe to
// use from any thread.
class PictureCache
{
public:
    explicit PictureCache(qint64 limitBytes);

    [[nodiscard]] std::optional<QImage> find(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const;
    void insert(const QString &key, const QImage &image);
    [[nodiscard]] qint64 cachedBytes() const;
    void clear();

private:
    mutable QMutex m_lock;
    // Costs are in kibibytes, so a limit of gigabytes still fits QCache's int.
    mutable QCache<QString, QImage> m_images;
};

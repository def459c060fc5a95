#pragma once

#include "AsyncPictureItem.h"

#include <QByteArray>
#include <QtQml/qqmlregistration.h>

// A picture read off the GUI thread and drawn at the item's size: the shared thumbnail of
// every screen that shows files (messages, carved files, backup photos, the picture finder).
// Give it a file path (of a picture, or of a video with video set), or the bytes of a
// picture that exists only in memory (a decrypted backup file) with a key naming them.
// Decoding happens in the app's decoding process (OutsideDecode), maxPixel on the longer side,
// a few at a time; finished thumbnails are kept in one cache with a byte limit, and a late
// result never shows once the item has been given another picture.
class ThumbnailImage : public AsyncPictureItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    // Names the bytes in the cache; bytes without a key are decoded every time
    Q_PROPERTY(QString bytesKey READ bytesKey WRITE setBytesKey NOTIFY bytesKeyChanged)
    Q_PROPERTY(int maxPixel READ maxPixel WRITE setMaxPixel NOTIFY maxPixelChanged)
    // The path is a video: its frame at one second (or its first frame) is shown
    Q_PROPERTY(bool video READ video WRITE setVideo NOTIFY videoChanged)
    Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY cropChanged)

public:
    explicit ThumbnailImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &path);
    [[nodiscard]] QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    [[nodiscard]] QString bytesKey() const { return m_bytesKey; }
    void setBytesKey(const QString &key);
    [[nodiscard]] int maxPixel() const { return m_maxPixel; }
    void setMaxPixel(int pixels);
    [[nodiscard]] bool video() const { return m_video; }
    void setVideo(bool video);
    [[nodiscard]] bool crop() const { return cropped(); }
    void setCrop(bool crop);

    // The cache's byte limit and what it holds now (for tests and the developer reports).
    static constexpr qint64 cacheLimitBytes = qint64(96) * 1024 * 1024;
    [[nodiscard]] static qint64 cachedBytes();
    static void clearCache();

signals:
    void pathChanged();
    void bytesChanged();
    void bytesKeyChanged();
    void maxPixelChanged();
    void videoChanged();
    void cropChanged();

protected:
    [[nodiscard]] bool hasSource() const override;
    [[nodiscard]] QString pictureKey() const override;
    [[nodiscard]] QFuture<DecodedPicture> makePicture(const std::shared_ptr<DecodeCancel> &cancel,
                                                      std::function<bool()> stillWanted) override;
    // Its key names a file by its size and time of change, or the bytes by their name.
    [[nodiscard]] bool failuresLast() const override { return true; }

private:
    QString m_path;
    QByteArray m_bytes;
    QString m_bytesKey;
    int m_maxPixel = 480;
    bool m_video = false;
};

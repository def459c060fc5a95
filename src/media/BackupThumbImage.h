#pragma once

#include "AsyncPictureItem.h"
#include "DeviceModelBackupPhoto.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "DeviceModel.h"

// The picture of one backup photo tile: its bytes come through the device model, its
// thumbnail from the backup photos' pipeline (the decoding process), and finished thumbnails
// stay in a cache of their own
// (with a byte limit, keyed by the whole record) for the rest of the run, so a tile that
// scrolls back costs nothing. Drawn filling the item (cropped). A late result for a photo the
// tile no longer shows is dropped.
class BackupThumbImage : public AsyncPictureItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DeviceModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    Q_PROPERTY(DeviceModelBackupPhoto photo READ photo WRITE setPhoto NOTIFY photoChanged)
    Q_PROPERTY(int maxPixel READ maxPixel WRITE setMaxPixel NOTIFY maxPixelChanged)
    // The photo is a video (by its name's extension)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY photoChanged)

public:
    static constexpr qint64 cacheLimitBytes = qint64(64) * 1024 * 1024;

    explicit BackupThumbImage(QQuickItem *parent = nullptr);

    [[nodiscard]] DeviceModel *vm() const { return m_vm; }
    void setVm(DeviceModel *vm);
    [[nodiscard]] DeviceModelBackupPhoto photo() const { return m_photo; }
    void setPhoto(const DeviceModelBackupPhoto &photo);
    [[nodiscard]] bool isVideo() const;
    [[nodiscard]] int maxPixel() const { return m_maxPixel; }
    void setMaxPixel(int pixels);

    [[nodiscard]] static qint64 cachedBytes();
    static void clearCache();
    // Whether a thumbnail of this photo is cached (for tests).
    [[nodiscard]] static bool isCached(const DeviceModelBackupPhoto &photo, int maxPixel);

signals:
    void vmChanged();
    void photoChanged();
    void maxPixelChanged();
    // No picture could be made; id is the photo's.
    void failed(const QString &id);

protected:
    [[nodiscard]] bool hasSource() const override;
    [[nodiscard]] QString pictureKey() const override;
    [[nodiscard]] QFuture<DecodedPicture> makePicture(const std::shared_ptr<DecodeCancel> &cancel,
                                                      std::function<bool()> stillWanted) override;
    void pictureFailed() override;

private:
    QPointer<DeviceModel> m_vm;
    DeviceModelBackupPhoto m_photo;
    int m_maxPixel = 220;
};

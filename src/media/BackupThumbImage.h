#pragma once

#include "DeviceModelBackupPhoto.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "DeviceModel.h"

// The picture of one backup photo tile: its bytes come through the device model, its
// thumbnail from the shared pipeline, and finished thumbnails stay in one cache (with a byte
// limit) for the rest of the run, so a tile that scrolls back costs nothing. Drawn filling
// the item (cropped). A late result for a photo the tile no longer shows is dropped.
class BackupThumbImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DeviceModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    Q_PROPERTY(DeviceModelBackupPhoto photo READ photo WRITE setPhoto NOTIFY photoChanged)
    Q_PROPERTY(int maxPixel READ maxPixel WRITE setMaxPixel NOTIFY maxPixelChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The photo is a video (by its name's extension)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY photoChanged)
    // Corner radius of the drawn picture
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    enum class Status { Null, Loading, Ready, Failed };
    Q_ENUM(Status)

    static constexpr qint64 cacheLimitBytes = qint64(64) * 1024 * 1024;

    explicit BackupThumbImage(QQuickItem *parent = nullptr);

    [[nodiscard]] DeviceModel *vm() const { return m_vm; }
    void setVm(DeviceModel *vm);
    [[nodiscard]] DeviceModelBackupPhoto photo() const { return m_photo; }
    void setPhoto(const DeviceModelBackupPhoto &photo);
    [[nodiscard]] bool isVideo() const;
    [[nodiscard]] int maxPixel() const { return m_maxPixel; }
    void setMaxPixel(int pixels);
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) override;

    [[nodiscard]] static qint64 cachedBytes();
    static void clearCache();
    // Whether a thumbnail of this photo is cached (for tests).
    [[nodiscard]] static bool isCached(const DeviceModelBackupPhoto &photo, int maxPixel);

signals:
    void vmChanged();
    void photoChanged();
    void maxPixelChanged();
    void statusChanged();
    void radiusChanged();
    // No picture could be made; id is the photo's.
    void failed(const QString &id);

protected:
    void componentComplete() override;

private:
    void reload();
    void setStatus(Status status);

    QPointer<DeviceModel> m_vm;
    DeviceModelBackupPhoto m_photo;
    int m_maxPixel = 220;
    qreal m_radius = 0;
    Status m_status = Status::Null;
    QImage m_image;
    quint64 m_generation = 0;
    bool m_reloadPending = false;
};

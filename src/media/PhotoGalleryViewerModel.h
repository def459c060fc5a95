#pragma once

#include "BackupPhotoDetails.h"
#include "DeviceModelBackupPhoto.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "DeviceModel.h"

// The full-size viewer's state over a list of backup photos: the position, the shown file's
// origin and bytes (read through the device model), its picture and metadata, inline video
// playback from a copy in the app's private temporary folder, and saving the shown file.
// Only the load of the current position may fill the shown file's fields.
class PhotoGalleryViewerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DeviceModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    Q_PROPERTY(QVariantList photos READ photoValues WRITE setPhotos NOTIFY photosChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(int count READ count NOTIFY photosChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY indexChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY indexChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY indexChanged)
    // The shown file's bytes and origin ({id, data, name, app, domain, folder, created,
    // modified}); null until they are read
    Q_PROPERTY(QVariant item READ item NOTIFY itemChanged)
    Q_PROPERTY(BackupPhotoDetails *details READ details CONSTANT)
    // The playback copy while a video plays, else empty
    Q_PROPERTY(QUrl playerSource READ playerSource NOTIFY playerChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)

public:
    static constexpr int maxPixel = 1600;

    explicit PhotoGalleryViewerModel(QObject *parent = nullptr);
    ~PhotoGalleryViewerModel() override;

    [[nodiscard]] DeviceModel *vm() const { return m_vm; }
    void setVm(DeviceModel *vm);
    [[nodiscard]] QVariantList photoValues() const;
    void setPhotos(const QVariantList &photos);
    void setPhotoList(const QList<DeviceModelBackupPhoto> &photos);
    [[nodiscard]] int index() const { return m_index; }
    // Sets the position and loads it (no bounds rule: the opening position).
    void setIndex(int index);
    [[nodiscard]] int count() const { return int(m_photos.size()); }
    [[nodiscard]] QString counterText() const;
    [[nodiscard]] bool isVideo() const;
    [[nodiscard]] QString currentName() const;
    [[nodiscard]] QVariant item() const { return m_item; }
    [[nodiscard]] BackupPhotoDetails *details() { return &m_details; }
    [[nodiscard]] QUrl playerSource() const;
    [[nodiscard]] bool playing() const { return m_playerPath.has_value(); }

    // Moves by +1 or -1; nothing outside the list (no wrap).
    Q_INVOKABLE void step(int change);
    Q_INVOKABLE void load();
    Q_INVOKABLE void stopPlayer();
    Q_INVOKABLE void playVideo();
    Q_INVOKABLE void togglePlayback();
    // The record at position (for saving it); undefined outside the list.
    Q_INVOKABLE [[nodiscard]] QVariant photoAt(int position) const;

signals:
    void vmChanged();
    void photosChanged();
    void indexChanged();
    void itemChanged();
    void playerChanged();

private:
    void setItem(const QVariant &item);

    QPointer<DeviceModel> m_vm;
    QList<DeviceModelBackupPhoto> m_photos;
    int m_index = 0;
    QVariant m_item;
    QByteArray m_bytes;
    BackupPhotoDetails m_details;
    std::optional<QString> m_playerPath;
    quint64 m_generation = 0;
};

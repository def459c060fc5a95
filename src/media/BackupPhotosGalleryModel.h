#pragma once

#include "DeviceModelBackupPhoto.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "DeviceModel.h"
class QTimer;

// The backup photo gallery's lists over the device model's photos: media and app icons told
// apart, the kind filter, the icons switch, thumbnails that failed, and the page of the shown
// list that the grid lays out (200 at first, 200 more per step). Its rows are that page;
// every list follows the model's photos as they change. Lives on the GUI thread.
class BackupPhotosGalleryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DeviceModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    Q_PROPERTY(Cat cat READ cat WRITE setCat NOTIFY catChanged)
    Q_PROPERTY(bool showIcons READ showIcons WRITE setShowIcons NOTIFY showIconsChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY visibleCountChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(int mediaCount READ mediaCount NOTIFY listsChanged)
    Q_PROPERTY(int iconCount READ iconCount NOTIFY listsChanged)
    Q_PROPERTY(int photoCount READ photoCount NOTIFY listsChanged)
    Q_PROPERTY(int videoCount READ videoCount NOTIFY listsChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY listsChanged)
    // Entries of the shown list beyond the laid-out page
    Q_PROPERTY(int remaining READ remaining NOTIFY listsChanged)
    // An info request is under way (its preview is not in yet)
    Q_PROPERTY(bool loadingInfo READ loadingInfo NOTIFY loadingInfoChanged)

public:
    // Raw values "All", "Photos", "Videos".
    enum class Cat { All, Photos, Videos };
    Q_ENUM(Cat)

    enum Role { IdRole = Qt::UserRole + 1, NameRole, PositionRole, IsVideoRole, PhotoRole };

    static constexpr int pageSize = 200;
    // Below this many bytes a picture is taken for an app icon.
    static constexpr qint64 iconBytesLimit = 30000;

    explicit BackupPhotosGalleryModel(QObject *parent = nullptr);

    [[nodiscard]] static QString toRaw(Cat cat);
    [[nodiscard]] static std::optional<Cat> catFromRaw(const QString &raw);

    // The lower-cased extension of a file name ("" without one).
    [[nodiscard]] static QString extensionOf(const QString &name);
    [[nodiscard]] static bool isVideoName(const QString &name);
    // WebP at any size, or a non-video of 1 to 29,999 bytes.
    [[nodiscard]] static bool isAppIcon(const DeviceModelBackupPhoto &photo);

    [[nodiscard]] DeviceModel *vm() const { return m_vm; }
    void setVm(DeviceModel *vm);
    [[nodiscard]] Cat cat() const { return m_cat; }
    void setCat(Cat cat);
    [[nodiscard]] bool showIcons() const { return m_showIcons; }
    void setShowIcons(bool on);
    [[nodiscard]] int visibleCount() const { return m_visibleCount; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool loadingInfo() const { return m_infoPending; }

    [[nodiscard]] int mediaCount() const { return int(m_media.size()); }
    [[nodiscard]] int iconCount() const { return int(m_icons.size()); }
    [[nodiscard]] int photoCount() const { return m_photoCount; }
    [[nodiscard]] int videoCount() const { return m_videoCount; }
    [[nodiscard]] int shownCount() const { return int(m_shown.size()); }
    [[nodiscard]] int remaining() const { return std::max(0, shownCount() - m_visibleCount); }

    [[nodiscard]] const QList<DeviceModelBackupPhoto> &shownItems() const { return m_shown; }
    [[nodiscard]] const QList<DeviceModelBackupPhoto> &mediaItems() const { return m_media; }
    [[nodiscard]] const QList<DeviceModelBackupPhoto> &iconItems() const { return m_icons; }
    [[nodiscard]] const QSet<QString> &failedIDs() const { return m_failedIDs; }

    // The whole shown list (not only the page), for the viewer.
    Q_INVOKABLE [[nodiscard]] QVariantList shownPhotos() const;

    // A tile's thumbnail could not be made: its photo leaves the media lists (applied after
    // the caller's handler has returned, since it may remove the caller's own tile).
    Q_INVOKABLE void markFailed(const QString &id);
    // Half a second later, 200 more of the shown list are laid out.
    Q_INVOKABLE void loadMore();

    // Reads the origin and the bytes of the shown item at position, then answers with
    // previewReady; nothing when the bytes can't be read. A later request supersedes an
    // earlier one still under way.
    Q_INVOKABLE void requestInfo(int position);

    // Saving: the items are taken when the user asks (the whole shown list, or one item),
    // the folder when the user has chosen it; a cancelled choice saves nothing.
    Q_INVOKABLE void prepareSaveAll();
    Q_INVOKABLE void prepareSaveOne(int position);
    Q_INVOKABLE void prepareSavePhoto(const DeviceModelBackupPhoto &photo);
    Q_INVOKABLE void saveChosen(const QUrl &folder);
    Q_INVOKABLE void cancelSave();
    // Where the folder choice opens: the home folder's "Pictures".
    Q_INVOKABLE [[nodiscard]] QUrl picturesFolder() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void vmChanged();
    void catChanged();
    void showIconsChanged();
    void visibleCountChanged();
    void loadingMoreChanged();
    void loadingInfoChanged();
    void listsChanged();
    // {id, data, name, app, domain, folder, created, modified}
    void previewReady(const QVariantMap &item);

private:
    void photosChanged();
    void setVisibleCount(int count);
    // Recomputes every list from the model's photos; rows follow with the least change.
    void rebuild();
    void applyFailed();
    [[nodiscard]] int pageRows() const;

    QPointer<DeviceModel> m_vm;
    Cat m_cat = Cat::All;
    bool m_showIcons = false;
    int m_visibleCount = pageSize;
    QSet<QString> m_failedIDs;
    QSet<QString> m_pendingFailed;
    bool m_loadingMore = false;
    qsizetype m_knownCount = 0;

    QList<DeviceModelBackupPhoto> m_media;
    QList<DeviceModelBackupPhoto> m_icons;
    QList<DeviceModelBackupPhoto> m_shown;
    QList<bool> m_shownVideo;
    int m_photoCount = 0;
    int m_videoCount = 0;

    quint64 m_infoGeneration = 0;
    bool m_infoPending = false;
    std::optional<QList<DeviceModelBackupPhoto>> m_pendingSave;
    QTimer *m_moreTimer = nullptr;
};

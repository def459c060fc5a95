#include "BackupPhotosGalleryModel.h"

#include "BackupMediaKind.h"
#include "BackupPhotoAccess.h"
#include "Continuation.h"
#include "DeviceModel.h"
#include "HomeFolder.h"

#include <QDir>
#include <QTimer>
#include <QUuid>

namespace {

QVariant optionalDate(const std::optional<QDateTime> &date)
{
    return date ? QVariant(*date) : QVariant();
}

} // namespace

BackupPhotosGalleryModel::BackupPhotosGalleryModel(QObject *parent) : QAbstractListModel(parent) {}

QString BackupPhotosGalleryModel::toRaw(Cat cat)
{
    switch (cat) {
    case Cat::All:
        return QStringLiteral("All");
    case Cat::Photos:
        return QStringLiteral("Photos");
    case Cat::Videos:
        return QStringLiteral("Videos");
    }
    return {};
}

std::optional<BackupPhotosGalleryModel::Cat>
BackupPhotosGalleryModel::catFromRaw(const QString &raw)
{
    for (Cat cat : {Cat::All, Cat::Photos, Cat::Videos}) {
        if (toRaw(cat) == raw)
            return cat;
    }
    return std::nullopt;
}

QString BackupPhotosGalleryModel::extensionOf(const QString &name)
{
    return BackupMediaKind::lowerExtension(name);
}

bool BackupPhotosGalleryModel::isVideoName(const QString &name)
{
    return BackupMediaKind::videoExtensions().contains(extensionOf(name));
}

bool BackupPhotosGalleryModel::isAppIcon(const DeviceModelBackupPhoto &photo)
{
    const QString ext = extensionOf(photo.name);
    if (ext == QLatin1String("webp"))
        return true;
    if (BackupMediaKind::videoExtensions().contains(ext))
        return false;
    return photo.bytes >= 1 && photo.bytes < iconBytesLimit;
}

void BackupPhotosGalleryModel::setVm(DeviceModel *vm)
{
    if (vm == m_vm)
        return;
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = vm;
    if (m_vm)
        connect(m_vm, &DeviceModel::backupPhotosChanged, this,
                &BackupPhotosGalleryModel::photosChanged);
    m_knownCount = m_vm ? m_vm->backupPhotos().size() : 0;
    emit vmChanged();
    rebuild();
}

void BackupPhotosGalleryModel::setCat(Cat cat)
{
    if (cat == m_cat)
        return;
    m_cat = cat;
    m_visibleCount = pageSize;
    emit catChanged();
    emit visibleCountChanged();
    rebuild();
}

void BackupPhotosGalleryModel::setShowIcons(bool on)
{
    if (on == m_showIcons)
        return;
    m_showIcons = on;
    emit showIconsChanged();
    rebuild();
}

void BackupPhotosGalleryModel::setVisibleCount(int count)
{
    if (count == m_visibleCount)
        return;
    m_visibleCount = count;
    emit visibleCountChanged();
}

void BackupPhotosGalleryModel::photosChanged()
{
    // A new load (another count) starts over; a list of the same size keeps the view.
    const qsizetype count = m_vm ? m_vm->backupPhotos().size() : 0;
    if (count != m_knownCount) {
        m_knownCount = count;
        m_failedIDs.clear();
        m_pendingFailed.clear();
        setVisibleCount(pageSize);
        if (m_cat != Cat::All) {
            m_cat = Cat::All;
            emit catChanged();
        }
    }
    rebuild();
}

int BackupPhotosGalleryModel::pageRows() const
{
    return int(std::min<qsizetype>(m_visibleCount, m_shown.size()));
}

void BackupPhotosGalleryModel::rebuild()
{
    QList<DeviceModelBackupPhoto> media;
    QList<DeviceModelBackupPhoto> icons;
    QList<DeviceModelBackupPhoto> photos;
    QList<DeviceModelBackupPhoto> videos;
    if (m_vm) {
        for (const DeviceModelBackupPhoto &photo : m_vm->backupPhotos()) {
            if (isAppIcon(photo)) {
                icons.append(photo);
                continue;
            }
            if (m_failedIDs.contains(photo.id))
                continue;
            media.append(photo);
            (isVideoName(photo.name) ? videos : photos).append(photo);
        }
    }
    QList<DeviceModelBackupPhoto> shown;
    switch (m_cat) {
    case Cat::All:
        shown = media;
        if (m_showIcons)
            shown += icons;
        break;
    case Cat::Photos:
        shown = photos;
        break;
    case Cat::Videos:
        shown = videos;
        break;
    }

    const QList<DeviceModelBackupPhoto> oldPage = m_shown.mid(0, pageRows());
    const QList<DeviceModelBackupPhoto> newPage =
        shown.mid(0, std::min<qsizetype>(m_visibleCount, shown.size()));
    // The page usually loses a few failed tiles and takes the next ones at its end: tell the
    // grid just that, so the other tiles and the page's scroll position stay.
    QList<int> removed;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < oldPage.size(); ++i) {
        if (kept < newPage.size() && oldPage.at(i) == newPage.at(kept))
            ++kept;
        else
            removed.append(int(i));
    }
    const bool small = removed.size() <= 16 && (!oldPage.isEmpty() || newPage.isEmpty());

    m_media = std::move(media);
    m_icons = std::move(icons);
    m_photoCount = int(photos.size());
    m_videoCount = int(videos.size());
    if (!small)
        beginResetModel();
    const auto install = [this](QList<DeviceModelBackupPhoto> list) {
        m_shown = std::move(list);
        m_shownVideo.clear();
        m_shownVideo.reserve(m_shown.size());
        for (const DeviceModelBackupPhoto &photo : std::as_const(m_shown))
            m_shownVideo.append(isVideoName(photo.name));
    };
    if (!small) {
        install(std::move(shown));
        endResetModel();
    } else {
        // Removals from the back, so the earlier rows keep their numbers meanwhile.
        QList<DeviceModelBackupPhoto> current = oldPage;
        for (auto it = removed.crbegin(); it != removed.crend(); ++it) {
            beginRemoveRows({}, *it, *it);
            current.removeAt(*it);
            install(current);
            endRemoveRows();
        }
        if (newPage.size() > current.size()) {
            beginInsertRows({}, int(current.size()), int(newPage.size()) - 1);
            install(std::move(shown));
            endInsertRows();
        } else {
            install(std::move(shown));
        }
        if (!removed.isEmpty() && removed.first() < rowCount())
            emit dataChanged(index(removed.first()), index(rowCount() - 1), {PositionRole});
    }
    emit listsChanged();
}

QVariantList BackupPhotosGalleryModel::shownPhotos() const
{
    QVariantList list;
    list.reserve(m_shown.size());
    for (const DeviceModelBackupPhoto &photo : m_shown)
        list.append(QVariant::fromValue(photo));
    return list;
}

void BackupPhotosGalleryModel::markFailed(const QString &id)
{
    if (id.isEmpty() || m_failedIDs.contains(id) || m_pendingFailed.contains(id))
        return;
    m_pendingFailed.insert(id);
    if (m_pendingFailed.size() == 1)
        QTimer::singleShot(0, this, &BackupPhotosGalleryModel::applyFailed);
}

void BackupPhotosGalleryModel::applyFailed()
{
    if (m_pendingFailed.isEmpty())
        return;
    m_failedIDs.unite(m_pendingFailed);
    m_pendingFailed.clear();
    rebuild();
}

void BackupPhotosGalleryModel::loadMore()
{
    if (m_loadingMore)
        return;
    m_loadingMore = true;
    emit loadingMoreChanged();
    if (!m_moreTimer) {
        m_moreTimer = new QTimer(this);
        m_moreTimer->setSingleShot(true);
        m_moreTimer->setInterval(500);
        connect(m_moreTimer, &QTimer::timeout, this, [this] {
            const int before = pageRows();
            m_visibleCount += pageSize;
            const int after = pageRows();
            if (after > before) {
                beginInsertRows({}, before, after - 1);
                endInsertRows();
            }
            emit visibleCountChanged();
            emit listsChanged();
            m_loadingMore = false;
            emit loadingMoreChanged();
        });
    }
    m_moreTimer->start();
}

void BackupPhotosGalleryModel::requestInfo(int position)
{
    if (!m_vm || position < 0 || position >= m_shown.size())
        return;
    const DeviceModelBackupPhoto photo = m_shown.at(position);
    const quint64 generation = ++m_infoGeneration;
    if (!m_infoPending) {
        m_infoPending = true;
        emit loadingInfoChanged();
    }
    DeviceModel *vm = m_vm;
    Continuation::after(BackupPhotoAccess::source(vm, photo))
        .then(this, [this, vm, photo, generation](const DeviceModelPhotoSource &source) {
            if (generation != m_infoGeneration || vm != m_vm)
                return;
            Continuation::after(BackupPhotoAccess::data(vm, photo))
                .then(this, [this, vm, photo, source,
                             generation](const std::optional<QByteArray> &bytes) {
                    // Only the latest request may open the sheet.
                    if (generation != m_infoGeneration || vm != m_vm)
                        return;
                    m_infoPending = false;
                    emit loadingInfoChanged();
                    if (!bytes)
                        return;
                    emit previewReady({
                        {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("data"), *bytes},
                        {QStringLiteral("name"), photo.name},
                        {QStringLiteral("app"), source.app},
                        {QStringLiteral("domain"), source.domain},
                        {QStringLiteral("folder"), source.folder},
                        {QStringLiteral("created"), optionalDate(source.created)},
                        {QStringLiteral("modified"), optionalDate(source.modified)},
                    });
                });
        });
}

void BackupPhotosGalleryModel::prepareSaveAll()
{
    m_pendingSave = m_shown;
}

void BackupPhotosGalleryModel::prepareSaveOne(int position)
{
    if (position < 0 || position >= m_shown.size()) {
        m_pendingSave.reset();
        return;
    }
    m_pendingSave = QList<DeviceModelBackupPhoto>{m_shown.at(position)};
}

void BackupPhotosGalleryModel::prepareSavePhoto(const DeviceModelBackupPhoto &photo)
{
    m_pendingSave = QList<DeviceModelBackupPhoto>{photo};
}

void BackupPhotosGalleryModel::saveChosen(const QUrl &folder)
{
    std::optional<QList<DeviceModelBackupPhoto>> items;
    items.swap(m_pendingSave);
    if (!items || !m_vm || !folder.isLocalFile())
        return;
    BackupPhotoAccess::save(m_vm, *items, folder.toLocalFile());
}

void BackupPhotosGalleryModel::cancelSave()
{
    m_pendingSave.reset();
}

QUrl BackupPhotosGalleryModel::picturesFolder() const
{
    return QUrl::fromLocalFile(homeFolder() + QStringLiteral("/Pictures"));
}

int BackupPhotosGalleryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : pageRows();
}

QVariant BackupPhotosGalleryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= pageRows())
        return {};
    const DeviceModelBackupPhoto &photo = m_shown.at(index.row());
    switch (role) {
    case IdRole:
        return photo.id;
    case NameRole:
        return photo.name;
    case PositionRole:
        return index.row();
    case IsVideoRole:
        return m_shownVideo.at(index.row());
    case PhotoRole:
        return QVariant::fromValue(photo);
    default:
        return {};
    }
}

QHash<int, QByteArray> BackupPhotosGalleryModel::roleNames() const
{
    return {{IdRole, "photoId"},
            {NameRole, "name"},
            {PositionRole, "position"},
            {IsVideoRole, "isVideo"},
            {PhotoRole, "photo"}};
}

#include "BackupThumbImage.h"

#include "BackupFiles.h"
#include "BackupPhotoAccess.h"
#include "BackupPhotosGalleryModel.h"
#include "BackupThumbnail.h"
#include "ByteSizes.h"
#include "Continuation.h"
#include "Files.h"
#include "PictureCache.h"

namespace {

PictureCache &backupThumbCache()
{
    static PictureCache cache(BackupThumbImage::cacheLimitBytes);
    return cache;
}

// Ids repeat across backups of one phone, so the whole record names the picture.
QString backupThumbKey(const DeviceModelBackupPhoto &photo, int maxPixel)
{
    return QStringList{photo.id,
                       photo.name,
                       photo.domain,
                       photo.relativePath,
                       photo.directPath.value_or(QStringLiteral("-")),
                       QString::number(photo.bytes),
                       QString::number(maxPixel)}
        .join(QChar(0));
}

} // namespace

BackupThumbImage::BackupThumbImage(QQuickItem *parent)
    : AsyncPictureItem(backupThumbCache(), parent)
{
}

void BackupThumbImage::setVm(DeviceModel *vm)
{
    if (vm == m_vm)
        return;
    m_vm = vm;
    emit vmChanged();
    reload();
}

void BackupThumbImage::setPhoto(const DeviceModelBackupPhoto &photo)
{
    if (photo == m_photo)
        return;
    m_photo = photo;
    emit photoChanged();
    reload();
}

bool BackupThumbImage::isVideo() const
{
    return BackupPhotosGalleryModel::isVideoName(m_photo.name);
}

void BackupThumbImage::setMaxPixel(int pixels)
{
    if (pixels == m_maxPixel)
        return;
    m_maxPixel = pixels;
    emit maxPixelChanged();
    reload();
}

bool BackupThumbImage::hasSource() const
{
    return m_vm && !m_photo.id.isEmpty();
}

QString BackupThumbImage::pictureKey() const
{
    return backupThumbKey(m_photo, m_maxPixel);
}

QFuture<DecodedPicture> BackupThumbImage::makePicture(const std::shared_ptr<DecodeCancel> &cancel,
                                                      std::function<bool()> stillWanted)
{
    const int maxPixel = m_maxPixel;
    const DeviceModelBackupPhoto photo = m_photo;
    return Continuation::after(BackupPhotoAccess::data(m_vm, m_photo))
        .then(this,
              [stillWanted = std::move(stillWanted), cancel, maxPixel,
               photo](const std::optional<QByteArray> &bytes) {
                  // No thumbnail is made for a photo the tile no longer shows.
                  if (!stillWanted()) {
                      DecodedPicture none;
                      none.stopped = true;
                      return QtFuture::makeReadyFuture(none);
                  }
                  if (!bytes || bytes->isEmpty())
                      return QtFuture::makeReadyFuture(
                          DecodedPicture::refused(BackupPhotoAccess::unreadReason(photo)));
                  return BackupThumbnail::start(*bytes, maxPixel, cancel);
              })
        .unwrap();
}

void BackupThumbImage::pictureFailed()
{
    emit failed(m_photo.id);
}

qint64 BackupThumbImage::cachedBytes()
{
    return backupThumbCache().cachedBytes();
}

void BackupThumbImage::clearCache()
{
    backupThumbCache().clear();
}

bool BackupThumbImage::isCached(const DeviceModelBackupPhoto &photo, int maxPixel)
{
    return backupThumbCache().contains(backupThumbKey(photo, maxPixel));
}

#include "BackupPhotoAccess.h"

#include "DeviceModel.h"
#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

// Stand-in until the device model reads photos itself: files with a direct path only.
namespace {

BackupPhotoAccess::DataReader &dataReaderOverride()
{
    static BackupPhotoAccess::DataReader reader;
    return reader;
}

} // namespace

namespace BackupPhotoAccess {

void setDataReader(DataReader reader)
{
    dataReaderOverride() = std::move(reader);
}

QFuture<std::optional<QByteArray>> data(DeviceModel *, const DeviceModelBackupPhoto &photo)
{
    if (dataReaderOverride())
        return dataReaderOverride()(photo);
    const std::optional<QString> path = photo.directPath;
    return QtConcurrent::run([path]() -> std::optional<QByteArray> {
        if (!path)
            return std::nullopt;
        QFile file;
        if (!openRegularFile(file, *path))
            return std::nullopt;
        return file.read(qint64(512) * 1024 * 1024);
    });
}

QFuture<DeviceModelPhotoSource> source(DeviceModel *, const DeviceModelBackupPhoto &photo)
{
    DeviceModelPhotoSource s;
    s.domain = photo.domain;
    s.app = photo.domain == QLatin1String("CameraRollDomain")
                ? QStringLiteral("Camera Roll (Photos)")
                : photo.domain;
    const QString path =
        photo.relativePath.isEmpty() ? photo.directPath.value_or(QString()) : photo.relativePath;
    const qsizetype slash = path.lastIndexOf(u'/');
    s.folder = slash > 0 ? path.left(slash) : QString();
    return QtFuture::makeReadyFuture(s);
}

void save(DeviceModel *, const QList<DeviceModelBackupPhoto> &, const QString &) {}

} // namespace BackupPhotoAccess

#include "BackupThumbnail.h"

#include "ImageDecode.h"
#include "PrivateTemp.h"
#include "VideoFrame.h"

#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>

namespace {

QThreadPool *backupThumbnailPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return pool;
}

} // namespace

namespace BackupThumbnail {

QString tempFileName(const QString &prefix, const QString &ext)
{
    // The extension comes from a name in the backup: only a plain one reaches a file name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString suffix = plain.match(ext).hasMatch() ? ext : QStringLiteral("jpg");
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' + suffix;
}

QImage make(const QByteArray &data, const QString &ext, int maxPixel)
{
    if (data.isEmpty())
        return {};
    QImage image = ImageDecode::fromBytes(data, maxPixel);
    if (!image.isNull())
        return image;
    // A video is read from a file: decrypted bytes go only to the private folder, and only
    // for as long as the still takes.
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return {};
    const QString path = folder + u'/' + tempFileName(QStringLiteral("vxthumb_"), ext);
    if (!writePrivateFile(path, data))
        return {};
    image = VideoFrame::grab(path, maxPixel);
    removePrivateTempItem(path);
    return image;
}

QFuture<QImage> start(const QByteArray &data, const QString &ext, int maxPixel)
{
    return QtConcurrent::run(backupThumbnailPool(),
                             [data, ext, maxPixel] { return make(data, ext, maxPixel); });
}

} // namespace BackupThumbnail

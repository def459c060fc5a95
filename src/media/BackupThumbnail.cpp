#include "BackupThumbnail.h"

#include "OutsideDecode.h"

#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>

namespace {

// Each waits for a decoding process: as many at once as there are processes.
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

DecodedPicture make(const QByteArray &data, int maxPixel,
                    const std::shared_ptr<DecodeCancel> &cancel)
{
    // Decrypted bytes reach the decoding process as a sealed memory file: no copy on disk.
    return OutsideDecode::pictureOrStill(data, maxPixel, cancel);
}

QFuture<DecodedPicture> start(const QByteArray &data, int maxPixel,
                              const std::shared_ptr<DecodeCancel> &cancel)
{
    return QtConcurrent::run(backupThumbnailPool(),
                             [data, maxPixel, cancel] { return make(data, maxPixel, cancel); });
}

} // namespace BackupThumbnail

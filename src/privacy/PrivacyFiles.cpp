#include "PrivacyFiles.h"

#include "Files.h"
#include "LinkFreePath.h"
#include "NativePath.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

QUrl Recording::url() const
{
    return NativePath::toUrl(nativePath);
}

QString Recording::key() const
{
    return NativePath::key(nativePath);
}

QUrl DataLog::url() const
{
    return NativePath::toUrl(nativePath);
}

namespace PrivacyFiles {

Entry entry(const QByteArray &path)
{
    Entry e{path, 0, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), ListedItem::ofPath(path)};
    // stat follows a link, as the file's own attributes are read.
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        // du measures by a text path only: a name that is not text would name a look-alike.
        if (NativePath::isText(path))
            e.bytes = diskUsageBytes(QFile::decodeName(path));
        return e;
    }
    e.bytes = qint64(info.st_size);
    e.modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                                info.st_mtim.tv_nsec / 1000000);
    return e;
}

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray fileName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                       std::filesystem::path(QFile::encodeName(b).toStdString()),
                                       error) &&
           !error;
}

} // namespace

QList<QByteArray> entriesOf(const QStringList &folders, QStringList *refused)
{
    QStringList seen;
    QList<QByteArray> paths;
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        if (std::any_of(seen.cbegin(), seen.cend(),
                        [&](const QString &other) { return sameFolder(folder, other); }))
            continue;
        seen.append(folder);
        QString why;
        const QList<QByteArray> names = LinkFreePath::namesIn(QFile::encodeName(folder), &why);
        if (!why.isEmpty() && refused)
            refused->append(why);
        const QByteArray prefix = QFile::encodeName(folder) + '/';
        for (const QByteArray &name : names) {
            if (!name.startsWith('.'))
                paths.append(prefix + name);
        }
    }
    return paths;
}

} // namespace PrivacyFiles

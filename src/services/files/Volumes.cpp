#include "Volumes.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex testLock;
std::function<bool(const QString &)> &mountTestOverride()
{
    static std::function<bool(const QString &)> test;
    return test;
}

const QString kVolumesPrefix = QStringLiteral("/Volumes/");

} // namespace

QStringList volumeMountRoots()
{
#ifdef Q_OS_MACOS
    return {QStringLiteral("/Volumes")};
#else
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty() || user.contains(u'/'))
        user = QFileInfo(QDir::homePath()).fileName();
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
#endif
}

QString volumePath(const QString &name)
{
    const QStringList roots = volumeMountRoots();
    for (const QString &root : roots) {
        const QString candidate = root + u'/' + name;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return roots.constFirst() + u'/' + name;
}

QString mappedVolumePath(const QString &path)
{
#ifdef Q_OS_MACOS
    return path;
#else
    if (!path.startsWith(kVolumesPrefix))
        return path;
    const QString rest = path.mid(kVolumesPrefix.size());
    const qsizetype slash = rest.indexOf(u'/');
    const QString name = slash < 0 ? rest : rest.left(slash);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return path;
    return volumePath(name) + (slash < 0 ? QString() : rest.mid(slash));
#endif
}

bool isMountedVolume(const QString &path)
{
    {
        QMutexLocker lock(&testLock);
        if (mountTestOverride())
            return mountTestOverride()(path);
    }
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    struct stat self
    {
    };
    struct stat parent
    {
    };
    const QByteArray encoded = QFile::encodeName(clean);
    if (lstat(encoded.constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    const QByteArray up = QFile::encodeName(QDir::cleanPath(clean + QStringLiteral("/..")));
    if (stat(up.constData(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

void setMountTestForTesting(std::function<bool(const QString &)> test)
{
    QMutexLocker lock(&testLock);
    mountTestOverride() = std::move(test);
}

QString archiveDriveRoot()
{
    const QString configured =
        SettingsStore::value(QStringLiteral("vxArchiveDrive"), QStringLiteral("/Volumes/Storage"))
            .toString();
    return mappedVolumePath(configured.isEmpty() ? QStringLiteral("/Volumes/Storage") : configured);
}

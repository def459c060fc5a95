#include "BlockDevices.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace BlockDevices {

namespace {

constexpr qint64 kSmallFileBound = 4096;
constexpr qint64 kMountInfoBound = 4 * 1024 * 1024;
constexpr int kMaxDepth = 16;

QByteArray readSmall(const QString &path, qint64 bound = kSmallFileBound)
{
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    return file.read(bound);
}

// "8:17" as a device number; 0 when it isn't one.
dev_t parseNumbers(const QByteArray &text)
{
    const QList<QByteArray> parts = text.trimmed().split(':');
    if (parts.size() != 2)
        return 0;
    bool okMajor = false;
    bool okMinor = false;
    const uint major = parts[0].toUInt(&okMajor);
    const uint minor = parts[1].toUInt(&okMinor);
    return okMajor && okMinor ? makedev(major, minor) : 0;
}

void collect(const QString &deviceDir, const QString &sysRoot, QSet<dev_t> &chain, int depth)
{
    if (depth > kMaxDepth)
        return;
    const dev_t self = parseNumbers(readSmall(deviceDir + QStringLiteral("/dev")));
    if (self != 0)
        chain.insert(self);
    // A partition's folder sits inside its disk's.
    if (QFileInfo::exists(deviceDir + QStringLiteral("/partition")))
        collect(QFileInfo(deviceDir).path(), sysRoot, chain, depth + 1);
    const QString slaves = deviceDir + QStringLiteral("/slaves");
    const QStringList members = QDir(slaves).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &member : members)
        collect(QFileInfo(slaves + u'/' + member).canonicalFilePath(), sysRoot, chain, depth + 1);
}

} // namespace

QSet<dev_t> deviceChain(dev_t device, const QString &sysRoot)
{
    QSet<dev_t> chain{device};
    const QString link =
        sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major(device)).arg(minor(device));
    const QString dir = QFileInfo(link).canonicalFilePath();
    if (!dir.isEmpty())
        collect(dir, sysRoot, chain, 0);
    return chain;
}

dev_t mountSourceDevice(dev_t fileSystem, const QString &mountInfo)
{
    // Each line: id parent major:minor root point options [optional...] - type source options.
    const QList<QByteArray> lines = readSmall(mountInfo, kMountInfoBound).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || parseNumbers(fields[2]) != fileSystem)
            continue;
        const qsizetype dash = fields.indexOf("-");
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        const QByteArray source = fields[dash + 2];
        if (!source.startsWith("/dev/"))
            continue;
        struct stat st = {};
        if (::stat(source.constData(), &st) == 0 && S_ISBLK(st.st_mode))
            return st.st_rdev;
    }
    return 0;
}

bool writesOntoSource(const QString &folder, const QString &source, const QString &sysRoot,
                      const QString &mountInfo)
{
    struct stat src = {};
    if (::stat(QFile::encodeName(source).constData(), &src) != 0)
        return false;
    if (!S_ISBLK(src.st_mode) && !S_ISCHR(src.st_mode))
        return false;
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat out = {};
    while (::stat(QFile::encodeName(existing).constData(), &out) != 0) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    QSet<dev_t> chain = deviceChain(out.st_dev, sysRoot);
    if (const dev_t mounted = mountSourceDevice(out.st_dev, mountInfo))
        chain.unite(deviceChain(mounted, sysRoot));
    // A whole disk being read holds all its partitions; a partition being read is under the
    // folder's file system when it appears anywhere in the chain.
    return chain.contains(src.st_rdev);
}

} // namespace BlockDevices

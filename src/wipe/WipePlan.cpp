#include "WipePlan.h"

#include "Shell.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

namespace WipePlan {

namespace {

bool isInsideOrSame(const QString &path, const QString &folder)
{
    return path == folder ||
           path.startsWith(folder == QStringLiteral("/") ? folder : folder + u'/');
}

} // namespace

std::optional<QString> protectedReason(const QString &path, const QString &home,
                                       const QString &appPath, const QStringList &mountPoints)
{
    if (path.isEmpty() || !path.startsWith(u'/'))
        return QStringLiteral("it is not a full path");
    const QString clean = QDir::cleanPath(path);
    if (clean == QStringLiteral("/"))
        return QStringLiteral("it is the whole disk");
    if (clean.count(u'/') == 1)
        return QStringLiteral("it is a top-level folder of the system");
    const QString cleanHome = QDir::cleanPath(home);
    if (!cleanHome.isEmpty() && isInsideOrSame(cleanHome, clean))
        return QStringLiteral("it is your home folder or holds it");
    static const QStringList system{
        "/bin",    "/boot", "/dev",    "/etc",     "/lib",     "/lib32",        "/lib64",
        "/libx32", "/proc", "/run",    "/sbin",    "/sys",     "/usr",          "/var",
        "/opt",    "/snap", "/System", "/Library", "/private", "/Applications", "/cores"};
    for (const QString &folder : system) {
        if (isInsideOrSame(clean, folder))
            return QStringLiteral("it belongs to the system");
    }
    for (const QString &mount : mountPoints) {
        if (QDir::cleanPath(mount) == clean)
            return QStringLiteral("it is a mounted drive; erase drives with the card below");
    }
    const QString app = QDir::cleanPath(appPath);
    if (!app.isEmpty() && isInsideOrSame(app, clean))
        return QStringLiteral("it holds Korvane itself");
    return std::nullopt;
}

bool overwriteReaches(const QString &fsType)
{
    static const QSet<QString> copyOnWrite{"apfs", "btrfs", "zfs", "bcachefs", "nilfs2", "f2fs"};
    return !copyOnWrite.contains(fsType.toLower());
}

QString overwriteCommand(const QString &path)
{
    const QString quoted = shellQuoted(path);
#ifdef Q_OS_MACOS
    return QStringLiteral("find ") + quoted +
           QStringLiteral(" -type f -exec rm -P -f {} + 2>/dev/null; rm -rf ") + quoted;
#else
    return QStringLiteral("find ") + quoted +
           QStringLiteral(" -type f -exec shred -n 3 -z -u -- {} + 2>/dev/null; rm -rf -- ") +
           quoted;
#endif
}

QStringList snapshotDeleteCommands(const QStringList &mountPoints)
{
    QStringList commands;
    for (const QString &mount : mountPoints)
        commands.append(QStringLiteral("tmutil deletelocalsnapshots ") + shellQuoted(mount));
    return commands;
}

QString backupDeleteCommand(const QStringList &paths)
{
    QStringList commands;
    for (const QString &path : paths)
        commands.append(QStringLiteral("tmutil delete -p ") + shellQuoted(path));
    return commands.join(QStringLiteral("; "));
}

bool fileVaultIsOn(const QString &fdesetupOutput)
{
    return fdesetupOutput.contains(QStringLiteral("FileVault is On"));
}

QStringList localSnapshots(const QString &tmutilOutput)
{
    QStringList names;
    for (const QString &line : tmutilOutput.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("com.apple")))
            names.append(line);
    }
    return names;
}

int timeMachineDestinations(const QString &tmutilOutput)
{
    int count = 0;
    for (const QString &line : tmutilOutput.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("Name")))
            ++count;
    }
    return count;
}

QStringList thumbnailFiles(const QString &filePath, const QString &cacheRoot)
{
    // The cache names each picture by the MD5 of the file's URI.
    const QByteArray uri = QUrl::fromLocalFile(filePath).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    QStringList files;
    for (const char *size : {"normal", "large", "x-large", "xx-large"})
        files.append(cacheRoot + u'/' + QString::fromLatin1(size) + u'/' + name);
    const QStringList failed =
        QDir(cacheRoot + QStringLiteral("/fail")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : failed)
        files.append(cacheRoot + QStringLiteral("/fail/") + folder + u'/' + name);
    return files;
}

Verdict verdict(const QStringList &gaps, bool allEncrypted)
{
    if (!gaps.isEmpty())
        return {QStringLiteral("Removed, but with some gaps: ") + gaps.join(QStringLiteral("; ")) +
                    u'.',
                false};
    if (allEncrypted)
        return {QStringLiteral("Done. Nothing Korvane can reach still has a copy, and since the "
                               "disk is encrypted, any freed space is just unreadable scrambled "
                               "data."),
                true};
    return {QStringLiteral("Removed, but at least one item was on a drive without encryption. "
                           "The freed space there could still be recovered until the drive reuses "
                           "it. Turn on FileVault, or encrypt the drive, to close that gap."),
            false};
}

QString tail(const QString &text, int n)
{
    return text.size() <= n ? text : text.right(n);
}

} // namespace WipePlan

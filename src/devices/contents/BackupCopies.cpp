#include "BackupCopies.h"

#include "BackupFiles.h"
#include "BackupPath.h"
#include "Files.h"
#include "PrivateTemp.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kCopyPiece = qsizetype(4) << 20;

qint64 modifiedNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The source's bytes (decrypted when it has a record) into a new file at path, which must lie
// in the private folder and not exist yet. False (nothing left behind) when any of it fails.
bool writeNew(int in, const BackupCopies::Source &source,
              const std::optional<BackupCrypto::Keybag> &keybag, const QString &path)
{
    if (!isInPrivateTempFolder(path) || (source.info && !keybag))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    const int out =
        ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    bool ok = source.info ? BackupCrypto::decryptFileTo(in, out, *source.info, *keybag).has_value()
                          : copyRest(in, out, kCopyPiece);
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(encoded.constData());
    return ok;
}

} // namespace

QString BackupCopies::keyOf(const Source &source, const struct stat &st, const QString &name)
{
    return source.root + u'\x1f' + source.relative + u'\x1f' + name + u'\x1f' +
           QString::number(st.st_dev) + u':' + QString::number(st.st_ino) + u':' +
           QString::number(st.st_size) + u':' + QString::number(modifiedNs(st));
}

std::optional<QString> BackupCopies::reuse(const QString &key)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_made.constFind(key);
    if (it == m_made.constEnd())
        return std::nullopt;
    // Still there as it was written: not swept away, not changed by the app that showed it.
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(it->path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        qint64(st.st_size) == it->size && modifiedNs(st) == it->modifiedNs)
        return it->path;
    m_made.erase(it);
    return std::nullopt;
}

bool BackupCopies::remember(const QString &key, const QString &path, const QString &removed)
{
    struct stat st
    {
    };
    const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    QMutexLocker lock(&m_lock);
    if (m_closed) {
        lock.unlock();
        removePrivateTempItem(removed);
        return false;
    }
    if (there)
        m_made.insert(key, {path, qint64(st.st_size), modifiedNs(st), removed});
    return true;
}

QStringList BackupCopies::close()
{
    QMutexLocker lock(&m_lock);
    m_closed = true;
    QStringList removed;
    for (const Made &made : std::as_const(m_made)) {
        removed.append(made.removed);
        // A database's log and index written beside it.
        if (made.removed == made.path)
            removed << made.path + QStringLiteral("-wal") << made.path + QStringLiteral("-shm");
    }
    m_made.clear();
    return removed;
}

std::optional<QString> BackupCopies::copy(const Source &source,
                                          const std::optional<BackupCrypto::Keybag> &keybag,
                                          const QString &prefix, const QString &name)
{
    struct stat st
    {
    };
    const BackupPath::Fd in = BackupPath::openRegular(source.root, source.relative, &st);
    if (!in.ok())
        return std::nullopt;
    const QString key = keyOf(source, st, prefix + u'/' + name);
    if (auto made = reuse(key))
        return made;
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // The name is the last component of a path from the backup: it holds no "/", and "." or
    // ".." behind the prefix are ordinary names.
    const QString path = folder + u'/' + BackupFiles::copyName(prefix, name);
    if (!writeNew(in.get(), source, keybag, path) || !remember(key, path, path))
        return std::nullopt;
    return path;
}

std::optional<QString> BackupCopies::copyInFolder(const Source &source,
                                                  const std::optional<BackupCrypto::Keybag> &keybag,
                                                  const QString &folderPrefix, const QString &name)
{
    const QString own = BackupFiles::fileName(name);
    if (own.isEmpty() || own == QLatin1String(".") || own == QLatin1String(".."))
        return std::nullopt;
    struct stat st
    {
    };
    const BackupPath::Fd in = BackupPath::openRegular(source.root, source.relative, &st);
    if (!in.ok())
        return std::nullopt;
    const QString key = keyOf(source, st, folderPrefix + QStringLiteral("//") + own);
    if (auto made = reuse(key))
        return made;
    const auto folder = makePrivateTempFolder(folderPrefix);
    if (!folder)
        return std::nullopt;
    const QString path = *folder + u'/' + own;
    if (!writeNew(in.get(), source, keybag, path)) {
        removePrivateTempItem(*folder);
        return std::nullopt;
    }
    if (!remember(key, path, *folder))
        return std::nullopt;
    return path;
}

bool BackupCopies::companion(const Source &source,
                             const std::optional<BackupCrypto::Keybag> &keybag, const QString &copy,
                             const QString &suffix)
{
    const BackupPath::Fd in = BackupPath::openRegular(source.root, source.relative);
    return in.ok() && writeNew(in.get(), source, keybag, copy + suffix);
}

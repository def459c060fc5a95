#include "BackupFiles.h"

#include "BackupPath.h"
#include "ByteSizes.h"
#include "Files.h"
#include "PrivateTemp.h"

#include <QUuid>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace BackupFiles {
namespace {

// Pieces of a plain file written out.
constexpr qsizetype kWritePiece = qsizetype(1) << 20;

} // namespace

QString systemReason(int code)
{
    QString text = QString::fromLocal8Bit(std::strerror(code));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

bool isFileID(const QString &text)
{
    if (text.size() < 2 || text.size() > 128)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

std::optional<QString> storedRelative(const QString &fileID)
{
    if (!isFileID(fileID))
        return std::nullopt;
    return fileID.left(2) + u'/' + fileID;
}

std::optional<QString> storedFilePath(const QString &folder, const QString &fileID)
{
    const auto relative = storedRelative(fileID);
    if (!relative)
        return std::nullopt;
    return folder + u'/' + *relative;
}

QString fileName(const QString &relativePath)
{
    return relativePath.sliced(relativePath.lastIndexOf(u'/') + 1);
}

std::optional<QByteArray> readBelow(const QString &root, const QString &path, qint64 maxBytes)
{
    const auto relative = BackupPath::relativeTo(root, path);
    if (!relative)
        return std::nullopt;
    return BackupPath::read(root, *relative, maxBytes);
}

std::optional<QString> rootOf(const BackupSources &sources, const QString &path)
{
    for (const std::optional<QString> &root : {sources.decryptedPath, sources.backupPath}) {
        if (root && BackupPath::relativeTo(*root, path))
            return root;
    }
    return std::nullopt;
}

QString cutToBytes(const QString &name, qsizetype maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // The extension stays, so the file still opens as its kind; the stem is cut between
    // characters, never inside one.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.sliced(dot) : QString();
    QString stem = name.first(name.size() - extension.size());
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > maxBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

QString copyName(const QString &prefix, const QString &name)
{
    // A file name holds at most 255 bytes; a companion adds "-wal" or "-shm".
    constexpr qsizetype kMaxBytes = 255 - 4;
    const QString head =
        prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'_';
    return head + cutToBytes(fileName(name), kMaxBytes - head.toUtf8().size());
}

std::optional<QString> writeCopy(const QString &prefix, const QString &name,
                                 const QByteArray &bytes)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // The name is the last component of a path from the backup: it holds no "/", and "." or
    // ".." behind the prefix are ordinary names.
    const QString path = folder + u'/' + copyName(prefix, name);
    if (!writePrivateFile(path, bytes))
        return std::nullopt;
    return path;
}

bool writeCompanion(const QString &copy, const QString &suffix, const QByteArray &bytes)
{
    return isInPrivateTempFolder(copy) && writePrivateFile(copy + suffix, bytes);
}

std::optional<QByteArray> decryptStored(const QString &folder, const QString &fileID,
                                        const QByteArray &record,
                                        const BackupCrypto::Keybag &keybag, QString *why,
                                        qint64 maxBytes)
{
    const auto said = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const auto relative = storedRelative(fileID);
    if (!relative)
        return said(QStringLiteral("its id in the file list is not a file id"));
    const auto info = BackupCrypto::fileInfo(record);
    if (!info)
        return said(QStringLiteral("its record in the file list can't be read"));
    const BackupPath::Fd stored = BackupPath::openRegular(folder, *relative);
    if (!stored.ok())
        return said(QStringLiteral("its stored file is missing or not a regular file"));
    if (maxBytes < kMaxFileBytes) {
        // Measured by its own content (its last block read for the padding) before any of it
        // is decrypted into memory.
        const auto length = BackupCrypto::contentLength(stored.get(), *info, keybag, why);
        if (!length)
            return std::nullopt;
        if (*length > maxBytes)
            return said(QStringLiteral("it is %1, more than the %2 read into memory at once")
                            .arg(ByteSizes::apart(*length, maxBytes).first,
                                 ByteSizes::apart(*length, maxBytes).second));
    }
    return BackupCrypto::decryptFile(stored.get(), *info, keybag, 0, why);
}

std::optional<QByteArray> decryptNative(const BackupSources &sources, const QString &domain,
                                        const QString &relativePath, qint64 maxBytes)
{
    if (!sources.isNative())
        return std::nullopt;
    const auto row = BackupCrypto::lookupFile(*sources.nativeManifestDB, domain, relativePath);
    if (!row)
        return std::nullopt;
    return decryptStored(*sources.nativeFolder, row->fileID, row->blob, *sources.keybag, nullptr,
                         maxBytes);
}

std::optional<BackupCopies::Source> nativeSource(const BackupSources &sources,
                                                 const QString &domain, const QString &relativePath)
{
    if (!sources.isNative())
        return std::nullopt;
    const auto row = BackupCrypto::lookupFile(*sources.nativeManifestDB, domain, relativePath);
    if (!row)
        return std::nullopt;
    const auto stored = storedRelative(row->fileID);
    const auto info = BackupCrypto::fileInfo(row->blob);
    if (!stored || !info)
        return std::nullopt;
    return BackupCopies::Source{*sources.nativeFolder, *stored, info};
}

bool writeSource(int in, int out, const BackupCopies::Source &source,
                 const std::optional<BackupCrypto::Keybag> &keybag, QString *why,
                 const BackupCrypto::CancelFlag *stop)
{
    QString reason;
    bool ok = false;
    if (source.info) {
        int writeError = 0;
        ok = keybag &&
             BackupCrypto::decryptFileTo(in, out, *source.info, *keybag, &reason, &writeError, stop)
                 .has_value();
        // A write that failed says the system's reason, as on the plain road.
        if (!ok && writeError != 0)
            reason = systemReason(writeError);
        else if (!ok && reason.isEmpty())
            reason = QStringLiteral("it could not be decrypted");
    } else {
        // From its start, whatever was read of it before.
        QByteArray piece(kWritePiece, Qt::Uninitialized);
        ok = true;
        for (qint64 at = 0; ok;) {
            if (stop && stop->load()) {
                ok = false;
                reason = QStringLiteral("stopped");
                break;
            }
            const ssize_t got = ::pread(in, piece.data(), size_t(piece.size()), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = false;
                reason = systemReason(errno);
            } else if (got == 0) {
                break;
            } else if (!writeWholly(out, piece.constData(), got)) {
                ok = false;
                reason = systemReason(errno != 0 ? errno : EIO);
            }
            at += got > 0 ? got : 0;
        }
    }
    if (!ok && why)
        *why = reason;
    return ok;
}

std::optional<BackupCopies::Source> directSource(const BackupSources &sources, const QString &path)
{
    const auto root = rootOf(sources, path);
    const auto relative = root ? BackupPath::relativeTo(*root, path) : std::nullopt;
    if (!relative)
        return std::nullopt;
    return BackupCopies::Source{*root, *relative, std::nullopt};
}

std::optional<QString> nativeCopy(const BackupSources &sources, const QString &domain,
                                  const QString &relativePath)
{
    const auto source = nativeSource(sources, domain, relativePath);
    if (!source)
        return std::nullopt;
    BackupCopies copies;
    const auto copy =
        copies.copy(*source, sources.keybag, QStringLiteral("vxf_"), fileName(relativePath));
    if (!copy)
        return std::nullopt;
    // The companions only from the same domain and folder: a log of another database of the
    // same name must never be read as this one's.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (const auto companion = nativeSource(sources, domain, relativePath + suffix))
            BackupCopies::companion(*companion, sources.keybag, *copy, suffix);
    }
    return copy;
}

std::optional<QString> manifestFile(const BackupSources &sources, const QString &domain,
                                    const QString &relativePath)
{
    if (!sources.backupPath || !sources.manifest)
        return std::nullopt;
    const auto index = sources.manifest->find(domain, relativePath, kManifestRows);
    if (!index)
        return std::nullopt;
    const auto stored = storedRelative(sources.manifest->fileID(*index));
    if (!stored)
        return std::nullopt;
    switch (BackupPath::entry(*sources.backupPath, *stored)) {
    case BackupPath::Entry::Missing:
        return *sources.backupPath + u'/' + *stored;
    case BackupPath::Entry::Regular:
        return BackupPath::realFile(*sources.backupPath, *stored);
    case BackupPath::Entry::Unusable:
        break;
    }
    return std::nullopt;
}

std::optional<QString> findExtracted(const BackupSources &sources, const QString &name,
                                     const QString &hint)
{
    if (!sources.decryptedPath || !sources.extracted)
        return std::nullopt;
    const auto index = sources.extracted->findByName(name, hint, *sources.decryptedPath);
    if (!index)
        return std::nullopt;
    return BackupPath::realFile(*sources.decryptedPath,
                                sources.extracted->domain(*index) + u'/' +
                                    sources.extracted->relativePath(*index));
}

} // namespace BackupFiles

#include "BackupPhotoFiles.h"

#include "BackupFiles.h"
#include "BackupMediaKind.h"
#include "BackupPath.h"
#include "Files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BackupPhotoFiles {
namespace {

const QString kPhotoFilesCameraRoll = QStringLiteral("CameraRollDomain");

// Foundation-style: the path without its last component ("a/b/c" -> "a/b", "c" -> "",
// "/c" -> "/").
QString withoutLastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

std::optional<QDateTime> dateOfSeconds(qint64 seconds)
{
    if (seconds < 1)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

std::optional<QDateTime> dateOfTime(qint64 seconds, qint64 nanoseconds)
{
    if (seconds == 0 && nanoseconds == 0)
        return std::nullopt;
    // Local time, as the file system's dates are shown everywhere else.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1'000'000);
}

// The dates of a file listed with its own path below the backup's plain or unpacked folder,
// read from the file reached without a link.
Dates directDates(const BackupSources &sources, const QString &path)
{
    const auto root = BackupFiles::rootOf(sources, path);
    const auto relative = root ? BackupPath::relativeTo(*root, path) : std::nullopt;
    if (!relative)
        return {};
    const BackupPath::Fd fd = BackupPath::openRegular(*root, *relative);
    if (!fd.ok())
        return {};
    struct statx times
    {
    };
    if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &times) != 0)
        return {};
    Dates dates;
    if (times.stx_mask & STATX_BTIME)
        dates.created = dateOfTime(times.stx_btime.tv_sec, times.stx_btime.tv_nsec);
    if (times.stx_mask & STATX_MTIME)
        dates.modified = dateOfTime(times.stx_mtime.tv_sec, times.stx_mtime.tv_nsec);
    return dates;
}

// The whole of a plain backup's stored file, when it is really there.
std::optional<QByteArray> storedBytes(const QString &folder, const QString &fileID)
{
    const auto relative = BackupFiles::storedRelative(fileID);
    if (!relative)
        return std::nullopt;
    return BackupPath::read(folder, *relative, BackupFiles::kMaxViewedBytes);
}

// Whether a relative path's folder is the wanted one: "Media/DCIM/100APPLE" matches both
// "DCIM/100APPLE" (a library directory) and itself; letter case is ignored, as the phone's
// file system does.
bool inFolder(const QString &relativePath, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString own = withoutLastComponent(relativePath);
    return own.compare(folder, Qt::CaseInsensitive) == 0 ||
           own.compare(QStringLiteral("Media/") + folder, Qt::CaseInsensitive) == 0;
}

// The first of candidates in the wanted folder, else the first of all.
template<typename Candidates, typename PathOf>
std::optional<typename Candidates::value_type> preferFolder(const Candidates &candidates,
                                                            const QString &folder, PathOf pathOf)
{
    if (candidates.isEmpty())
        return std::nullopt;
    for (const auto &candidate : candidates) {
        if (inFolder(pathOf(candidate), folder))
            return candidate;
    }
    return candidates.first();
}

QString systemError(int code)
{
    return BackupFiles::systemReason(code);
}

std::function<void()> &beforeEachHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

std::optional<QByteArray> photoBytes(const BackupSources &sources,
                                     const DeviceModelBackupPhoto &photo)
{
    if (photo.directPath) {
        const auto root = BackupFiles::rootOf(sources, *photo.directPath);
        return root ? BackupFiles::readBelow(*root, *photo.directPath, BackupFiles::kMaxViewedBytes)
                    : std::nullopt;
    }
    return BackupFiles::decryptNative(sources, photo.domain, photo.relativePath,
                                      BackupFiles::kMaxViewedBytes);
}

Dates photoDates(const BackupSources &sources, const DeviceModelBackupPhoto &photo)
{
    if (photo.directPath)
        return directDates(sources, *photo.directPath);
    if (!sources.nativeManifestDB)
        return {};
    const auto row =
        BackupCrypto::lookupFile(*sources.nativeManifestDB, photo.domain, photo.relativePath);
    const auto info = row ? BackupCrypto::fileInfo(row->blob) : std::nullopt;
    if (!info)
        return {};
    return {dateOfSeconds(info->birth), dateOfSeconds(info->modified)};
}

QString photoFolder(const DeviceModelBackupPhoto &photo)
{
    if (!photo.relativePath.isEmpty())
        return withoutLastComponent(photo.relativePath);
    return photo.directPath ? withoutLastComponent(*photo.directPath) : QString();
}

std::optional<QByteArray> cameraRollFile(const BackupSources &sources, const QString &name,
                                         const QString &folder)
{
    if (name.isEmpty())
        return std::nullopt;
    if (sources.isNative()) {
        QList<BackupCrypto::ManifestFile> named;
        for (auto &row : BackupCrypto::listFiles(*sources.nativeManifestDB, kPhotoFilesCameraRoll,
                                                 BackupFiles::kNativeDomainRows)) {
            if (BackupFiles::fileName(row.relativePath) == name)
                named.append(std::move(row));
        }
        const auto row = preferFolder(
            named, folder, [](const BackupCrypto::ManifestFile &r) { return r.relativePath; });
        if (!row)
            return std::nullopt;
        return BackupFiles::decryptStored(*sources.nativeFolder, row->fileID, row->blob,
                                          *sources.keybag, nullptr, BackupFiles::kMaxViewedBytes);
    }
    // The name is compared as text in the file lists; it never reaches a shell or a pattern.
    if (sources.decryptedPath) {
        if (!sources.extracted)
            return std::nullopt;
        QList<qsizetype> named;
        for (const qsizetype index : sources.extracted->entriesOf(kPhotoFilesCameraRoll)) {
            if (sources.extracted->fileName(index) == name)
                named.append(index);
        }
        const auto index = preferFolder(
            named, folder, [&](qsizetype i) { return sources.extracted->relativePath(i); });
        if (!index)
            return std::nullopt;
        return BackupPath::read(*sources.decryptedPath,
                                sources.extracted->domain(*index) + u'/' +
                                    sources.extracted->relativePath(*index),
                                BackupFiles::kMaxViewedBytes);
    }
    if (sources.backupPath && sources.manifest) {
        const BackupFileList &manifest = *sources.manifest;
        QList<qsizetype> named;
        for (const qsizetype index :
             manifest.entriesOf(kPhotoFilesCameraRoll, BackupFiles::kManifestRows)) {
            if (manifest.fileName(index) != name)
                continue;
            const auto stored = BackupFiles::storedRelative(manifest.fileID(index));
            if (stored &&
                BackupPath::entry(*sources.backupPath, *stored) == BackupPath::Entry::Regular)
                named.append(index);
        }
        const auto index =
            preferFolder(named, folder, [&](qsizetype i) { return manifest.relativePath(i); });
        if (!index)
            return std::nullopt;
        return storedBytes(*sources.backupPath, manifest.fileID(*index));
    }
    return std::nullopt;
}

QString savedName(const QString &name, const QByteArray &bytes)
{
    // The name comes from the backup: only a plain last component is used as it is.
    QString usable = BackupFiles::fileName(name);
    usable.remove(QChar(0));
    if (usable.isEmpty() || usable == QLatin1String(".") || usable == QLatin1String(".."))
        usable = QStringLiteral("photo");
    if (BackupMediaKind::lowerExtension(usable).isEmpty()) {
        if (const auto extension = BackupCrypto::fileExtension(bytes))
            usable += u'.' + *extension;
    }
    return usable;
}

QString numberedName(const QString &name, int n)
{
    const QString suffix = QStringLiteral(" (") + QString::number(n) + u')';
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.sliced(dot);
}

std::optional<QString> writeNewFile(const QString &folder, const QString &name,
                                    const QByteArray &bytes)
{
    return writeNewFileWith(folder, name, [&bytes](int fd, QString *why) {
        if (writeWholly(fd, bytes.constData(), bytes.size()))
            return true;
        *why = systemError(errno);
        return false;
    });
}

std::optional<QString> writeNewFileWith(const QString &folder, const QString &name,
                                        const std::function<bool(int fd, QString *why)> &fill,
                                        QString *why)
{
    QString reason = QStringLiteral("no free name");
    const auto fail = [&]() -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    for (int n = 1; n <= 10'000; ++n) {
        const QString path = folder + u'/' + (n == 1 ? name : numberedName(name, n));
        const QByteArray encoded = QFile::encodeName(path);
        // O_EXCL: a name that is taken (by the user's own file, a link, or an earlier copy of
        // this save) is never written through; the next number is tried instead.
        const int fd =
            ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            reason = systemError(errno);
            return fail();
        }
        reason.clear();
        bool written = fill(fd, &reason);
        if (!written && reason.isEmpty())
            reason = QStringLiteral("it could not be written");
        if (::close(fd) != 0 && written) {
            reason = systemError(errno);
            written = false;
        }
        if (written)
            return path;
        ::unlink(encoded.constData()); // ours: made by this call
        return fail();
    }
    return fail();
}

bool saveCopy(const BackupSources &sources, const DeviceModelBackupPhoto &photo,
              const QString &folder, const BackupCrypto::CancelFlag *stop, QString *why)
{
    const auto source = BackupFiles::sourceOf(sources, photo);
    if (!source || (source->info && !sources.keybag)) {
        *why = QStringLiteral("it is not in this backup");
        return false;
    }
    const BackupPath::Fd in = BackupPath::openRegular(source->root, source->relative);
    if (!in.ok()) {
        *why = QStringLiteral("its file is missing from the backup");
        return false;
    }
    // The first bytes only name a file that has no extension.
    QByteArray head(16, Qt::Uninitialized);
    if (source->info) {
        head = BackupCrypto::decryptPrefix(in.get(), *source->info, *sources.keybag, 16)
                   .value_or(QByteArray());
    } else {
        const ssize_t got = ::pread(in.get(), head.data(), size_t(head.size()), 0);
        head.resize(got > 0 ? qsizetype(got) : 0);
    }
    // Room for the " (n)" a taken name gets.
    const QString name = BackupFiles::cutToBytes(savedName(photo.name, head), 255 - 8);
    // Piece by piece: a video of gigabytes never sits in memory.
    const auto fill = [&](int out, QString *reason) {
        return BackupFiles::writeSource(in.get(), out, *source, sources.keybag, reason, stop);
    };
    return writeNewFileWith(folder, name, fill, why).has_value();
}

SaveTally saveCopies(const BackupSources &sources, const QList<DeviceModelBackupPhoto> &photos,
                     const QString &folder, const BackupCrypto::CancelFlag *stop)
{
    SaveTally tally;
    tally.total = photos.size();
    if (folder.isEmpty())
        return tally;
    for (const DeviceModelBackupPhoto &photo : photos) {
        if (beforeEachHook())
            beforeEachHook()();
        // Heard between files, and between pieces of a large one.
        if (stop && stop->load()) {
            tally.stopped = true;
            break;
        }
        QString why;
        if (saveCopy(sources, photo, folder, stop, &why))
            ++tally.saved;
        else if (stop && stop->load())
            tally.stopped = true;
        else
            tally.leftOut.append(photo.name + QStringLiteral(" (") + why + u')');
    }
    return tally;
}

void setBeforeEachForTesting(std::function<void()> hook)
{
    beforeEachHook() = std::move(hook);
}

QString leftOutText(const SaveTally &tally)
{
    if (tally.leftOut.isEmpty())
        return {};
    const qsizetype shown = std::min<qsizetype>(tally.leftOut.size(), kNamedLeftOut);
    QString text = QString::number(tally.leftOut.size()) + QStringLiteral(" left out: ") +
                   tally.leftOut.first(shown).join(QStringLiteral(", "));
    if (tally.leftOut.size() > shown)
        text += QStringLiteral(" and ") + QString::number(tally.leftOut.size() - shown) +
                QStringLiteral(" more");
    return text;
}

QString savedText(const SaveTally &tally, const QString &folder)
{
    const auto photos = [](qsizetype n) {
        return n == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos");
    };
    QString text = QStringLiteral("Saved ") + QString::number(tally.saved);
    if (tally.saved < tally.total)
        text += QStringLiteral(" of ") + QString::number(tally.total);
    text += photos(tally.saved < tally.total ? tally.total : tally.saved) + QStringLiteral(" to ") +
            folder;
    if (tally.stopped)
        text += QStringLiteral("; stopped before the rest");
    if (!tally.leftOut.isEmpty())
        text += QStringLiteral("; ") + leftOutText(tally);
    return text;
}

} // namespace BackupPhotoFiles

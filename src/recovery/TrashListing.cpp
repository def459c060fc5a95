#include "TrashListing.h"

#include "Files.h"
#include "NativePath.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace TrashListing {

namespace {

constexpr qint64 kTrashInfoBound = 64 * 1024;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray lastComponent(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isRealFolder(const QByteArray &path, struct stat *out = nullptr)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (out)
        *out = st;
    return true;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies one item (a folder with everything in it) to a path where nothing is. The error
// text when it failed; what was made is then the caller's to remove. made tells whether the
// item at to was made here (and not by someone else in the meantime).
std::optional<QString> copyItem(const QByteArray &from, const QByteArray &to, bool *made = nullptr)
{
    struct stat st = {};
    if (::lstat(from.constData(), &st) != 0)
        return errorText(errno);
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return errorText(errno);
        target.truncate(n);
        if (::symlink(target.constData(), to.constData()) != 0)
            return errorText(errno);
        if (made)
            *made = true;
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0)
            return errorText(errno);
        if (made)
            *made = true;
        // Every name by its own bytes, hidden ones too: a copy is whole or it failed.
        for (const QByteArray &name : NativePath::namesIn(from)) {
            if (auto failed = copyItem(from + '/' + name, to + '/' + name))
                return failed;
        }
        ::chmod(to.constData(), st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("“%1” is not a file or folder that can be copied.")
            .arg(NativePath::visible(lastComponent(from)));
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errorText(errno);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return errorText(error);
    }
    if (made)
        *made = true;
    std::optional<QString> failed;
    std::vector<char> buffer(1024 * 1024);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = errorText(errno);
            break;
        }
        if (got == 0)
            break;
        ssize_t put = 0;
        while (put < got) {
            const ssize_t n = ::write(out, buffer.data() + put, size_t(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = errorText(n < 0 ? errno : ENOSPC);
                break;
            }
            put += n;
        }
        if (failed)
            break;
    }
    ::fchmod(out, st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::close(out) != 0 && !failed)
        failed = errorText(errno);
    ::close(in);
    return failed;
}

} // namespace

QList<Folder> trashFolders(const QString &homeTrashFiles, uint uid, const QStringList &volumeRoots)
{
    QList<Folder> folders;
    folders.append({native(homeTrashFiles),
                    native(QFileInfo(homeTrashFiles).path() + QStringLiteral("/info"))});
    const QByteArray id = QByteArray::number(uid);
    for (const QString &root : volumeRoots) {
        // A volume's name need not be text either: its Trash is reached by the name's bytes.
        const QByteArray rootPath = native(root);
        for (const QByteArray &volume : NativePath::namesIn(rootPath)) {
            const QByteArray top = rootPath + '/' + volume;
            struct stat volumeInfo = {};
            if (::stat(top.constData(), &volumeInfo) != 0 || !S_ISDIR(volumeInfo.st_mode))
                continue;
            // A shared ".Trash" counts only as the standard has it: a real, sticky folder,
            // so no one else can plant a user's Trash in it.
            struct stat shared = {};
            const QByteArray sharedTrash = top + "/.Trash";
            struct stat own = {};
            if (isRealFolder(sharedTrash, &shared) && (shared.st_mode & S_ISVTX) &&
                isRealFolder(sharedTrash + '/' + id, &own) && own.st_uid == uid) {
                const QByteArray base = sharedTrash + '/' + id;
                folders.append({base + "/files", base + "/info"});
            }
            const QByteArray personal = top + "/.Trash-" + id;
            if (isRealFolder(personal, &own) && own.st_uid == uid)
                folders.append({personal + "/files", personal + "/info"});
        }
    }
    return folders;
}

std::optional<QDateTime> deletionDate(const QByteArray &trashinfo)
{
    bool inGroup = false;
    for (const QByteArray &raw : trashinfo.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup || !line.startsWith("DeletionDate="))
            continue;
        const QString value = QString::fromUtf8(line.mid(int(qstrlen("DeletionDate="))));
        QDateTime date = QDateTime::fromString(value, Qt::ISODate);
        if (date.isValid())
            return date;
        return std::nullopt;
    }
    return std::nullopt;
}

qint64 itemSize(const QByteArray &path, bool isDirectory)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        return 0;
    // A link is measured as itself, even one that points at a folder.
    if (!isDirectory || !S_ISDIR(st.st_mode))
        return qint64(st.st_size);
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator it(fs::path(path.toStdString()),
                                        fs::directory_options::skip_permission_denied, error);
    if (error)
        return 0;
    qint64 total = 0;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        struct stat entry = {};
        if (::lstat(it->path().c_str(), &entry) == 0)
            total += qint64(entry.st_size);
    }
    return total;
}

QList<MacRecoveryTrashItem> listItems(const QList<Folder> &folders)
{
    QList<MacRecoveryTrashItem> items;
    for (const Folder &folder : folders) {
        // Names as the file system keeps them: one that is not text is listed and put back
        // by its own bytes, never through a look-alike's.
        const QByteArray &files = folder.files;
        const QByteArray &infos = folder.info;
        for (const QByteArray &name : NativePath::namesIn(files)) {
            if (name.startsWith('.'))
                continue;
            MacRecoveryTrashItem item;
            item.nativePath = files + '/' + name;
            item.name = NativePath::shown(name);
            item.path = NativePath::shown(item.nativePath);
            // A text name may read exactly as one that is not text is shown.
            item.id = NativePath::key(item.nativePath);
            struct stat st = {};
            item.isDir = ::stat(item.nativePath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            item.infoPath = infos + '/' + name + ".trashinfo";
            QFile info;
            if (openRegularFile(info, item.infoPath))
                item.deleted = deletionDate(info.read(kTrashInfoBound));
            // Without a record the entry's own date is the best there is.
            if (!item.deleted)
                item.deleted = nativeModificationDate(item.nativePath);
            item.bytes = itemSize(item.nativePath, item.isDir);
            items.append(item);
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const MacRecoveryTrashItem &a, const MacRecoveryTrashItem &b) {
                         if (!a.deleted)
                             return false;
                         if (!b.deleted)
                             return true;
                         return *a.deleted > *b.deleted;
                     });
    return items;
}

QByteArray numberedName(const QByteArray &name, int number)
{
    const QByteArray suffix = " (" + QByteArray::number(number) + ')';
    const qsizetype dot = name.lastIndexOf('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot <= 0 || dot == name.size() - 1)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

QByteArray freeDestination(const QByteArray &folder, const QByteArray &name)
{
    const auto taken = [](const QByteArray &path) {
        struct stat st = {};
        return ::lstat(path.constData(), &st) == 0;
    };
    QByteArray destination = folder + '/' + name;
    for (int counter = 1; taken(destination); ++counter)
        destination = folder + '/' + numberedName(name, counter);
    return destination;
}

namespace {

// As moveItem, with the error number kept for the caller (0 on success).
std::optional<QString> move(const QByteArray &from, const QByteArray &to, int *errorNumber);

} // namespace

std::optional<QString> moveItem(const QByteArray &from, const QByteArray &to)
{
    int ignored = 0;
    return move(from, to, &ignored);
}

std::optional<QString> moveIntoFolder(const QByteArray &path, const QByteArray &folder,
                                      const QByteArray &name)
{
    std::optional<QString> failed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int error = 0;
        failed = move(path, freeDestination(folder, name), &error);
        if (error != EEXIST)
            break;
    }
    return failed;
}

namespace {

std::optional<QString> move(const QByteArray &from, const QByteArray &to, int *errorNumber)
{
    *errorNumber = 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == EINVAL) {
        // A file system without the no-replace rename: checked first, then renamed.
        struct stat st = {};
        if (::lstat(to.constData(), &st) == 0) {
            *errorNumber = EEXIST;
            return errorText(EEXIST);
        }
        if (::rename(from.constData(), to.constData()) == 0)
            return std::nullopt;
        *errorNumber = errno;
        return errorText(*errorNumber);
    }
    if (error != EXDEV) {
        *errorNumber = error;
        return errorText(error);
    }
    bool made = false;
    if (auto failed = copyItem(from, to, &made)) {
        std::error_code ignored;
        if (made)
            std::filesystem::remove_all(std::filesystem::path(to.toStdString()), ignored);
        else if (struct stat st = {}; ::lstat(to.constData(), &st) == 0)
            *errorNumber = EEXIST; // someone else's item took the name first
        return failed;
    }
    std::error_code removal;
    std::filesystem::remove_all(std::filesystem::path(from.toStdString()), removal);
    return std::nullopt;
}

} // namespace

} // namespace TrashListing

#include "TrashListing.h"

#include "DriveTrashes.h"
#include "Files.h"
#include "NativePath.h"
#include "TrashFolder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace TrashListing {

namespace {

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

QList<Folder> trashFolders(const QString &homeTrashFiles, uint uid, const QStringList &volumeRoots,
                           const QByteArray &home)
{
    QList<Folder> folders;
    folders.append({native(QFileInfo(homeTrashFiles).path()), {}});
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
                isRealFolder(sharedTrash + '/' + id, &own) && own.st_uid == uid)
                folders.append({sharedTrash + '/' + id, top});
            const QByteArray personal = top + "/.Trash-" + id;
            if (isRealFolder(personal, &own) && own.st_uid == uid)
                folders.append({personal, top});
        }
    }
    // Items the user moved to the Trash from a drive mounted below the home went to that
    // drive's own Trash.
    if (!home.isEmpty()) {
        for (const DriveTrashes::OnDrive &drive : DriveTrashes::below(home)) {
            const Folder found{drive.trash.path, drive.top, true};
            if (!folders.contains(found))
                folders.append(found);
        }
    }
    return folders;
}

TrashFolder::Held openTrash(const QByteArray &trash, const QByteArray &driveTop,
                            std::optional<ListedItem::Identity> *drive)
{
    if (driveTop.isEmpty())
        return TrashFolder::open(trash, false);
    TrashFolder::Held held = DriveTrashes::open(driveTop, drive);
    if (held.usable() && held.path != trash) {
        // The drive's Trash is another one now (a shared ".Trash" made since): this one is no
        // longer the app's.
        TrashFolder::Held none;
        none.path = trash;
        none.missing = true;
        return none;
    }
    return held;
}

TrashFolder::Held openListed(const MacRecoveryTrashItem &item)
{
    TrashFolder::Held held;
    held.path = item.trash;
    if (!item.listedFiles || (!item.driveTop.isEmpty() && !item.listedDrive)) {
        held.refusal = ListedItem::notLookedAt(QStringLiteral("the Trash"));
        return held;
    }
    if (!item.driveTop.isEmpty())
        return DriveTrashes::openListed({item.driveTop, *item.listedDrive, item.listedUuid},
                                        *item.listedFiles);
    return DriveTrashes::openListedAt(item.trash, *item.listedFiles, item.listedUuid);
}

std::optional<QDateTime> deletionDate(const QByteArray &trashinfo)
{
    return TrashFolder::parseRecord(trashinfo).deleted;
}

namespace {

// The name a record's path ends in, when it can be a name in a folder (a record is outside
// text: one that names no such thing, a megabyte-long "name" or path say, is not taken, and
// the item is listed under its own name in the Trash).
QByteArray recordedName(const QByteArray &path)
{
    const QByteArray name = lastComponent(path);
    if (path.size() >= PATH_MAX || name.isEmpty() || name.size() > NAME_MAX || name == "." ||
        name == ".." || name.contains('\0'))
        return {};
    return name;
}

// The place a record names, written whole: a relative path lies below the drive's top (a home
// Trash's records name whole paths). One with a "." or ".." in it, or, in a drive's Trash, a
// whole path off that drive, names no place the item came from on that drive ("../.config/
// autostart/x.desktop" would put an item where it runs at the next login): none.
QByteArray originalPlace(const QByteArray &recorded, const QByteArray &top)
{
    if (recorded.isEmpty())
        return {};
    for (const QByteArray &part : recorded.split('/')) {
        if (part == "." || part == "..")
            return {};
    }
    if (!recorded.startsWith('/'))
        return top.isEmpty() ? QByteArray() : top + '/' + recorded;
    if (!top.isEmpty() && !recorded.startsWith(top + '/'))
        return {};
    return recorded;
}

} // namespace

LinkFreePath::Opened openOriginalFolder(const MacRecoveryTrashItem &item)
{
    const QByteArray &original = item.originalPath;
    const QByteArray &top = item.originalTop;
    LinkFreePath::Opened opened;
    if (original.isEmpty()) {
        opened.missing = true;
        return opened;
    }
    QByteArray name;
    if (top.isEmpty())
        return LinkFreePath::openParentOfChosen(original, &name);
    if (!original.startsWith(top + '/')) {
        opened.refusal = u'\u201c' + LinkFreePath::shownPath(original) +
                         QStringLiteral("\u201d is not on the drive whose Trash held it");
        return opened;
    }
    // The top itself, as the folder holding a name in it (the name is not looked at): a drive
    // below the home lies below no link.
    LinkFreePath::Opened at = LinkFreePath::openParentOfChosen(top + "/-", &name);
    if (!at.usable())
        return at;
    QList<QByteArray> parts = original.mid(top.size() + 1).split('/');
    parts.removeLast();
    QByteArray walked = top;
    for (const QByteArray &part : std::as_const(parts)) {
        if (part.isEmpty())
            continue;
        LinkFreePath::Opened child = LinkFreePath::openChild(at.fd.get(), walked, part);
        if (!child.usable())
            return child;
        at = std::move(child);
        walked += '/' + part;
    }
    return at;
}

QList<MacRecoveryTrashItem> listItems(const QList<Folder> &folders, QStringList *refused)
{
    QList<MacRecoveryTrashItem> items;
    for (const Folder &folder : folders) {
        std::optional<ListedItem::Identity> drive;
        const TrashFolder::Held trash =
            openTrash(folder.trash, folder.belowHome ? folder.top : QByteArray(), &drive);
        if (!trash.usable()) {
            if (!trash.refusal.isEmpty() && refused)
                refused->append(trash.refusal);
            continue;
        }
        const auto listedFiles = ListedItem::ofDescriptor(trash.files.get());
        // The file system's own name, which the same stick plugged back in keeps.
        const QByteArray uuid =
            listedFiles ? DriveTrashes::fileSystemUuid(listedFiles->device) : QByteArray();
        const QByteArray files = folder.trash + "/files";
        std::vector<std::string> names;
        int error = 0;
        if (!DescriptorWalk::readNames(trash.files.get(), names, &error))
            continue;
        // Names as the file system keeps them: one that is not text is listed and put back
        // by its own bytes, never through a look-alike's.
        for (const std::string &raw : names) {
            const QByteArray slot = QByteArray::fromStdString(raw);
            MacRecoveryTrashItem item;
            item.trash = folder.trash;
            item.driveTop = folder.belowHome ? folder.top : QByteArray();
            item.slot = slot;
            item.listed = ListedItem::ofEntry(trash.files.get(), slot);
            item.listedFiles = listedFiles;
            item.listedDrive = drive;
            item.listedUuid = uuid;
            item.nativePath = files + '/' + slot;
            item.infoPath = folder.trash + "/info/" + TrashFolder::recordName(slot);
            item.path = NativePath::shown(item.nativePath);
            // A text name may read exactly as one that is not text is shown.
            item.id = NativePath::key(item.nativePath);
            struct stat st = {};
            item.isDir =
                ::fstatat(trash.files.get(), slot.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
            if (const auto record = TrashFolder::readRecord(trash, slot)) {
                item.deleted = record->deleted;
                const QByteArray original = originalPlace(record->path, folder.top);
                if (!recordedName(original).isEmpty()) {
                    item.originalPath = original;
                    item.originalTop = folder.top;
                    // A place reached only through a link is no place the item came from.
                    if (!openOriginalFolder(item).refusal.isEmpty()) {
                        item.originalPath.clear();
                        item.originalTop.clear();
                    }
                }
            }
            item.restoreName = item.originalPath.isEmpty() ? slot : recordedName(item.originalPath);
            item.name = NativePath::shown(item.restoreName);
            item.bytes = TrashFolder::entrySize(trash.files.get(), slot);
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

QByteArray freeName(int folderFd, const QByteArray &name)
{
    const auto taken = [folderFd](const QByteArray &candidate) {
        struct stat st = {};
        return ::fstatat(folderFd, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    QByteArray candidate = name;
    for (int counter = 1; taken(candidate); ++counter)
        candidate = numberedName(name, counter);
    return candidate;
}

namespace {

// The path under which this process reaches the entry name of an open folder.
QByteArray heldPath(int folderFd, const QByteArray &name)
{
    return "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
}

// As moveIntoFolder for one name, with the error number kept for the caller (0 on success).
std::optional<QString> move(int fromFd, const QByteArray &fromName, int toFd,
                            const QByteArray &toName, int *errorNumber)
{
    *errorNumber = 0;
    if (::renameat2(fromFd, fromName.constData(), toFd, toName.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == EINVAL) {
        // A file system without the no-replace rename: checked first, then renamed.
        struct stat st = {};
        if (::fstatat(toFd, toName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            *errorNumber = EEXIST;
            return errorText(EEXIST);
        }
        if (::renameat(fromFd, fromName.constData(), toFd, toName.constData()) == 0)
            return std::nullopt;
        *errorNumber = errno;
        return errorText(*errorNumber);
    }
    if (error != EXDEV) {
        *errorNumber = error;
        return errorText(error);
    }
    // Across file systems: copied through the folders held, then removed from the Trash the
    // way emptying removes, never entering a file system mounted inside it.
    bool made = false;
    if (auto failed = copyItem(heldPath(fromFd, fromName), heldPath(toFd, toName), &made)) {
        bool whole = false;
        if (made)
            (void)TrashFolder::removeEntry(toFd, toName, &whole);
        else if (struct stat st = {};
                 ::fstatat(toFd, toName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            *errorNumber = EEXIST; // someone else's item took the name first
        return failed;
    }
    bool whole = false;
    (void)TrashFolder::removeEntry(fromFd, fromName, &whole);
    return std::nullopt;
}

} // namespace

PutBack moveIntoFolder(int fromFd, const QByteArray &fromName, int toFd, const QByteArray &name)
{
    PutBack put;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int error = 0;
        const QByteArray free = freeName(toFd, name);
        put.error = move(fromFd, fromName, toFd, free, &error);
        if (!put.error) {
            put.written = free;
            break;
        }
        if (error != EEXIST)
            break;
    }
    return put;
}

} // namespace TrashListing

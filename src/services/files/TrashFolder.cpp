#include "TrashFolder.h"

#include "Files.h"
#include "LinkFreePath.h"
#include "SameFileSystem.h"
#include "SaveAs.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TrashFolder {

namespace {

constexpr char kRecordSuffix[] = ".trashinfo";
constexpr qsizetype kRecordSuffixSize = qsizetype(sizeof kRecordSuffix) - 1;
// A name may have 255 bytes; a record's name is the item's and the suffix.
constexpr qsizetype kSlotLimit = NAME_MAX - kRecordSuffixSize;
constexpr qsizetype kExtensionLimit = 32;
// A record line names at most a path of PATH_MAX bytes, each written %XX, after its key: a
// longer one names nothing this system could hold.
constexpr qsizetype kRecordLineBound = 32 + 3 * PATH_MAX;
// How much of a record is read: past a Path line of megabytes to the date after it, but never
// a disk's worth.
constexpr qint64 kRecordReadBound = 16 * 1024 * 1024;
constexpr int kSlotAttempts = 1000;

// A path's bytes for a record: every byte but unreserved ones and "/" as %XX.
QByteArray percentEncoded(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : bytes) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += digits[quint8(c) >> 4];
            out += digits[quint8(c) & 0xF];
        }
    }
    return out;
}

// The first count bytes of text, less the start of a character a cut would split.
QByteArray cutAtCharacter(const QByteArray &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    qsizetype end = std::max<qsizetype>(count, 0);
    // A UTF-8 continuation byte (10xxxxxx) belongs to the character before it.
    while (end > 0 && (quint8(text.at(end)) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

int renameAtNoReplace(int from, const QByteArray &name, int to, const QByteArray &slot)
{
    if (::renameat2(from, name.constData(), to, slot.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat there = {};
    if (::fstatat(to, slot.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from, name.constData(), to, slot.constData());
}

// Makes name inside the open folder parentFd unless something is there already.
void makeTrashFolder(int parentFd, const QByteArray &name)
{
    (void)::mkdirat(parentFd, name.constData(), 0700);
}

class SizeCounter : public DescriptorWalk::Visitor
{
public:
    qint64 bytes = 0;
    bool enterFolder(const DescriptorWalk::Entry &entry, int) override
    {
        bytes += qint64(entry.stat.size);
        return true;
    }
    void leaveFolder(const DescriptorWalk::Entry &, int) override {}
    void visitItem(const DescriptorWalk::Entry &entry) override
    {
        bytes += qint64(entry.stat.size);
    }
    void otherFileSystem(const DescriptorWalk::Entry &) override {}
    void unreached(const std::string &, DescriptorWalk::Unreached, int) override {}
};

// The sizes of the regular files a walk meets, as a removal counts them.
class FileBytesCounter : public DescriptorWalk::Visitor
{
public:
    qint64 bytes = 0;
    bool enterFolder(const DescriptorWalk::Entry &, int) override { return true; }
    void leaveFolder(const DescriptorWalk::Entry &, int) override {}
    void visitItem(const DescriptorWalk::Entry &entry) override
    {
        if (entry.stat.isRegular())
            bytes += qint64(entry.stat.size);
    }
    void otherFileSystem(const DescriptorWalk::Entry &) override {}
    void unreached(const std::string &, DescriptorWalk::Unreached, int) override {}
};

// Removes what a walk meets, deepest first; a folder goes once its entries have.
class TrashRemover : public DescriptorWalk::Visitor
{
public:
    Removal &removal;
    bool whole = true;

    explicit TrashRemover(Removal &r) : removal(r) {}

    bool enterFolder(const DescriptorWalk::Entry &, int dirFd) override
    {
        DescriptorWalk::letOwnFolderLoseEntries(dirFd);
        return true;
    }
    void leaveFolder(const DescriptorWalk::Entry &entry, int) override
    {
        remove(entry, AT_REMOVEDIR);
    }
    void visitItem(const DescriptorWalk::Entry &entry) override
    {
        if (remove(entry, 0) && entry.stat.isRegular())
            removal.bytes += qint64(entry.stat.size);
    }
    void otherFileSystem(const DescriptorWalk::Entry &) override
    {
        ++removal.leftAlone;
        whole = false;
    }
    void unreached(const std::string &, DescriptorWalk::Unreached why, int error) override
    {
        if (why == DescriptorWalk::Unreached::Vanished)
            return;
        if (why == DescriptorWalk::Unreached::TooDeep) {
            failWith(QStringLiteral("it holds folders nested too deep to be gone through"));
            return;
        }
        fail(error == 0 ? ESTALE : error);
    }

private:
    bool remove(const DescriptorWalk::Entry &entry, int flags)
    {
        if (::unlinkat(entry.folderFd, entry.name.c_str(), flags) == 0 || errno == ENOENT)
            return true;
        const int error = errno;
        // A folder that still holds what was left alone (or failed) is no new failure.
        if (!(flags == AT_REMOVEDIR && !whole && (error == ENOTEMPTY || error == EEXIST)))
            fail(error);
        whole = false;
        return false;
    }
    void fail(int error) { failWith(QString::fromLocal8Bit(std::strerror(error))); }
    void failWith(const QString &why)
    {
        if (removal.failed++ == 0)
            removal.firstError = why;
        whole = false;
    }
};

void addRemoval(Removal &total, const Removal &part)
{
    total.items += part.items;
    total.bytes += part.bytes;
    total.leftAlone += part.leftAlone;
    if (part.failed > 0 && total.failed == 0)
        total.firstError = part.firstError;
    total.failed += part.failed;
}

// Other programs cache the sizes of trashed folders in "directorysizes", one line each:
// the size, the record's date, and the folder's name in "files", percent-encoded. A line
// whose folder has gone names a folder that is not there; the file is rewritten through the
// held Trash folder without such lines (nothing else of it changes).
constexpr qint64 kDirectorySizesBound = qint64(16) * 1024 * 1024;

void pruneDirectorySizes(const Held &trash)
{
    if (!trash.folder.valid() || !trash.files.valid())
        return;
    const int fd = ::openat(trash.folder.get(), "directorysizes",
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st = {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        bytes = readWholeFile(fd, kDirectorySizesBound);
    ::close(fd);
    if (!bytes)
        return;
    QByteArray kept;
    bool dropped = false;
    for (const QByteArray &line : bytes->split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray name =
            fields.size() == 3 ? QByteArray::fromPercentEncoding(fields.at(2)) : QByteArray();
        struct stat there = {};
        if (!name.isEmpty() && !name.contains('/') && name != "." && name != ".." &&
            ::fstatat(trash.files.get(), name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT) {
            dropped = true;
            continue;
        }
        kept += line + '\n';
    }
    if (dropped)
        (void)saveAsIn(trash.folder.get(), "directorysizes", kept, 0600);
}

} // namespace

QByteArray recordName(const QByteArray &slot)
{
    return slot + kRecordSuffix;
}

Held open(const QByteArray &trash, bool create)
{
    QByteArray clean = trash;
    while (clean.size() > 1 && clean.endsWith('/'))
        clean.chop(1);
    const qsizetype slash = clean.lastIndexOf('/');
    if (slash <= 0 || slash == clean.size() - 1) {
        Held held;
        held.path = clean;
        held.refusal =
            QStringLiteral("The Trash folder can't be at “%1”").arg(LinkFreePath::shownPath(clean));
        return held;
    }
    // The folders above are opened (and made) the way the Trash's own are: with no link
    // followed.
    const QByteArray above = clean.left(slash);
    const LinkFreePath::Opened parent =
        create ? LinkFreePath::makeFolder(above) : LinkFreePath::openFolder(above);
    if (!parent.usable()) {
        Held held;
        held.path = clean;
        held.refusal = parent.refusal;
        held.missing = parent.refusal.isEmpty();
        return held;
    }
    return openIn(parent.fd.get(), above, clean.mid(slash + 1), create);
}

Held openIn(int parentFd, const QByteArray &parentPath, const QByteArray &name, bool create)
{
    Held held;
    held.path = (parentPath == "/" ? QByteArray() : parentPath) + '/' + name;
    if (create)
        makeTrashFolder(parentFd, name);
    LinkFreePath::Opened folder = LinkFreePath::openChild(parentFd, parentPath, name);
    if (!folder.usable()) {
        held.refusal = folder.refusal;
        held.missing = folder.refusal.isEmpty();
        return held;
    }
    for (const char *part : {"files", "info"}) {
        if (create)
            makeTrashFolder(folder.fd.get(), part);
        LinkFreePath::Opened opened = LinkFreePath::openChild(folder.fd.get(), held.path, part);
        if (!opened.usable() && opened.missing && !create && qstrcmp(part, "info") == 0)
            continue;
        if (!opened.usable()) {
            held.refusal = opened.refusal;
            held.missing = opened.refusal.isEmpty();
            held.files.reset();
            held.info.reset();
            return held;
        }
        (qstrcmp(part, "files") == 0 ? held.files : held.info) = std::move(opened.fd);
    }
    held.folder = std::move(folder.fd);
    int error = 0;
    const auto files = DescriptorWalk::statDescriptor(held.files.get(), &error);
    held.device = files ? files->device : dev_t(0);
    return held;
}

Held openOnDrive(int topFd, const QByteArray &top, bool create)
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray shared = (top == "/" ? QByteArray() : top) + "/.Trash";
    Held held;
    const DescriptorWalk::UniqueFd sharedFd(
        ::openat(topFd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat sharedInfo = {};
    int error = 0;
    const auto topSeen = DescriptorWalk::statDescriptor(topFd, &error);
    // The shared folder, when it passes the checks, holds the user's Trash of the drive;
    // otherwise it is as if it were not there, and the Trash is ours alone at the top.
    if (sharedFd.valid() && ::fstat(sharedFd.get(), &sharedInfo) == 0 &&
        (sharedInfo.st_mode & S_ISVTX) && topSeen && sharedInfo.st_dev == topSeen->device)
        held = openIn(sharedFd.get(), shared, uid, create);
    else
        held = openIn(topFd, top, ".Trash-" + uid, create);
    // The user's own Trash on the drive is theirs alone: one another account made (to read or
    // swap what is trashed there), or one others may write in (to swap or plant an item), is
    // not used. One others may only read, as a plain `mkdir` makes it, still holds the user's
    // items and is read.
    struct stat own = {};
    if (held.folder.valid() && ::fstat(held.folder.get(), &own) == 0 &&
        (own.st_uid != ::getuid() || (own.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
        held.refusal = u'\u201c' + LinkFreePath::shownPath(held.path) + u'\u201d' +
                       (own.st_uid != ::getuid() ? QStringLiteral(" belongs to someone else")
                                                 : QStringLiteral(" is open to others"));
        held.folder.reset();
        held.files.reset();
        held.info.reset();
    }
    return held;
}

QByteArray slotName(const QByteArray &name, int attempt)
{
    const QByteArray suffix = attempt <= 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    if (name.size() + suffix.size() <= kSlotLimit)
        return name + suffix;
    // A short extension stays, so the stored item still opens with the right program.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension =
        dot > 0 && name.size() - dot <= kExtensionLimit ? name.mid(dot) : QByteArray();
    const QByteArray stem = name.left(name.size() - extension.size());
    return cutAtCharacter(stem, kSlotLimit - extension.size() - suffix.size()) + extension + suffix;
}

QByteArray record(const QByteArray &path, const QDateTime &when)
{
    return "[Trash Info]\nPath=" + percentEncoded(path) +
           "\nDeletionDate=" + when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() +
           '\n';
}

Record parseRecord(const QByteArray &bytes)
{
    Record parsed;
    bool inGroup = false;
    bool sawPath = false;
    bool sawDate = false;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup)
            continue;
        if (!sawPath && line.startsWith("Path=")) {
            sawPath = true;
            parsed.path = QByteArray::fromPercentEncoding(line.mid(5));
        } else if (!sawDate && line.startsWith("DeletionDate=")) {
            sawDate = true;
            const QDateTime date =
                QDateTime::fromString(QString::fromUtf8(line.mid(13)), Qt::ISODate);
            if (date.isValid())
                parsed.deleted = date;
        }
    }
    return parsed;
}

std::optional<Record> readRecord(const Held &trash, const QByteArray &slot)
{
    if (!trash.info.valid())
        return std::nullopt;
    const int fd = ::openat(trash.info.get(), recordName(slot).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Read line by line to its end: a line longer than any record line can be keeps only its
    // key ("Path="), so a path of a megabyte reads as none (never as a fragment of itself)
    // and the date after it is still found.
    QByteArray kept;
    QByteArray line;
    bool overlong = false;
    std::vector<char> buffer(64 * 1024);
    for (qint64 offset = 0; offset < kRecordReadBound;) {
        const qint64 got =
            readAt(fd, buffer.data(),
                   std::min<qint64>(qint64(buffer.size()), kRecordReadBound - offset), offset);
        if (got <= 0)
            break;
        offset += got;
        for (qsizetype at = 0; at < got;) {
            const char *start = buffer.data() + at;
            const auto *end = static_cast<const char *>(std::memchr(start, '\n', size_t(got - at)));
            const qsizetype length = end ? end - start : got - at;
            if (!overlong) {
                line.append(start, std::min(length, kRecordLineBound + 1 - line.size()));
                if (line.size() > kRecordLineBound) {
                    overlong = true;
                    line.truncate(line.indexOf('=') + 1);
                }
            }
            at += length;
            if (end) {
                kept += line + '\n';
                line.clear();
                overlong = false;
                ++at;
            }
        }
    }
    ::close(fd);
    return parseRecord(kept + line);
}

Moved moveInto(const Held &trash, int parentFd, const QByteArray &name,
               const QByteArray &recordedPath)
{
    Moved moved;
    struct stat item = {};
    const bool open = trash.files.valid() && trash.info.valid();
    if (!open || ::fstatat(parentFd, name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        moved.error = open ? errno : ENOENT;
        return moved;
    }
    if (item.st_dev != trash.device) {
        moved.otherDevice = true;
        return moved;
    }
    const QByteArray content = record(recordedPath, QDateTime::currentDateTime());
    for (int attempt = 1; attempt <= kSlotAttempts; ++attempt) {
        const QByteArray slot = slotName(name, attempt);
        const QByteArray recordFile = recordName(slot);
        const int fd = ::openat(trash.info.get(), recordFile.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            moved.error = errno;
            return moved;
        }
        const bool written = writeWholly(fd, content.constData(), content.size());
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            moved.error = written ? errno : writeError;
            ::unlinkat(trash.info.get(), recordFile.constData(), 0);
            return moved;
        }
        if (renameAtNoReplace(parentFd, name, trash.files.get(), slot) == 0) {
            moved.done = true;
            moved.slot = slot;
            return moved;
        }
        const int error = errno;
        ::unlinkat(trash.info.get(), recordFile.constData(), 0);
        if (error != EEXIST) {
            // The same device, yet not the same mount (a bind mount of the Trash's file
            // system): it goes the way of an item on another file system.
            moved.otherDevice = error == EXDEV;
            moved.error = error == EXDEV ? 0 : error;
            return moved;
        }
    }
    moved.error = EEXIST;
    return moved;
}

void forgetRecord(const Held &trash, const QByteArray &slot)
{
    if (trash.info.valid())
        (void)::unlinkat(trash.info.get(), recordName(slot).constData(), 0);
    pruneDirectorySizes(trash);
}

qint64 entrySize(int folderFd, const QByteArray &name)
{
    int error = 0;
    const auto start = DescriptorWalk::statEntry(folderFd, name.toStdString(), &error);
    if (!start)
        return 0;
    if (!start->isFolder())
        return qint64(start->size);
    SizeCounter counter;
    DescriptorWalk::walk(folderFd, name.toStdString(), name.toStdString(), *start, counter);
    return counter.bytes;
}

qint64 storedBytes(const Held &trash)
{
    if (!trash.usable())
        return 0;
    std::vector<std::string> stored;
    int error = 0;
    if (!DescriptorWalk::readNames(trash.files.get(), stored, &error))
        return 0;
    FileBytesCounter counter;
    for (const std::string &slot : stored) {
        const auto start = DescriptorWalk::statEntry(trash.files.get(), slot, &error);
        if (!start)
            continue;
        if (start->isFolder())
            DescriptorWalk::walk(trash.files.get(), slot, slot, *start, counter);
        else if (start->isRegular())
            counter.bytes += qint64(start->size);
    }
    return counter.bytes;
}

Removal removeEntry(int folderFd, const QByteArray &name, bool *whole)
{
    Removal removal;
    int error = 0;
    const auto start = DescriptorWalk::statEntry(folderFd, name.toStdString(), &error);
    if (!start) {
        *whole = error == ENOENT;
        if (!*whole) {
            removal.failed = 1;
            removal.firstError = QString::fromLocal8Bit(std::strerror(error));
        }
        return removal;
    }
    TrashRemover remover(removal);
    DescriptorWalk::walk(folderFd, name.toStdString(), name.toStdString(), *start, remover);
    *whole = remover.whole;
    return removal;
}

Removal empty(const Held &trash)
{
    Removal total;
    if (!trash.usable())
        return total;
    std::vector<std::string> stored;
    int error = 0;
    if (!DescriptorWalk::readNames(trash.files.get(), stored, &error)) {
        total.failed = 1;
        total.firstError = QString::fromLocal8Bit(std::strerror(error));
        return total;
    }
    for (const std::string &slot : stored) {
        bool whole = false;
        Removal part = removeEntry(trash.files.get(), QByteArray::fromStdString(slot), &whole);
        if (whole) {
            ++part.items;
            // Its line of "directorysizes" goes once, after all of them.
            if (trash.info.valid())
                (void)::unlinkat(trash.info.get(),
                                 recordName(QByteArray::fromStdString(slot)).constData(), 0);
        }
        addRemoval(total, part);
    }
    // Records left by items that went some other way: the next item of that name would be
    // stored under another.
    std::vector<std::string> records;
    if (trash.info.valid() && DescriptorWalk::readNames(trash.info.get(), records, &error)) {
        for (const std::string &file : records) {
            const QByteArray name = QByteArray::fromStdString(file);
            if (!name.endsWith(kRecordSuffix))
                continue;
            const QByteArray slot = name.chopped(kRecordSuffixSize);
            struct stat st = {};
            if (::fstatat(trash.files.get(), slot.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT)
                (void)::unlinkat(trash.info.get(), name.constData(), 0);
        }
    }
    pruneDirectorySizes(trash);
    return total;
}

Removal emptyListed(const Held &trash, const QList<ListedItem::Entry> &listed)
{
    Removal total;
    if (!trash.usable())
        return total;
    const auto now = ListedItem::entriesOf(trash.files.get());
    if (!now) {
        total.failed = 1;
        total.firstError = QString::fromLocal8Bit(std::strerror(errno));
        return total;
    }
    for (const ListedItem::Entry &entry : *now) {
        const bool wasListed =
            std::any_of(listed.cbegin(), listed.cend(), [&entry](const ListedItem::Entry &seen) {
                return seen.name == entry.name && seen.identity.sameFileAs(entry.identity);
            });
        if (!wasListed)
            ++total.arrived;
    }
    for (const ListedItem::Entry &entry : listed) {
        int error = 0;
        const auto there = ListedItem::ofEntry(trash.files.get(), entry.name, &error);
        if (!there) {
            ++total.gone;
            continue;
        }
        // Another item under the listed name is counted with what arrived. The Trash held is
        // the one listed, so its mount is no question here: a drive mounted again is the same.
        if (!entry.identity.sameFileAs(*there))
            continue;
        bool whole = false;
        Removal part = removeEntry(trash.files.get(), entry.name, &whole);
        if (whole) {
            ++part.items;
            if (trash.info.valid())
                (void)::unlinkat(trash.info.get(), recordName(entry.name).constData(), 0);
        }
        addRemoval(total, part);
    }
    pruneDirectorySizes(trash);
    return total;
}

} // namespace TrashFolder

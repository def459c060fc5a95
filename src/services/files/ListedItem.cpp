#include "ListedItem.h"

#include "LinkFreePath.h"

#include <cerrno>
#include <string>
#include <vector>
#include <fcntl.h>

namespace ListedItem {

bool Identity::sameAs(const Identity &now) const
{
    if (!sameFileAs(now))
        return false;
    return !mountId || !now.mountId || *mountId == *now.mountId;
}

Identity of(const DescriptorWalk::ItemStat &seen)
{
    return {seen.device, seen.inode, seen.mountId, seen.born};
}

std::optional<QList<Entry>> entriesOf(int folderFd)
{
    std::vector<std::string> names;
    int error = 0;
    if (!DescriptorWalk::readNames(folderFd, names, &error))
        return std::nullopt;
    QList<Entry> entries;
    entries.reserve(qsizetype(names.size()));
    for (const std::string &name : names) {
        if (const auto seen = DescriptorWalk::statEntry(folderFd, name, &error))
            entries.append({QByteArray::fromStdString(name), of(*seen)});
    }
    return entries;
}

std::optional<Identity> ofEntry(int dirFd, const QByteArray &name, int *error)
{
    int code = 0;
    const auto seen = DescriptorWalk::statEntry(dirFd, name.toStdString(), &code);
    if (error)
        *error = code;
    return seen ? std::optional<Identity>(of(*seen)) : std::nullopt;
}

std::optional<Identity> ofDescriptor(int fd)
{
    int error = 0;
    const auto seen = DescriptorWalk::statDescriptor(fd, &error);
    return seen ? std::optional<Identity>(of(*seen)) : std::nullopt;
}

std::optional<Identity> ofPath(const QByteArray &path)
{
    if (!path.startsWith('/'))
        return std::nullopt;
    const auto [folder, name] =
        DescriptorWalk::splitLast(DescriptorWalk::tidyPath(path.toStdString()));
    if (name.empty() || name == "..")
        return std::nullopt;
    const DescriptorWalk::UniqueFd holder(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!holder.valid())
        return std::nullopt;
    return ofEntry(holder.get(), QByteArray::fromStdString(name));
}

QString refusal(const std::optional<Identity> &listed, int dirFd, const QByteArray &name,
                const QByteArray &path, Mount mount)
{
    int error = 0;
    const auto now = ofEntry(dirFd, name, &error);
    if (!now) {
        if (error == ENOENT)
            return listed ? goneSinceListed(path) : QString();
        return notTheOneListed(path);
    }
    if (!listed)
        return notTheOneListed(path);
    const bool same = mount == Mount::Any ? listed->sameFileAs(*now) : listed->sameAs(*now);
    return same ? QString() : notTheOneListed(path);
}

QString replaced(const QString &subject)
{
    return subject + QStringLiteral(" is not the one listed: another stands there now; scan again");
}

QString changed(const QString &subject)
{
    return subject + QStringLiteral(" changed since the scan; scan again");
}

QString gone(const QString &subject)
{
    return subject + QStringLiteral(" was moved or deleted since the scan; scan again");
}

QString notLookedAt(const QString &subject)
{
    return subject + QStringLiteral(" was not looked at when it was listed; scan again");
}

QString driveTakenOut(const QString &at)
{
    return QStringLiteral("no drive is mounted at %1 any more; plug it in and scan again").arg(at);
}

QString quotedPath(const QByteArray &path)
{
    return u'\u201c' + LinkFreePath::shownPath(path) + u'\u201d';
}

QString notTheOneListed(const QByteArray &path)
{
    return replaced(quotedPath(path));
}

QString goneSinceListed(const QByteArray &path)
{
    return gone(quotedPath(path));
}

} // namespace ListedItem

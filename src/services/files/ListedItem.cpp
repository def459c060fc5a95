#include "ListedItem.h"

#include "LinkFreePath.h"

#include <cerrno>
#include <string>
#include <vector>
#include <fcntl.h>

namespace ListedItem {

bool Identity::sameAs(const Identity &now) const
{
    if (device != now.device || inode != now.inode)
        return false;
    return !mountId || !now.mountId || *mountId == *now.mountId;
}

Identity of(const DescriptorWalk::ItemStat &seen)
{
    return {seen.device, seen.inode, seen.mountId};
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
                const QByteArray &path)
{
    int error = 0;
    const auto now = ofEntry(dirFd, name, &error);
    if (!now)
        return error == ENOENT ? QString() : notTheOneListed(path);
    return listed && listed->sameAs(*now) ? QString() : notTheOneListed(path);
}

QString notTheOneListed(const QByteArray &path)
{
    return u'\u201c' + LinkFreePath::shownPath(path) +
           QStringLiteral("\u201d is not the one listed");
}

QString goneSinceListed(const QByteArray &path)
{
    return u'\u201c' + LinkFreePath::shownPath(path) +
           QStringLiteral("\u201d was moved or deleted since the scan");
}

} // namespace ListedItem

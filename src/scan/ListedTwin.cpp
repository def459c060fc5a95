#include "ListedTwin.h"

#include "LinkFreePath.h"
#include "Sha256.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace ListedTwins {

namespace {

bool unchanged(const ListedFile &now, const ListedFile &listed)
{
    return listed.identity.sameAs(now.identity) && now.size == listed.size &&
           now.modifiedNs == listed.modifiedNs;
}

// The content of the regular file at path, read through the folder opened with no link
// followed; none when it can't be read.
std::optional<QByteArray> digestOf(const QByteArray &path)
{
    QByteArray name;
    const LinkFreePath::Opened parent = LinkFreePath::openParentOfChosen(path, &name);
    if (!parent.usable())
        return std::nullopt;
    const DescriptorWalk::UniqueFd file(::openat(parent.fd.get(), name.constData(),
                                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    return Sha256::ofNativeFile("/proc/self/fd/" + QByteArray::number(file.get()));
}

// Whether the file now at the listed place still holds the listed bytes.
bool holdsTheListedBytes(const ListedFile &now, const ListedFile &listed, const QByteArray &digest)
{
    if (unchanged(now, listed))
        return true;
    if (now.size != listed.size || digest.isEmpty())
        return false;
    return digestOf(listed.path) == digest;
}

} // namespace

std::optional<ListedFile> noted(const QByteArray &path)
{
    QByteArray name;
    const LinkFreePath::Opened parent = LinkFreePath::openParentOfChosen(path, &name);
    if (!parent.usable())
        return std::nullopt;
    struct stat st = {};
    if (::fstatat(parent.fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    const auto identity = ListedItem::ofEntry(parent.fd.get(), name);
    if (!identity)
        return std::nullopt;
    return ListedFile{path, *identity, qint64(st.st_size),
                      qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec)};
}

QString refusal(const ListedTwin &twin)
{
    const QString keeps =
        QStringLiteral("the copy its set keeps, ") + ListedItem::quotedPath(twin.kept.path);
    const auto kept = noted(twin.kept.path);
    if (!kept)
        return ListedItem::gone(keeps + u',');
    if (!holdsTheListedBytes(*kept, twin.kept, twin.digest))
        return ListedItem::changed(keeps + u',');
    const auto copy = noted(twin.copy.path);
    if (copy && !holdsTheListedBytes(*copy, twin.copy, twin.digest))
        return ListedItem::changed(ListedItem::quotedPath(twin.copy.path));
    return {};
}

} // namespace ListedTwins

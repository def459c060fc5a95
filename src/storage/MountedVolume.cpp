#include "MountedVolume.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/statvfs.h>

namespace {

bool isPseudo(const QString &fsType)
{
    static const QSet<QString> pseudo = {"proc",        "sysfs",
                                         "tmpfs",       "devtmpfs",
                                         "devpts",      "cgroup",
                                         "cgroup2",     "securityfs",
                                         "pstore",      "bpf",
                                         "debugfs",     "tracefs",
                                         "mqueue",      "hugetlbfs",
                                         "configfs",    "fusectl",
                                         "autofs",      "binfmt_misc",
                                         "efivarfs",    "nsfs",
                                         "rpc_pipefs",  "ramfs",
                                         "squashfs",    "selinuxfs",
                                         "overlay",     "fuse.gvfsd-fuse",
                                         "fuse.portal", "nfsd",
                                         "none"};
    return pseudo.contains(fsType);
}

// The kernel's own views (processes, devices, control groups ...): never what holds a system,
// unlike the memory and layered file systems a live system or a container runs on.
bool isKernelView(const QString &fsType)
{
    static const QSet<QString> kernel = {
        "proc",       "sysfs",     "devtmpfs", "devpts",      "cgroup",   "cgroup2",
        "securityfs", "pstore",    "bpf",      "debugfs",     "tracefs",  "mqueue",
        "hugetlbfs",  "configfs",  "fusectl",  "binfmt_misc", "efivarfs", "nsfs",
        "rpc_pipefs", "selinuxfs", "nfsd",     "autofs"};
    return kernel.contains(fsType);
}

bool isNetwork(const QString &fsType)
{
    static const QSet<QString> network = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",
                                          "fuse.sshfs", "9p",   "afs",  "ceph"};
    return network.contains(fsType);
}

// mountinfo writes space, tab, newline and backslash in octal (\040 ...).
QString decoded(const QString &field)
{
    QByteArray out;
    const QByteArray bytes = field.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\\' && i + 3 < bytes.size()) {
            bool ok = false;
            const int value = bytes.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes.at(i));
    }
    return QString::fromUtf8(out);
}

} // namespace

QString MountedVolume::kindTitle() const
{
    switch (kind) {
    case Kind::Internal:
        return QStringLiteral("Internal");
    case Kind::External:
        return QStringLiteral("External");
    case Kind::DiskImage:
        return QStringLiteral("Disk images");
    case Kind::Network:
        break;
    }
    return QStringLiteral("Network");
}

QList<MountedVolume> MountTable::parse(const QString &mountinfo)
{
    QList<MountedVolume> volumes;
    QSet<QString> seen;
    for (const QString &line : mountinfo.split(u'\n', Qt::SkipEmptyParts)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source super
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        const qsizetype dash = fields.indexOf(QStringLiteral("-"));
        if (dash < 6 || dash + 2 >= fields.size())
            continue;
        MountedVolume volume;
        volume.mountPoint = decoded(fields.at(4));
        volume.fsType = fields.at(dash + 1);
        volume.device = decoded(fields.at(dash + 2));
        if (seen.contains(volume.mountPoint))
            continue;
        // The system volume is always listed, whatever holds it: a btrfs subvolume ("/@"
        // as its root) or the overlay of a container or a live system; but a root that is
        // one of the kernel's own views is none, and must not hide the real one after it.
        const bool system = volume.mountPoint == u"/";
        if (system ? isKernelView(volume.fsType) : isPseudo(volume.fsType))
            continue;
        // Only whole trees: bind mounts of a sub-folder repeat a volume listed already.
        if (!system && fields.at(3) != u"/" && !isNetwork(volume.fsType))
            continue;
        seen.insert(volume.mountPoint);
        volume.name = volume.mountPoint == u"/" ? QStringLiteral("System")
                                                : QFileInfo(volume.mountPoint).fileName();
        if (isNetwork(volume.fsType))
            volume.kind = MountedVolume::Kind::Network;
        else if (volume.device.startsWith(u"/dev/loop"))
            volume.kind = MountedVolume::Kind::DiskImage;
        else if (volume.mountPoint.startsWith(u"/media/") ||
                 volume.mountPoint.startsWith(u"/run/media/") ||
                 volume.mountPoint.startsWith(u"/mnt/") ||
                 volume.mountPoint.startsWith(u"/Volumes/"))
            volume.kind = MountedVolume::Kind::External;
        volumes.append(volume);
    }
    return volumes;
}

void MountTable::measure(QList<MountedVolume> &volumes)
{
    for (MountedVolume &volume : volumes) {
        struct statvfs info
        {
        };
        if (::statvfs(QFile::encodeName(volume.mountPoint).constData(), &info) != 0)
            continue;
        volume.totalBytes = qint64(info.f_blocks) * qint64(info.f_frsize);
        volume.freeBytes = qint64(info.f_bavail) * qint64(info.f_frsize);
    }
}

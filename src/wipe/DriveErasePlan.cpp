#include "DriveErasePlan.h"

#include "Shell.h"

#include <QRegularExpression>

#include <algorithm>

namespace DriveErasePlan {

Method methodFor(const VolumeInfo &volume)
{
    if (volume.encrypted)
        return Method::CryptoErase;
    return volume.solidState ? Method::VolumeErase : Method::DiskOverwrite;
}

QString methodText(const VolumeInfo &volume)
{
    switch (methodFor(volume)) {
    case Method::CryptoErase:
        return QStringLiteral(
            "Crypto erase: the encryption key gets thrown away, so every block on "
            "the disk becomes unreadable instantly.");
    case Method::VolumeErase:
        return QStringLiteral("Plain erase only. On an unencrypted SSD, old data can linger in "
                              "spare cells, so encrypt the new volume and this won't be a problem "
                              "again.");
    case Method::DiskOverwrite:
        break;
    }
#ifdef Q_OS_MACOS
    return QStringLiteral("An overwrite pass across the whole disk, followed by a fresh APFS "
                          "volume. This can take hours on large disks.");
#else
    return QStringLiteral("An overwrite pass across the whole disk, followed by a fresh ext4 "
                          "file system. This can take hours on large disks.");
#endif
}

bool isDeviceName(const QString &name)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return shape.match(name).hasMatch();
}

Platform currentPlatform()
{
#ifdef Q_OS_MACOS
    return Platform::MacOS;
#else
    return Platform::Linux;
#endif
}

bool isOfferable(const VolumeInfo &volume, const QString &appPath, const QString &userName,
                 Platform platform)
{
    const QString &mount = volume.mountPoint;
    // The app's own volume is left out by a plain prefix test, which errs on leaving out.
    if (volume.isInternal || mount.isEmpty() || mount == QStringLiteral("/") ||
        appPath.startsWith(mount))
        return false;
    if (platform == Platform::MacOS)
        return true;
    const auto under = [&mount](const QString &folder) {
        return mount.startsWith(folder + u'/') && mount.size() > folder.size() + 1;
    };
    // The drive folders: per user for what a desktop mounts, /media and /mnt for the rest.
    QStringList userFolders;
    if (!userName.isEmpty() && !userName.contains(u'/'))
        userFolders = {QStringLiteral("/media/") + userName,
                       QStringLiteral("/run/media/") + userName};
    const bool inUserFolder = std::any_of(userFolders.cbegin(), userFolders.cend(), under);
    if (volume.isDiskImage) {
        // Only an image the user attached: the system's (a snap's squashfs, mounted read-only
        // under /snap from a file of the system) never.
        return inUserFolder && !volume.readOnly && volume.backingFileIsUsers &&
               volume.fsType.compare(QStringLiteral("squashfs"), Qt::CaseInsensitive) != 0;
    }
    return inUserFolder || under(QStringLiteral("/media")) || under(QStringLiteral("/mnt"));
}

QString newVolumeName(const QString &name, Platform platform)
{
    QString clean = name;
    clean.remove(u'\'');
    if (platform == Platform::Linux) {
        // ext4 labels hold 16 bytes.
        while (clean.toUtf8().size() > 16)
            clean.chop(1);
    }
    return clean;
}

std::optional<QString> command(const VolumeInfo &volume, Platform platform)
{
    const QString name = shellQuoted(newVolumeName(volume.name, platform));
    const Method method = methodFor(volume);
    if (platform == Platform::MacOS) {
        const QString node = method == Method::DiskOverwrite ? volume.wholeDisk : volume.device;
        if (!isDeviceName(node))
            return std::nullopt;
        // Nothing is erased unless the unmount succeeded.
        if (method == Method::DiskOverwrite)
            return QStringLiteral("diskutil unmountDisk force /dev/") + node +
                   QStringLiteral(" && diskutil secureErase 1 /dev/") + node +
                   QStringLiteral(" && diskutil eraseDisk APFS ") + name +
                   QStringLiteral(" /dev/") + node;
        return QStringLiteral("diskutil unmount force /dev/") + node +
               QStringLiteral(" && diskutil eraseVolume APFS ") + name + QStringLiteral(" /dev/") +
               node;
    }
    if (volume.mountPoint.isEmpty() || volume.mountPoint == QStringLiteral("/"))
        return std::nullopt;
    // Nothing is erased unless the unmount succeeded; its message, if any, tells why not.
    const QString unmount = QStringLiteral("/usr/bin/umount -- ") + shellQuoted(volume.mountPoint) +
                            QStringLiteral(" && ");
    // Concatenated, not filled in with arg(): a "%1" in the volume's name stays text.
    const auto format = [&name](const QString &device) {
        return QStringLiteral("/usr/sbin/wipefs -a /dev/") + device +
               QStringLiteral(" && /usr/sbin/mkfs.ext4 -q -F -L ") + name +
               QStringLiteral(" /dev/") + device;
    };
    switch (method) {
    case Method::CryptoErase:
        if (!isDeviceName(volume.mapperName) || !isDeviceName(volume.backingDevice))
            return std::nullopt;
        return unmount +
               QStringLiteral("/usr/sbin/cryptsetup close %1 && "
                              "/usr/sbin/cryptsetup luksErase -q /dev/%2 && ")
                   .arg(volume.mapperName, volume.backingDevice) +
               format(volume.backingDevice);
    case Method::VolumeErase:
        if (!isDeviceName(volume.device))
            return std::nullopt;
        return unmount + format(volume.device);
    case Method::DiskOverwrite:
        if (!isDeviceName(volume.wholeDisk))
            return std::nullopt;
        return unmount + QStringLiteral("/usr/bin/shred -n 1 /dev/%1 && ").arg(volume.wholeDisk) +
               format(volume.wholeDisk);
    }
    return std::nullopt;
}

} // namespace DriveErasePlan

#include "DriveErasePlan.h"

#include "Shell.h"

#include <QRegularExpression>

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
    return QStringLiteral("An overwrite pass across the whole disk, followed by a fresh APFS "
                          "volume. This can take hours on large disks.");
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
        if (method == Method::DiskOverwrite)
            return QStringLiteral("diskutil unmountDisk force /dev/%1 >/dev/null 2>&1; diskutil "
                                  "secureErase 1 /dev/%1 && diskutil eraseDisk APFS %2 /dev/%1")
                .arg(node, name);
        return QStringLiteral(
                   "diskutil unmount force /dev/%1 >/dev/null 2>&1; diskutil eraseVolume "
                   "APFS %2 /dev/%1")
            .arg(node, name);
    }
    if (volume.mountPoint.isEmpty() || volume.mountPoint == QStringLiteral("/"))
        return std::nullopt;
    const QString unmount = QStringLiteral("/usr/bin/umount -- ") + shellQuoted(volume.mountPoint) +
                            QStringLiteral(" >/dev/null 2>&1; ");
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
               QStringLiteral("/usr/sbin/cryptsetup close %1 >/dev/null 2>&1; "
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

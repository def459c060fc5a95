#include "DriveListing.h"

#include "Shell.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDrives, "korvane.recovery.drives")

namespace DriveListing {

namespace {

// A machine with many disks and partitions prints a few hundred kilobytes at most.
constexpr qsizetype kOutputCap = 4 * 1024 * 1024;

// Older lsblk writes flags and sizes as text ("1", "31914983424"), newer as JSON values.
bool flag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    const QString text = value.toString();
    return text == QLatin1String("1") || text == QLatin1String("true");
}

// A size in bytes; 0 (unknown) for anything that is no whole number of bytes an int64 holds:
// converting a double outside that range is undefined.
qint64 number(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d >= 1 && d < 9223372036854775808.0 ? qint64(d) : 0;
    }
    bool ok = false;
    const qint64 n = value.toString().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

QString mountPointOf(const QJsonObject &device)
{
    if (device.contains(QLatin1String("mountpoint")))
        return device.value(QLatin1String("mountpoint")).toString();
    // Newer versions may list every mount point of a device instead.
    const QJsonArray points = device.value(QLatin1String("mountpoints")).toArray();
    for (const QJsonValue &point : points) {
        if (!point.toString().isEmpty())
            return point.toString();
    }
    return {};
}

void collect(const QJsonArray &devices, bool parentRemovable, bool parentHotplug,
             QList<MacRecoveryDrive> &drives)
{
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        // A partition is as removable as the disk it is on.
        const bool removable = parentRemovable || flag(device.value(QLatin1String("rm")));
        const bool hotplug = parentHotplug || flag(device.value(QLatin1String("hotplug")));
        const QString mount = mountPointOf(device);
        QString path = device.value(QLatin1String("path")).toString();
        if (path.isEmpty() && !device.value(QLatin1String("name")).toString().isEmpty())
            path = QStringLiteral("/dev/") + device.value(QLatin1String("name")).toString();
        // Swap and other unmounted areas have no place in the file tree.
        const bool mounted = mount.startsWith(u'/');
        if (mounted && (removable || hotplug) && path.startsWith(QLatin1String("/dev/"))) {
            MacRecoveryDrive drive;
            drive.id = path;
            drive.device = path;
            drive.mount = mount;
            const QString label = device.value(QLatin1String("label")).toString();
            drive.name = label.isEmpty() ? QFileInfo(mount).fileName() : label;
            if (drive.name.isEmpty())
                drive.name = mount;
            drive.size = number(device.value(QLatin1String("size")));
            drive.removable = removable || hotplug;
            drives.append(drive);
        }
        collect(device.value(QLatin1String("children")).toArray(), removable, hotplug, drives);
    }
}

} // namespace

QStringList lsblkArguments()
{
    return {QStringLiteral("-J"), QStringLiteral("-b"), QStringLiteral("-o"),
            QStringLiteral("NAME,PATH,TYPE,SIZE,RM,HOTPLUG,MOUNTPOINT,LABEL")};
}

QList<MacRecoveryDrive> parseLsblk(const QByteArray &json)
{
    QList<MacRecoveryDrive> drives;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return drives;
    collect(document.object().value(QLatin1String("blockdevices")).toArray(), false, false, drives);
    return drives;
}

QList<MacRecoveryDrive> listDrives()
{
    QByteArray output;
    bool overflow = false;
    try {
        const int status = runProcess(QStringLiteral("lsblk"), lsblkArguments(),
                                      [&output, &overflow](const QString &line) {
                                          if (output.size() + line.size() > kOutputCap) {
                                              overflow = true;
                                              return;
                                          }
                                          output += line.toUtf8();
                                          output += '\n';
                                      });
        if (status != 0 || overflow) {
            qCDebug(lcDrives) << "lsblk ended with" << status << "overflow" << overflow;
            return {};
        }
    } catch (const std::exception &) {
        qCDebug(lcDrives) << "lsblk could not be started";
        return {};
    }
    return parseLsblk(output);
}

QString rawDevicePath(const QString &device)
{
#ifdef Q_OS_MACOS
    QString raw = device;
    return raw.replace(QLatin1String("/dev/disk"), QLatin1String("/dev/rdisk"));
#else
    return device;
#endif
}

} // namespace DriveListing

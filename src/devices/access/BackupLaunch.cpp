#include "BackupLaunch.h"

#include "DeviceNames.h"

namespace BackupLaunch {

QString backupFolder(const QString &driveRoot, const QString &deviceName, const QString &stamp)
{
    return driveRoot + QStringLiteral("/DeviceArchives/") +
           DeviceNames::folderSafeName(deviceName) + u'-' + stamp;
}

QString crashLogFolder(const QString &driveRoot, const QString &deviceName, const QString &stamp)
{
    return driveRoot + QStringLiteral("/DeviceArchives/") +
           DeviceNames::folderSafeName(deviceName) + QStringLiteral("-crashlogs-") + stamp;
}

QStringList backupArguments(const QString &udid, const QString &dest, bool full)
{
    QStringList args = {QStringLiteral("-u"), udid, QStringLiteral("backup")};
    if (full)
        args.append(QStringLiteral("--full"));
    args.append(dest);
    return args;
}

QStringList crashReportArguments(const QString &udid, const QString &folder)
{
    return {QStringLiteral("-u"), udid, QStringLiteral("-e"), folder};
}

QStringList resumeMarkers(const QString &dest, const QString &udid)
{
    return {dest + u'/' + udid + QStringLiteral("/Status.plist"),
            dest + u'/' + udid + QStringLiteral("/Manifest.plist"),
            dest + QStringLiteral("/Status.plist")};
}

} // namespace BackupLaunch

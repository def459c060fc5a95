#include "DrivesModel.h"

#include "Continuation.h"
#include "Shell.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QtConcurrent>

DrivesModel::DrivesModel(QObject *parent)
    : QObject(parent), m_eraser(new DriveEraseModel(this)),
      m_urlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

QVariantList DrivesModel::volumes() const
{
    QVariantList list;
    for (const MountedVolume &volume : m_volumes)
        list.append(QVariant::fromValue(volume));
    return list;
}

void DrivesModel::setVolumes(const QVariantList &value)
{
    QList<MountedVolume> list;
    for (const QVariant &item : value) {
        if (item.canConvert<MountedVolume>())
            list.append(item.value<MountedVolume>());
    }
    setVolumeList(list);
}

void DrivesModel::setVolumeList(const QList<MountedVolume> &value)
{
    if (m_volumes == value)
        return;
    m_volumes = value;
    emit volumesChanged();
}

void DrivesModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

void DrivesModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

bool DrivesModel::mayEject(const MountedVolume &volume, const QString &appPath)
{
    if (volume.mountPoint == u"/" || volume.kind == MountedVolume::Kind::Internal)
        return false;
    const QString inside =
        volume.mountPoint.endsWith(u'/') ? volume.mountPoint : volume.mountPoint + u'/';
    return appPath != volume.mountPoint && !appPath.startsWith(inside);
}

QString DrivesModel::ejectCommand(const MountedVolume &volume)
{
#ifdef Q_OS_MACOS
    return QStringLiteral("diskutil eject ") + shellQuoted(volume.mountPoint);
#else
    if (QStandardPaths::findExecutable(QStringLiteral("udisksctl")).isEmpty())
        return {};
    if (volume.device.startsWith(u"/dev/"))
        return QStringLiteral("udisksctl unmount -b ") + shellQuoted(volume.device);
    return QStringLiteral("udisksctl unmount -p ") + shellQuoted(volume.mountPoint);
#endif
}

void DrivesModel::refresh()
{
    if (m_isBusy)
        return;
    setIsBusy(true);
    const QString path = m_mountInfoPath;
    const QString appPath = QCoreApplication::applicationDirPath();
    Continuation::after(QtConcurrent::run(workPool(), [path, appPath] {
        QFile file(path);
        QList<MountedVolume> volumes;
        if (file.open(QIODevice::ReadOnly))
            volumes = MountTable::parse(QString::fromUtf8(file.readAll()));
        MountTable::measure(volumes);
        for (MountedVolume &volume : volumes)
            volume.canEject = mayEject(volume, appPath);
        return volumes;
    })).then(this, [this](const QList<MountedVolume> &volumes) {
        setVolumeList(volumes);
        setStatus(volumes.isEmpty() ? QStringLiteral("No mounted volumes could be read.")
                                    : QString());
        setIsBusy(false);
    });
}

void DrivesModel::open(const QString &mountPoint)
{
    for (const MountedVolume &volume : std::as_const(m_volumes)) {
        if (volume.mountPoint == mountPoint) {
            if (!m_urlOpener(QUrl::fromLocalFile(mountPoint)))
                setStatus(QStringLiteral("Could not open ") + volume.name + u'.');
            return;
        }
    }
}

void DrivesModel::eject(const QString &mountPoint)
{
    const auto found =
        std::find_if(m_volumes.cbegin(), m_volumes.cend(),
                     [&](const MountedVolume &volume) { return volume.mountPoint == mountPoint; });
    if (found == m_volumes.cend() || m_isBusy)
        return;
    const MountedVolume volume = *found;
    if (!mayEject(volume, QCoreApplication::applicationDirPath())) {
        setStatus(volume.name + QStringLiteral(" can't be ejected."));
        return;
    }
    const QString command = ejectCommand(volume);
    if (command.isEmpty()) {
        setStatus(QStringLiteral("Ejecting needs udisksctl, which is not installed here."));
        return;
    }
    setIsBusy(true);
    setStatus(QStringLiteral("Ejecting ") + volume.name + QStringLiteral("…"));
    Continuation::after(runShellAsync(command))
        .then(this, [this, volume](const ShellResult &result) {
            setIsBusy(false);
            if (result.status == 0) {
                setStatus(QStringLiteral("Ejected ") + volume.name + u'.');
                refresh();
            } else {
                setStatus(result.output.trimmed().isEmpty()
                              ? QStringLiteral("Could not eject ") + volume.name + u'.'
                              : result.output.trimmed());
            }
        });
}

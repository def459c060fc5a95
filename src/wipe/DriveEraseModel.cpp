#include "DriveEraseModel.h"

#include "DriveErasePlan.h"
#include "WipePlan.h"

#include "Continuation.h"
#include "LaunchError.h"
#include "Shell.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent>

#include <pwd.h>
#include <unistd.h>

namespace {

// The mount points of block-device file systems, in the mount table's order.
QStringList mountedBlockDevices()
{
    QStringList mounts;
#ifdef Q_OS_MACOS
    const QStringList entries =
        QDir(QStringLiteral("/Volumes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        mounts.append(QStringLiteral("/Volumes/") + entry);
#else
    QByteArray output;
    try {
        if (runProcess(QStringLiteral("findmnt"),
                       {QStringLiteral("-J"), QStringLiteral("-l"), QStringLiteral("-o"),
                        QStringLiteral("TARGET,SOURCE")},
                       [&](const QString &line) {
                           if (output.size() < 1024 * 1024)
                               output += line.toUtf8() + '\n';
                       }) != 0)
            return mounts;
    } catch (const LaunchError &) {
        return mounts;
    }
    const QJsonArray filesystems =
        QJsonDocument::fromJson(output).object().value(QStringLiteral("filesystems")).toArray();
    for (const QJsonValue &value : filesystems) {
        const QJsonObject fs = value.toObject();
        if (fs.value(QStringLiteral("source")).toString().startsWith(QStringLiteral("/dev/")))
            mounts.append(fs.value(QStringLiteral("target")).toString());
    }
#endif
    return mounts;
}

// The partitions of a whole disk, mounted or not (none where they can't be listed).
QStringList partitionsOf(const QString &wholeDisk)
{
    QStringList names;
#ifndef Q_OS_MACOS
    if (!DriveErasePlan::isDeviceName(wholeDisk))
        return names;
    QByteArray output;
    try {
        if (runProcess(QStringLiteral("lsblk"),
                       {QStringLiteral("-J"), QStringLiteral("-o"), QStringLiteral("KNAME,TYPE"),
                        QStringLiteral("--"), QStringLiteral("/dev/") + wholeDisk},
                       [&](const QString &line) {
                           if (output.size() < 1024 * 1024)
                               output += line.toUtf8() + '\n';
                       }) != 0)
            return names;
    } catch (const LaunchError &) {
        return names;
    }
    std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &level) {
        for (const QJsonValue &value : level) {
            const QJsonObject node = value.toObject();
            if (node.value(QStringLiteral("type")).toString() == QStringLiteral("part"))
                names.append(node.value(QStringLiteral("kname")).toString());
            walk(node.value(QStringLiteral("children")).toArray());
        }
    };
    walk(QJsonDocument::fromJson(output).object().value(QStringLiteral("blockdevices")).toArray());
#else
    Q_UNUSED(wholeDisk)
#endif
    return names;
}

// The user's login name from the password database (not from the environment).
QString currentUserName()
{
#ifdef Q_OS_MACOS
    return {};
#else
    struct passwd entry = {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) != 0 || !found ||
        !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
#endif
}

} // namespace

DriveEraseModel::DriveEraseModel(QObject *parent) : QObject(parent) {}

QVariantList DriveEraseModel::volumesValue() const
{
    QVariantList list;
    for (const VolumeInfo &volume : m_volumes)
        list.append(QVariant::fromValue(volume));
    return list;
}

void DriveEraseModel::setConfirmName(const QString &value)
{
    if (value == m_confirmName)
        return;
    m_confirmName = value;
    emit confirmNameChanged();
}

void DriveEraseModel::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    // An erase runs with administrator rights and is not stopped halfway (the drive would be
    // left neither erased nor as it was): a quit asks, then waits for it.
    if (busy)
        m_work = RunningWork::begin(
            {QStringLiteral("A drive erase"), [this] { return m_status; }, nullptr,
             [this](const QString &why) {
                 finish(QStringLiteral("The erase stopped: ") + why + u'.', false);
             }});
    else
        m_work.end();
    m_isBusy = busy;
    emit isBusyChanged();
}

void DriveEraseModel::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged();
}

void DriveEraseModel::setVolumes(const QList<VolumeInfo> &volumes)
{
    if (volumes == m_volumes)
        return;
    m_volumes = volumes;
    emit volumesChanged();
}

QString DriveEraseModel::methodText(const VolumeInfo &volume)
{
    return DriveErasePlan::methodText(volume);
}

QList<VolumeInfo> DriveEraseModel::readMounted()
{
    QList<VolumeInfo> volumes;
    for (const QString &mount : mountedBlockDevices()) {
        if (const auto volume = VolumeInfo::read(mount))
            volumes.append(*volume);
    }
    return volumes;
}

QList<VolumeInfo> DriveEraseModel::eraseable(const QList<VolumeInfo> &mounted,
                                             const QString &appPath, const QString &userName)
{
    QList<VolumeInfo> kept;
    for (const VolumeInfo &volume : mounted) {
        if (DriveErasePlan::isOfferable(volume, appPath, userName,
                                        DriveErasePlan::currentPlatform()))
            kept.append(volume);
    }
    return kept;
}

QStringList DriveEraseModel::othersOnDisk(const VolumeInfo &volume,
                                          const QList<VolumeInfo> &mounted)
{
    QStringList others;
    for (const VolumeInfo &other : mounted) {
        if (other.wholeDisk == volume.wholeDisk && other.mountPoint != volume.mountPoint &&
            !others.contains(other.name))
            others.append(other.name);
    }
    return others;
}

void DriveEraseModel::readVolumes(const std::function<void()> &done)
{
    const bool wasRead = volumesRead();
    ++m_readsRunning;
    if (wasRead)
        emit volumesReadChanged();
    const QString app = QCoreApplication::applicationFilePath();
    QPointer<DriveEraseModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [app] {
        return eraseable(readMounted(), app, currentUserName());
    })).then(this, [self, done](const QList<VolumeInfo> &volumes) {
        if (!self)
            return;
        self->setVolumes(volumes);
        --self->m_readsRunning;
        self->m_readDone = true;
        if (self->volumesRead())
            emit self->volumesReadChanged();
        done();
    });
}

void DriveEraseModel::refresh()
{
    readVolumes([this] { emit refreshed(); });
}

void DriveEraseModel::finish(const QString &status, bool clearName)
{
    setStatus(status);
    if (clearName)
        setConfirmName(QString());
    readVolumes([this] {
        setBusy(false);
        emit finished();
    });
}

void DriveEraseModel::erase(const VolumeInfo &volume)
{
    if (m_confirmName != volume.name || m_isBusy) {
        setStatus(QStringLiteral("Type the volume name exactly to confirm."));
        return;
    }
    setBusy(true);
    setStatus(QStringLiteral("Erasing ") + volume.name + QStringLiteral("…"));
    const auto platform = DriveErasePlan::currentPlatform();
    const QString app = QCoreApplication::applicationFilePath();
    QPointer<DriveEraseModel> self(this);
    // Right before the command the drive is read again: it must still be the listed one, still
    // external, and a whole-disk overwrite must not take other volumes with it.
    Continuation::after(
        QtConcurrent::run(
            workPool(),
            [volume, app, platform]() -> std::variant<QString, QString> {
                const QList<VolumeInfo> mounted = readMounted();
                std::optional<VolumeInfo> now;
                for (const VolumeInfo &candidate : mounted) {
                    if (candidate.mountPoint == volume.mountPoint)
                        now = candidate;
                }
                if (!now || now->device != volume.device || now->wholeDisk != volume.wholeDisk ||
                    eraseable({*now}, app, currentUserName()).isEmpty())
                    return std::variant<QString, QString>(
                        std::in_place_index<1>,
                        QStringLiteral("“%1” is no longer the drive that was listed. Refresh the "
                                       "list and try again.")
                            .arg(volume.name));
                if (DriveErasePlan::methodFor(*now) == DriveErasePlan::Method::DiskOverwrite) {
                    QStringList others = othersOnDisk(*now, mounted);
                    for (const QString &partition : partitionsOf(now->wholeDisk)) {
                        if (partition != now->device && !others.contains(partition))
                            others.append(partition);
                    }
                    if (!others.isEmpty())
                        return std::variant<QString, QString>(
                            std::in_place_index<1>,
                            QStringLiteral(
                                "Not erased: the disk of “%1” also holds %2, which an overwrite "
                                "of the whole disk would erase too.")
                                .arg(volume.name, others.join(QStringLiteral(", "))));
                }
                const auto command = DriveErasePlan::command(*now, platform);
                if (!command)
                    return std::variant<QString, QString>(
                        std::in_place_index<1>,
                        QStringLiteral("Not erased: the device of “%1” could not be told for sure.")
                            .arg(volume.name));
                return std::variant<QString, QString>(std::in_place_index<0>, *command);
            }))
        .then(this, [self, volume](const std::variant<QString, QString> &checked) {
            if (!self)
                return;
            if (checked.index() == 1) {
                self->finish(std::get<1>(checked), false);
                return;
            }
            Continuation::after(runShellAsAdmin(std::get<0>(checked)))
                .then(self, [self, volume](const ShellResult &result) {
                    if (!self)
                        return;
                    if (result.status == 0)
                        self->finish(volume.name + QStringLiteral(" erased."), true);
                    else if (isAdminCancelled(result))
                        self->finish(QStringLiteral("Erase cancelled: administrator rights were "
                                                    "not given. Nothing was changed."),
                                     true);
                    else
                        self->finish(QStringLiteral("Erase failed: ") +
                                         WipePlan::tail(result.output, 200),
                                     true);
                });
        });
}

#pragma once

#include "MountedVolume.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "DriveEraseModel.h"

// The mounted volumes by kind, with open and eject, and an erase model of its own.
class DrivesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList volumes READ volumes WRITE setVolumes NOTIFY volumesChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(DriveEraseModel *eraser READ eraser CONSTANT)

public:
    explicit DrivesModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList volumes() const;
    void setVolumes(const QVariantList &value);
    [[nodiscard]] const QList<MountedVolume> &volumeList() const { return m_volumes; }
    void setVolumeList(const QList<MountedVolume> &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] DriveEraseModel *eraser() const { return m_eraser; }

    // Reads the mounted volumes off the GUI thread.
    Q_INVOKABLE void refresh();
    // Shows the volume in the file manager.
    Q_INVOKABLE void open(const QString &mountPoint);
    // Unmounts a removable volume; never the system volume or the one the app runs from.
    Q_INVOKABLE void eject(const QString &mountPoint);

    // The command that ejects a volume here; empty when there is no tool for it.
    [[nodiscard]] static QString ejectCommand(const MountedVolume &volume);
    // Whether eject may ever run on this volume.
    [[nodiscard]] static bool mayEject(const MountedVolume &volume, const QString &appPath);

    // Test seams.
    void setMountInfoPath(const QString &path) { m_mountInfoPath = path; }
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_urlOpener = std::move(opener); }

signals:
    void volumesChanged();
    void isBusyChanged();
    void statusChanged();

private:
    void setIsBusy(bool value);

    QList<MountedVolume> m_volumes;
    bool m_isBusy = false;
    QString m_status;
    DriveEraseModel *m_eraser = nullptr;
    QString m_mountInfoPath = QStringLiteral("/proc/self/mountinfo");
    std::function<bool(const QUrl &)> m_urlOpener;
};

#pragma once

#include "RunningWork.h"
#include "VolumeInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Erasing an external volume by the method that suits it: the key of an encrypted one is
// thrown away, an unencrypted solid-state one is formatted, a spinning disk is overwritten
// once and formatted. Fails closed: internal or unknown disks are never listed, the device is
// read again right before the command and must still be the one listed, and a disk that holds
// other volumes is not overwritten whole.
class DriveEraseModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList volumes READ volumesValue NOTIFY volumesChanged)
    // The volumes are a finished reading: false before the first and while one runs, so an
    // empty list is not taken for "none mounted" before anyone looked.
    Q_PROPERTY(bool volumesRead READ volumesRead NOTIFY volumesReadChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString confirmName READ confirmName WRITE setConfirmName NOTIFY confirmNameChanged)

public:
    explicit DriveEraseModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<VolumeInfo> &volumes() const { return m_volumes; }
    [[nodiscard]] QVariantList volumesValue() const;
    [[nodiscard]] bool volumesRead() const { return m_readDone && m_readsRunning == 0; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString confirmName() const { return m_confirmName; }
    void setConfirmName(const QString &value);

    // The method's explanation for a volume (rows and the confirmation).
    Q_INVOKABLE static QString methodText(const VolumeInfo &volume);

    // Lists the external volumes mounted now, off the GUI thread; refreshed() when stored.
    Q_INVOKABLE void refresh();
    // Erases a listed volume once confirmName is exactly its name; finished() at the end.
    Q_INVOKABLE void erase(const VolumeInfo &volume);

    // Which mounted volumes may be erased (DriveErasePlan::isOfferable): external drives and
    // the user's own disk images, never internal, system or the app's volume.
    [[nodiscard]] static QList<VolumeInfo>
    eraseable(const QList<VolumeInfo> &mounted, const QString &appPath, const QString &userName);
    // The volumes on the same disk as this one (what a whole-disk overwrite would erase too).
    [[nodiscard]] static QStringList othersOnDisk(const VolumeInfo &volume,
                                                  const QList<VolumeInfo> &mounted);
    // Every mounted volume (blocks; off the GUI thread).
    [[nodiscard]] static QList<VolumeInfo> readMounted();

signals:
    void volumesChanged();
    void volumesReadChanged();
    void isBusyChanged();
    void statusChanged();
    void confirmNameChanged();
    void refreshed();
    void finished();

private:
    void setBusy(bool busy);
    void setStatus(const QString &text);
    void setVolumes(const QList<VolumeInfo> &volumes);
    void finish(const QString &status, bool clearName);
    // Reads the mounted volumes off the GUI thread and stores them; then runs done.
    void readVolumes(const std::function<void()> &done);

    QList<VolumeInfo> m_volumes;
    int m_readsRunning = 0;
    bool m_readDone = false;
    bool m_isBusy = false;
    QString m_status;
    // The erase under way, in the record of running work.
    RunningWork::Registration m_work;
    QString m_confirmName;
};

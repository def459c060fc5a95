#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The daily clean's schedule: the chosen time and switches, and what was read back from the
// launch agent and its log. Installing, running and reading back come with the schedule
// screen; for now the model holds its starting state.
class ScheduleModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(int hour READ hour WRITE setHour NOTIFY hourChanged)
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY minuteChanged)
    Q_PROPERTY(bool cleanProjectCaches READ cleanProjectCaches WRITE setCleanProjectCaches NOTIFY
                   cleanProjectCachesChanged)
    Q_PROPERTY(bool cleanEnvironments READ cleanEnvironments WRITE setCleanEnvironments NOTIFY
                   cleanEnvironmentsChanged)
    Q_PROPERTY(bool cleanGlobalCaches READ cleanGlobalCaches WRITE setCleanGlobalCaches NOTIFY
                   cleanGlobalCachesChanged)
    Q_PROPERTY(bool snapshotToStorage READ snapshotToStorage WRITE setSnapshotToStorage NOTIFY
                   snapshotToStorageChanged)
    Q_PROPERTY(bool isInstalled READ isInstalled WRITE setIsInstalled NOTIFY isInstalledChanged)
    Q_PROPERTY(QStringList lastRuns READ lastRuns WRITE setLastRuns NOTIFY lastRunsChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit ScheduleModel(QObject *parent = nullptr);

    [[nodiscard]] int hour() const { return m_hour; }
    void setHour(int value);
    [[nodiscard]] int minute() const { return m_minute; }
    void setMinute(int value);
    [[nodiscard]] bool cleanProjectCaches() const { return m_cleanProjectCaches; }
    void setCleanProjectCaches(bool value);
    [[nodiscard]] bool cleanEnvironments() const { return m_cleanEnvironments; }
    void setCleanEnvironments(bool value);
    [[nodiscard]] bool cleanGlobalCaches() const { return m_cleanGlobalCaches; }
    void setCleanGlobalCaches(bool value);
    [[nodiscard]] bool snapshotToStorage() const { return m_snapshotToStorage; }
    void setSnapshotToStorage(bool value);
    [[nodiscard]] bool isInstalled() const { return m_isInstalled; }
    void setIsInstalled(bool value);
    [[nodiscard]] QStringList lastRuns() const { return m_lastRuns; }
    void setLastRuns(const QStringList &value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);

signals:
    void hourChanged();
    void minuteChanged();
    void cleanProjectCachesChanged();
    void cleanEnvironmentsChanged();
    void cleanGlobalCachesChanged();
    void snapshotToStorageChanged();
    void isInstalledChanged();
    void lastRunsChanged();
    void statusChanged();

private:
    int m_hour = 9;
    int m_minute = 0;
    bool m_cleanProjectCaches = true;
    bool m_cleanEnvironments = false;
    bool m_cleanGlobalCaches = true;
    bool m_snapshotToStorage = false;
    bool m_isInstalled = false;
    QStringList m_lastRuns;
    QString m_status;
};

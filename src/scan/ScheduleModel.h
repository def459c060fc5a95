#pragma once

#include "RunningWork.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

class ProcessControl;

// The daily clean: the helper script run once a day by a per-user launch agent, with its
// output appended to a log. Holds the chosen time and switches, writes, loads and removes the
// agent, runs the same command on demand, and reads everything back from the agent's
// property list and the log. Installed means only that the property list file exists.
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
    // Why a daily clean can't be scheduled on this system; empty where it can (or until the
    // first read says). Known before anything is pressed, so the screen offers nothing that
    // can't run.
    Q_PROPERTY(QString unavailable READ unavailable NOTIFY unavailableChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString commandSummary READ commandSummary NOTIFY commandSummaryChanged)
    Q_PROPERTY(QString logPath READ logPath CONSTANT)

public:
    explicit ScheduleModel(QObject *parent = nullptr);

    // The launch agent's label and the two files, under the current home folder.
    [[nodiscard]] static QString label();
    [[nodiscard]] static QString plistPath();
    [[nodiscard]] static QString logPath();
    // The run-now command line: the daily command, its output appended to the log the app
    // opened and handed on as descriptor logFd.
    [[nodiscard]] static QString dailyLogCommand(const QString &daily, int logFd);

    // "clean" "--apply", then "--global-only", "--keep-envs", "--no-global" as the switches say.
    [[nodiscard]] QStringList scriptArguments() const;
    // The line the agent runs in a login shell: a dated marker, the clean, and the snapshot
    // after a clean that succeeded. Paths are quoted for the shell.
    [[nodiscard]] QString dailyCommand() const;
    // What the screen shows of the command: "sorvick clean --apply ...".
    [[nodiscard]] QString commandSummary() const;
    // The agent's property list for a time and a command.
    [[nodiscard]] static QVariantMap launchAgent(int hour, int minute, const QString &command);
    // The run markers, totals and snapshot lines of a log, the last 8, oldest first.
    [[nodiscard]] static QStringList recentRuns(const QString &logText);

    // Reads the property list and the log back into the fields.
    Q_INVOKABLE void load();
    // The same, returning when the fields hold what was read. Both files are read on the pool:
    // the property list may have been replaced by anyone. An older read still running when a
    // newer one starts is dropped.
    QFuture<void> reload();
    // Writes the agent and loads it into the user's launch domain.
    QFuture<void> install();
    // Unloads the agent and deletes its property list.
    QFuture<void> remove();
    // Runs the daily command now, appending to the log; refused while a run is going.
    QFuture<void> runNow();
    // The same, for buttons that start the work and return at once.
    Q_INVOKABLE void startInstall();
    Q_INVOKABLE void startRemove();
    Q_INVOKABLE void startRunNow();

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
    [[nodiscard]] bool isRunning() const { return m_isRunning; }
    [[nodiscard]] QString unavailable() const { return m_unavailable; }
    // Why scheduling can't work here (no launchctl on the path); empty where it can. Blocks:
    // call it off the GUI thread.
    [[nodiscard]] static QString unavailableHere();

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
    void isRunningChanged();
    void unavailableChanged();
    void commandSummaryChanged();

private:
    // Loads the agent written at plist, then reads the schedule again.
    QFuture<void> load(const QString &plist, int hour, int minute);
    void setRunning(bool running);
    // What reload() read: whether the agent's file exists, its root, and the log's run lines.
    struct Read
    {
        bool installed = false;
        QString unavailable;
        std::optional<QVariant> agent;
        std::optional<QStringList> runs;
    };
    void apply(const Read &read);

    QString m_unavailable;
    int m_hour = 9;
    int m_minute = 0;
    bool m_cleanProjectCaches = true;
    bool m_cleanEnvironments = false;
    bool m_cleanGlobalCaches = true;
    bool m_snapshotToStorage = false;
    bool m_isInstalled = false;
    QStringList m_lastRuns;
    QString m_status;
    bool m_isRunning = false;
    RunningWork::Registration m_work; // the run under way
    std::shared_ptr<ProcessControl> m_runControl; // its shell line, to stop it
    quint64 m_loadGeneration = 0;
};

#pragma once

#include "SystemSnapshot.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The live system statistics behind the dashboard, the sidebar and the menu bar widget: the
// latest sample, the recent processor and memory figures for sparklines, and freeing memory.
class SystemStatsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(SystemSnapshot snapshot READ snapshot WRITE setSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isPurging READ isPurging NOTIFY isPurgingChanged)
    // Said after a purge that could not run here; empty otherwise.
    Q_PROPERTY(QString purgeStatus READ purgeStatus NOTIFY purgeStatusChanged)
    Q_PROPERTY(QList<double> cpuHistory READ cpuHistory NOTIFY cpuHistoryChanged)
    Q_PROPERTY(QList<double> memHistory READ memHistory NOTIFY memHistoryChanged)
    Q_PROPERTY(int historyCap READ historyCap CONSTANT)
    // The handle of the refresh loop; null until the first window that shows statistics
    // starts it. Whoever is shown first starts the one loop; nothing stops it.
    Q_PROPERTY(QObject *timer READ timer NOTIFY timerChanged)

public:
    // Delivers one complete sample; the blocking work happens off the GUI thread.
    using Sampler = std::function<QFuture<SystemSnapshot>()>;
    // Releases inactive memory; finishes with whether it ran (false: not available here).
    using Purger = std::function<QFuture<bool>()>;

    explicit SystemStatsModel(QObject *parent = nullptr);

    [[nodiscard]] SystemSnapshot snapshot() const { return m_snapshot; }
    void setSnapshot(const SystemSnapshot &value);
    [[nodiscard]] bool isLoading() const { return m_isPurging || (m_waitingForFirst > 0); }
    [[nodiscard]] bool isPurging() const { return m_isPurging; }
    [[nodiscard]] QString purgeStatus() const { return m_purgeStatus; }
    [[nodiscard]] QList<double> cpuHistory() const { return m_cpuHistory; }
    [[nodiscard]] QList<double> memHistory() const { return m_memHistory; }
    // Replace a history whole (the screen renderer's sample figures); samples then append.
    void setCpuHistory(const QList<double> &values);
    void setMemHistory(const QList<double> &values);
    [[nodiscard]] int historyCap() const { return historyCapacity; }
    [[nodiscard]] QObject *timer() const { return m_timer; }

    void setSampler(Sampler sampler) { m_sampler = std::move(sampler); }
    void setPurger(Purger purger) { m_purger = std::move(purger); }

    // Takes one sample and stores it, unless a sample started later has already been stored.
    QFuture<void> refresh();
    // Asks the system to release inactive memory (the administrator's password when the
    // plain run is refused), then refreshes. A second call while one runs is refused.
    QFuture<void> purge();
    Q_INVOKABLE void startRefresh();
    Q_INVOKABLE void startPurge();
    // Starts the refresh loop (refresh now, then again 4 seconds after each refresh ends)
    // unless one already runs; answers whether this call started it.
    Q_INVOKABLE bool startRefreshLoop();

    // The default ways: the platform sampler on the child-process pool, and purge.
    [[nodiscard]] static QFuture<SystemSnapshot> sampleInBackground();
    [[nodiscard]] static QFuture<bool> purgeMemory();

    static constexpr int refreshIntervalMs = 4000;
    static constexpr int historyCapacity = 40;

signals:
    void snapshotChanged();
    void isLoadingChanged();
    void isPurgingChanged();
    void purgeStatusChanged();
    void cpuHistoryChanged();
    void memHistoryChanged();
    void timerChanged();
    // Each stored sample, whether or not the figures changed.
    void refreshed();

private:
    void store(quint64 ticket, const SystemSnapshot &sample);
    void setPurging(bool value);
    void setPurgeStatus(const QString &value);

    SystemSnapshot m_snapshot;
    int m_waitingForFirst = 0;
    bool m_isPurging = false;
    QString m_purgeStatus;
    QList<double> m_cpuHistory;
    QList<double> m_memHistory;
    QPointer<QTimer> m_timer;
    Sampler m_sampler;
    Purger m_purger;
    // Refreshes are numbered as they start; one that ends after a later one has been
    // stored is dropped, so the figures and histories only ever move forward.
    quint64 m_nextTicket = 0;
    quint64 m_storedTicket = 0;
};

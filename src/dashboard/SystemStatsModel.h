#pragma once

#include "SystemSnapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The live system statistics behind the dashboard, the sidebar and the menu bar widget. Its
// state is completed by its own tool; for now only what the app shell needs.
class SystemStatsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(SystemSnapshot snapshot READ snapshot WRITE setSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(
        QList<double> cpuHistory READ cpuHistory WRITE setCpuHistory NOTIFY cpuHistoryChanged)
    Q_PROPERTY(
        QList<double> memHistory READ memHistory WRITE setMemHistory NOTIFY memHistoryChanged)
    Q_PROPERTY(int historyCap READ historyCap CONSTANT)
    // The handle of the refresh loop; null until the first window that shows statistics
    // starts it. Whoever is shown first starts the one loop; nothing stops it.
    Q_PROPERTY(QObject *timer READ timer NOTIFY timerChanged)

public:
    explicit SystemStatsModel(QObject *parent = nullptr);

    [[nodiscard]] SystemSnapshot snapshot() const { return m_snapshot; }
    void setSnapshot(const SystemSnapshot &value);
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool value);
    [[nodiscard]] QList<double> cpuHistory() const { return m_cpuHistory; }
    void setCpuHistory(const QList<double> &value);
    [[nodiscard]] QList<double> memHistory() const { return m_memHistory; }
    void setMemHistory(const QList<double> &value);
    [[nodiscard]] int historyCap() const { return m_historyCap; }
    [[nodiscard]] QObject *timer() const { return m_timer; }

    // Starts the refresh loop (refresh now, then again 4 seconds after each refresh ends)
    // unless one already runs; answers whether this call started it.
    Q_INVOKABLE bool startRefreshLoop();
    // Takes one statistics sample. The sampler itself belongs to the statistics tool; until
    // it lands a refresh keeps the current snapshot.
    Q_INVOKABLE void refresh();

    static constexpr int refreshIntervalMs = 4000;

signals:
    void snapshotChanged();
    void isLoadingChanged();
    void cpuHistoryChanged();
    void memHistoryChanged();
    void timerChanged();
    // Each finished refresh, whether or not the figures changed.
    void refreshed();

private:
    SystemSnapshot m_snapshot;
    bool m_isLoading = false;
    QList<double> m_cpuHistory;
    QList<double> m_memHistory;
    const int m_historyCap = 40;
    QPointer<QTimer> m_timer;
};

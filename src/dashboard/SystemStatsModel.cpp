#include "SystemStatsModel.h"

SystemStatsModel::SystemStatsModel(QObject *parent) : QObject(parent) {}

void SystemStatsModel::setSnapshot(const SystemSnapshot &value)
{
    if (m_snapshot == value)
        return;
    m_snapshot = value;
    emit snapshotChanged();
}

void SystemStatsModel::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void SystemStatsModel::setCpuHistory(const QList<double> &value)
{
    if (m_cpuHistory == value)
        return;
    m_cpuHistory = value;
    emit cpuHistoryChanged();
}

void SystemStatsModel::setMemHistory(const QList<double> &value)
{
    if (m_memHistory == value)
        return;
    m_memHistory = value;
    emit memHistoryChanged();
}

bool SystemStatsModel::startRefreshLoop()
{
    // The check and the store happen in one step on the GUI thread, so two windows shown at
    // once cannot start two loops.
    if (m_timer)
        return false;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(refreshIntervalMs);
    // A sleep after each refresh rather than a fixed beat: a slow sample never overlaps the
    // next one.
    connect(m_timer, &QTimer::timeout, this, [this] {
        refresh();
        m_timer->start();
    });
    emit timerChanged();
    refresh();
    m_timer->start();
    return true;
}

void SystemStatsModel::refresh()
{
    emit refreshed();
}

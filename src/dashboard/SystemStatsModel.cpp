#include "SystemStatsModel.h"

#include "Continuation.h"
#include "Shell.h"
#include "SystemSampler.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent>

#include <memory>

SystemStatsModel::SystemStatsModel(QObject *parent)
    : QObject(parent), m_sampler(&SystemStatsModel::sampleInBackground),
      m_purger(&SystemStatsModel::purgeMemory)
{
}

QFuture<SystemSnapshot> SystemStatsModel::sampleInBackground()
{
    // The macOS sampler waits on child processes; their own pool keeps scans moving.
    return QtConcurrent::run(processPool(), &SystemSampler::sampleSnapshot);
}

QFuture<bool> SystemStatsModel::purgeMemory()
{
#ifdef Q_OS_MACOS
    QObject *const app = QCoreApplication::instance();
    return Continuation::after(runShellAsync(QStringLiteral("purge 2>/dev/null")))
        .then(app,
              [app](const ShellResult &result) -> QFuture<bool> {
                  if (result.status == 0)
                      return QtFuture::makeReadyFuture(true);
                  // Whether the user cancels the password prompt or purge fails, nothing is
                  // said.
                  return Continuation::after(runShellAsAdmin(QStringLiteral("purge")))
                      .then(app, [](const ShellResult &) { return true; });
              })
        .unwrap();
#else
    return QtFuture::makeReadyFuture(false);
#endif
}

void SystemStatsModel::setSnapshot(const SystemSnapshot &value)
{
    // Every store notifies: readers count samples, not only changes.
    m_snapshot = value;
    emit snapshotChanged();
}

void SystemStatsModel::setCpuHistory(const QList<double> &values)
{
    m_cpuHistory = values;
    emit cpuHistoryChanged();
}

void SystemStatsModel::setMemHistory(const QList<double> &values)
{
    m_memHistory = values;
    emit memHistoryChanged();
}

void SystemStatsModel::setPurging(bool value)
{
    if (m_isPurging == value)
        return;
    const bool wasLoading = isLoading();
    m_isPurging = value;
    emit isPurgingChanged();
    if (isLoading() != wasLoading)
        emit isLoadingChanged();
}

void SystemStatsModel::setPurgeStatus(const QString &value)
{
    if (m_purgeStatus == value)
        return;
    m_purgeStatus = value;
    emit purgeStatusChanged();
}

QFuture<void> SystemStatsModel::refresh()
{
    const quint64 ticket = ++m_nextTicket;
    const bool first = m_snapshot.memTotal == 0;
    if (first) {
        const bool wasLoading = isLoading();
        ++m_waitingForFirst;
        if (isLoading() != wasLoading)
            emit isLoadingChanged();
    }
    const auto done = [this, first] {
        if (!first)
            return;
        const bool wasLoading = isLoading();
        --m_waitingForFirst;
        if (isLoading() != wasLoading)
            emit isLoadingChanged();
    };
    // The sample is taken through a watcher on this thread rather than a continuation: Qt 6.4
    // can run a continuation twice when its future finishes while the continuation is being
    // attached (the second run crashes), and the statistics loop attaches one every few
    // seconds for as long as the app runs.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto *watcher = new QFutureWatcher<SystemSnapshot>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket, done, promise] {
        const QFuture<SystemSnapshot> sample = watcher->future();
        watcher->deleteLater();
        if (!sample.isCanceled() && sample.resultCount() > 0) {
            try {
                store(ticket, sample.result());
            } catch (...) {
                // A sampler that failed leaves the last snapshot as it was.
            }
        }
        done();
        promise->finish();
    });
    watcher->setFuture(m_sampler());
    return promise->future();
}

void SystemStatsModel::store(quint64 ticket, const SystemSnapshot &sample)
{
    if (ticket < m_storedTicket)
        return;
    m_storedTicket = ticket;
    setSnapshot(sample);
    const auto append = [](QList<double> &history, double value) {
        history.append(value);
        while (history.size() > historyCapacity)
            history.removeFirst();
    };
    append(m_cpuHistory, sample.cpuUsage);
    emit cpuHistoryChanged();
    append(m_memHistory, sample.memShare());
    emit memHistoryChanged();
    emit refreshed();
}

QFuture<void> SystemStatsModel::purge()
{
    if (m_isPurging)
        return QtFuture::makeReadyFuture();
    setPurging(true);
    setPurgeStatus({});
    return Continuation::after(m_purger())
        .onFailed(this, [] { return false; })
        .then(this,
              [this](bool ran) {
                  if (!ran)
                      setPurgeStatus(
                          QStringLiteral("Freeing memory is not available on this system."));
                  return refresh();
              })
        .unwrap()
        .then(this, [this] { setPurging(false); });
}

void SystemStatsModel::startRefresh()
{
    (void)refresh();
}

void SystemStatsModel::startPurge()
{
    (void)purge();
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
    // A pause after each refresh rather than a fixed beat: a slow sample never overlaps the
    // next one.
    const auto cycle = [this] {
        Continuation::after(refresh()).then(this, [this] {
            if (m_timer)
                m_timer->start();
        });
    };
    connect(m_timer, &QTimer::timeout, this, cycle);
    emit timerChanged();
    cycle();
    return true;
}

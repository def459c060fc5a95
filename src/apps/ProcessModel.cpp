#include "ProcessModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Shell.h"
#include "VariantList.h"
#include "WorkPool.h"

#include <QCollator>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent>

namespace {

struct Sample
{
    QList<RunningApp> apps;
    bool trusted = false;
};

QString responseStatus(bool trusted, bool canRequest, qsizetype frozen)
{
    if (!trusted && canRequest)
        return QStringLiteral("Turn on Accessibility to spot apps that have stopped responding.");
    // Nothing to turn on here: the sentence would send the user looking for a setting.
    if (!trusted)
        return QStringLiteral("Frozen apps can't be spotted on this system.");
    if (frozen == 0)
        return QStringLiteral("Everything is responding.");
    return countedAgreeing(frozen, QStringLiteral("app"), QStringLiteral(" is not responding."),
                           QStringLiteral(" are not responding."));
}

} // namespace

ProcessModel::ProcessModel(QObject *parent)
    : QObject(parent), m_platform(RunningApps::systemPlatform())
{
}

void ProcessModel::setPlatform(RunningApps::Platform platform)
{
    m_platform = std::move(platform);
    emit canCheckRespondingChanged();
}

void ProcessModel::setApps(const QList<RunningApp> &apps)
{
    if (m_apps == apps)
        return;
    m_apps = apps;
    emit appsChanged();
}

QVariantList ProcessModel::appsVariant() const
{
    return toVariantList(m_apps);
}

void ProcessModel::setAppsVariant(const QVariantList &apps)
{
    QList<RunningApp> list;
    for (const QVariant &value : apps) {
        if (value.canConvert<RunningApp>())
            list.append(value.value<RunningApp>());
    }
    setApps(list);
}

QList<RunningApp> ProcessModel::frozenApps() const
{
    QList<RunningApp> frozen;
    for (const RunningApp &app : m_apps) {
        if (app.isFrozen())
            frozen.append(app);
    }
    return frozen;
}

QVariantList ProcessModel::frozenAppsVariant() const
{
    return toVariantList(frozenApps());
}

QVariantList ProcessModel::openAppsVariant() const
{
    QList<RunningApp> open;
    for (const RunningApp &app : m_apps) {
        if (!app.isFrozen())
            open.append(app);
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const RunningApp &a, const RunningApp &b) { return a.memory > b.memory; });
    return toVariantList(open);
}

qint64 ProcessModel::totalMemory() const
{
    qint64 total = 0;
    for (const RunningApp &app : m_apps)
        total += app.memory;
    return total;
}

void ProcessModel::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    emit isScanningChanged();
}

void ProcessModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void ProcessModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

bool ProcessModel::canCheckResponding() const
{
    return m_platform.isTrusted && m_platform.isTrusted();
}

QList<RunningApp> ProcessModel::refresh(const RunningApps::Platform &platform)
{
    const auto figures = RunningApps::parsePs(runShell(RunningApps::psCommand()));
    QList<RunningApp> apps;
    const QList<RunningApps::Listed> listed =
        platform.listApps ? platform.listApps() : QList<RunningApps::Listed>();
    for (const RunningApps::Listed &entry : listed) {
        RunningApp app;
        app.pid = entry.pid;
        app.name = !entry.name.isEmpty() ? entry.name
                   : entry.bundleID      ? *entry.bundleID
                                         : QStringLiteral("Unknown");
        app.bundleID = entry.bundleID;
        const auto found = figures.constFind(entry.pid);
        if (found != figures.cend()) {
            app.cpu = found->first;
            app.memory = found->second;
        }
        apps.append(app);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(),
                     [&collator](const RunningApp &a, const RunningApp &b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return apps;
}

QFuture<void> ProcessModel::scan()
{
    setIsScanning(true);
    const RunningApps::Platform platform = m_platform;
    // The questions wait up to their time-out for an app that doesn't answer: never on the
    // GUI thread.
    return Continuation::after(
               QtConcurrent::run(
                   workPool(),
                   [platform] {
                       Sample sample{refresh(platform), platform.isTrusted && platform.isTrusted()};
                       if (sample.trusted && platform.probe) {
                           for (RunningApp &app : sample.apps)
                               app.responding =
                                   RunningApps::respondingFrom(platform.probe(app.pid));
                       }
                       return sample;
                   }))
        .then(this, [this](const Sample &sample) {
            setApps(sample.apps);
            setHasScanned(true);
            setIsScanning(false);
            emit canCheckRespondingChanged();
            setStatus(responseStatus(sample.trusted, canRequestAccess(), frozenApps().size()));
        });
}

void ProcessModel::startScan()
{
    (void)scan();
}

std::optional<RunningApp> ProcessModel::appWithPid(int pid) const
{
    for (const RunningApp &app : m_apps) {
        if (app.pid == pid)
            return app;
    }
    return std::nullopt;
}

bool ProcessModel::quit(int pid)
{
    const std::optional<RunningApp> app = appWithPid(pid);
    if (!app || !m_platform.terminate)
        return false;
    switch (m_platform.terminate(app->pid, app->name)) {
    case RunningApps::Outcome::Gone:
        return false;
    case RunningApps::Outcome::Done:
        setStatus(QStringLiteral("Asked ") + app->name + QStringLiteral(" to quit."));
        return true;
    case RunningApps::Outcome::Refused:
        break;
    }
    setStatus(app->name + QStringLiteral(" refused to quit."));
    return false;
}

bool ProcessModel::forceQuit(int pid)
{
    const std::optional<RunningApp> app = appWithPid(pid);
    if (!app || !m_platform.forceTerminate)
        return false;
    switch (m_platform.forceTerminate(app->pid, app->name)) {
    case RunningApps::Outcome::Gone:
        return false;
    case RunningApps::Outcome::Done:
        setStatus(QStringLiteral("Force quit ") + app->name + QStringLiteral("."));
        return true;
    case RunningApps::Outcome::Refused:
        break;
    }
    setStatus(QStringLiteral("Could not force quit ") + app->name + QStringLiteral("."));
    return false;
}

QFuture<void> ProcessModel::forceQuitAllFrozen()
{
    const QList<RunningApp> frozen = frozenApps();
    if (frozen.isEmpty() || !m_platform.forceTerminate)
        return QtFuture::makeReadyFuture();
    int ended = 0;
    for (const RunningApp &app : frozen) {
        switch (m_platform.forceTerminate(app.pid, app.name)) {
        case RunningApps::Outcome::Gone:
            // Already exited: it is quit as far as the user is concerned.
            ++ended;
            break;
        case RunningApps::Outcome::Done:
            ++ended;
            setStatus(QStringLiteral("Force quit ") + app.name + QStringLiteral("."));
            break;
        case RunningApps::Outcome::Refused:
            setStatus(QStringLiteral("Could not force quit ") + app.name + QStringLiteral("."));
            break;
        }
    }
    // A second for the ended apps to leave the system's list, without blocking the window.
    auto waiting = std::make_shared<QPromise<void>>();
    waiting->start();
    QTimer::singleShot(1000, this, [waiting] { waiting->finish(); });
    return Continuation::after(waiting->future())
        .then(this, [this] { return scan(); })
        .unwrap()
        .then(this, [this, ended] {
            setStatus(QStringLiteral("Force quit ") + QString::number(ended) +
                      QStringLiteral(" unresponsive app") +
                      (ended == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.'));
        });
}

void ProcessModel::startForceQuitAllFrozen()
{
    (void)forceQuitAllFrozen();
}

void ProcessModel::requestAccess()
{
    if (m_platform.requestAccess)
        m_platform.requestAccess();
}

void ProcessModel::recheckAccess()
{
    emit canCheckRespondingChanged();
}

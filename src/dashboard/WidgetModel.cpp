#include "WidgetModel.h"

#include "AppModel.h"
#include "DashboardRules.h"
#include "OverviewSources.h"
#include "SystemWords.h"

#include <QGuiApplication>
#include <QHostInfo>
#include <QWindow>

WidgetModel::WidgetModel(QObject *parent) : QObject(parent) {}

void WidgetModel::setApp(AppModel *app)
{
    if (m_app == app)
        return;
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (m_app) {
        connect(m_app->stats(), &SystemStatsModel::snapshotChanged, this, &WidgetModel::changed);
        for (QObject *source : std::initializer_list<QObject *>{
                 m_app->processes(), m_app->protection(), m_app->malware(), m_app->updates()})
            OverviewSources::watch(source, this, "onSourceChanged()");
    }
    emit appChanged();
    emit changed();
}

void WidgetModel::onSourceChanged()
{
    emit changed();
}

QVariantList WidgetModel::alarms() const
{
    QVariantList list;
    if (!m_app)
        return list;
    DashboardRules::AlarmInputs in;
    in.snapshot = m_app->stats()->snapshot();
    in.frozenApps = int(OverviewSources::frozenApps(m_app->processes()).size());
    in.securityWarnings = OverviewSources::protectionWarnings(m_app->protection());
    in.malicious = int(OverviewSources::maliciousFindings(m_app->malware()).size());
    in.updates = int(OverviewSources::actionableUpdates(m_app->updates()).size());
    for (const WidgetAlarm &alarm : DashboardRules::alarms(in))
        list.append(QVariant::fromValue(alarm));
    return list;
}

QStringList WidgetModel::frozenApps() const
{
    return m_app ? OverviewSources::frozenApps(m_app->processes()) : QStringList();
}

bool WidgetModel::processesScanning() const
{
    return m_app && OverviewSources::processesScanning(m_app->processes());
}

bool WidgetModel::processesScanned() const
{
    return m_app && OverviewSources::processesScanned(m_app->processes());
}

bool WidgetModel::protectionChecked() const
{
    return m_app && OverviewSources::protectionChecked(m_app->protection());
}

bool WidgetModel::protectionAllGood() const
{
    return protectionChecked() && OverviewSources::securityIssues(m_app->protection()).isEmpty() &&
           OverviewSources::protectionCoverage(m_app->protection()).complete();
}

bool WidgetModel::protectionUnchecked() const
{
    return protectionChecked() && OverviewSources::securityIssues(m_app->protection()).isEmpty() &&
           !OverviewSources::protectionCoverage(m_app->protection()).complete();
}

QString WidgetModel::protectionLine() const
{
    if (!protectionChecked())
        return QStringLiteral("Checking your security…");
    const QList<OverviewSources::SecurityIssue> issues =
        OverviewSources::securityIssues(m_app->protection());
    if (!issues.isEmpty())
        return issues.first().title + QStringLiteral(": ") + issues.first().detail;
    // A check that could not run is no sign that its protection is on.
    const OverviewSources::Coverage checks =
        OverviewSources::protectionCoverage(m_app->protection());
    if (checks.complete())
        return onThisSystem(QStringLiteral("All macOS protections are on."),
                            QStringLiteral("All protections are on."));
    if (checks.checked == 0)
        return QStringLiteral("The protection checks can't run on this system.");
    return QString::number(checks.checked) + QStringLiteral(" of ") +
           QString::number(checks.total) +
           QStringLiteral(" protection checks could run here; none of those needs attention.");
}

DashboardRules::WidgetCoverage WidgetModel::coverage() const
{
    DashboardRules::WidgetCoverage coverage;
    if (!m_app)
        return coverage;
    const SystemSnapshot snapshot = m_app->stats()->snapshot();
    coverage.figures = snapshot.diskTotal >= 1 && snapshot.memTotal >= 1;
    coverage.apps = processesScanned();
    coverage.security =
        protectionChecked() && OverviewSources::protectionCoverage(m_app->protection()).complete();
    const MalwareModel *malware = m_app->malware();
    coverage.malware =
        malware && malware->hasScanned() &&
        MalwareSummary::outcome(malware->summaryCounts()) != MalwareSummary::Outcome::Unchecked;
    coverage.updates = OverviewSources::updateCoverage(m_app->updates()).complete();
    return coverage;
}

QString WidgetModel::alarmStatus() const
{
    return DashboardRules::alarmStatus(int(alarms().size()), coverage());
}

QString WidgetModel::summary() const
{
    return DashboardRules::summary(coverage());
}

bool WidgetModel::allClear() const
{
    return alarms().isEmpty() && DashboardRules::uncheckedParts(coverage()).isEmpty();
}

QString WidgetModel::hostName() const
{
    static const QString name = [] {
        const QString host = QHostInfo::localHostName();
        return host.isEmpty() ? QStringLiteral("This Mac") : host;
    }();
    return name;
}

void WidgetModel::checkProtection()
{
    if (m_app && !protectionChecked())
        (void)OverviewSources::refreshProtection(m_app->protection(), false);
}

void WidgetModel::scanProcesses()
{
    if (m_app)
        (void)OverviewSources::scanProcesses(m_app->processes());
}

void WidgetModel::forceQuitFrozen()
{
    if (m_app)
        (void)OverviewSources::forceQuitFrozen(m_app->processes());
}

void WidgetModel::bringMainWindowForward()
{
    // Without a window system (the offscreen platform) there is no stacking to change.
    if (QGuiApplication::platformName() == u"offscreen")
        return;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // The menu bar panel is a tool window; the main window is the first ordinary one.
        if (window->type() == Qt::Tool || window->type() == Qt::Popup || !window->isVisible())
            continue;
        window->raise();
        window->requestActivate();
        return;
    }
}

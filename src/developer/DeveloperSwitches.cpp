#include "DeveloperSwitches.h"

#include "ShotCatalogue.h"

#include "AppModel.h"
#include "Homebrew.h"
#include "PostureCatalogue.h"
#include "ProcessModel.h"
#include "Shell.h"

#include <QQuickWindow>
#include <QSysInfo>

#include <cstdio>
#include <cstdlib>

const QStringList &DeveloperSwitches::variables()
{
    static const QStringList names{QStringLiteral("VX_RENDER"), QStringLiteral("VX_ARCH"),
                                   QStringLiteral("VX_PROCS"), QStringLiteral("VX_POSTURE")};
    return names;
}

bool DeveloperSwitches::environmentHas(const QString &name)
{
    return qEnvironmentVariableIsSet(name.toLocal8Bit().constData());
}

bool DeveloperSwitches::run() const
{
    const auto has = [this](int index) { return isSet && isSet(variables().at(index)); };
    const auto print = [this](const QStringList &lines) {
        if (!printLine)
            return;
        for (const QString &line : lines)
            printLine(line);
    };
    if (has(0)) {
        if (renderShots)
            renderShots();
    } else if (has(1)) {
        print(DeveloperReports::architectureReport(
            architectureFacts ? architectureFacts() : DeveloperReports::ArchitectureFacts{}));
    } else if (has(2)) {
        const bool granted = accessibilityGranted && accessibilityGranted();
        print(DeveloperReports::runningAppsReport(
            granted, sampleApps ? sampleApps() : QList<RunningApp>(), probe));
    } else if (has(3)) {
        const QList<PostureControl> listing =
            buildCatalogue ? buildCatalogue() : QList<PostureControl>();
        // The table is built again, so its statuses are as current as the listing's.
        const QList<PostureControl> table =
            buildCatalogue ? buildCatalogue() : QList<PostureControl>();
        print(DeveloperReports::postureReport(listing, table, commandFor));
    } else {
        return false;
    }
    if (exit)
        exit(0);
    return true;
}

DeveloperSwitches DeveloperSwitches::system(AppModel *model)
{
    DeveloperSwitches switches;
    switches.isSet = &DeveloperSwitches::environmentHas;
    switches.printLine = [](const QString &line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    };
    switches.exit = [](int status) {
        // At once, without tearing down the app: the window and its engine are still up, and
        // only what was printed must get out.
        std::fflush(stdout);
        std::_Exit(status);
    };
    switches.renderShots = [model] { ShotCatalogue::renderShots(model); };
    switches.architectureFacts = [] {
        DeveloperReports::ArchitectureFacts facts;
        facts.nativeArchitecture = QSysInfo::buildCpuArchitecture();
        facts.unameOutput = runShell(QStringLiteral("uname -m"));
        facts.brewPrefix = Homebrew::brewPath();
        facts.systemVersion = QSysInfo::prettyProductName();
        return facts;
    };
    // This machine can't ask other programs whether they respond: the platform says so, and
    // every app reads "unknown".
    const RunningApps::Platform platform = RunningApps::systemPlatform();
    switches.accessibilityGranted = [platform] {
        return platform.isTrusted && platform.isTrusted();
    };
    switches.sampleApps = [platform] { return ProcessModel::refresh(platform); };
    switches.probe = [platform](qint32 pid) {
        return platform.probe ? platform.probe(pid) : RunningApps::Answer::Disabled;
    };
    switches.buildCatalogue = [] { return buildPostureControls(); };
    switches.commandFor = &postureApplyCommand;
    return switches;
}

void prepareDeveloperSwitches()
{
    if (DeveloperSwitches::environmentHas(QStringLiteral("VX_RENDER")))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

#pragma once

#include "DeveloperReports.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class AppModel;

// The four environment variables a developer may start the app with, tested in this order
// when the main window first shows. The first one present (an empty value counts) does its
// job instead of the normal start and ends the process with status 0: the screenshot
// catalogue ("VX_RENDER"), the architecture report ("VX_ARCH"), the running-apps report
// ("VX_PROCS"), or the security-level listing with its command table as a dry run
// ("VX_POSTURE"). No setting, menu or screen leads here.
struct DeveloperSwitches
{
    // The variables in the order they are tested.
    [[nodiscard]] static const QStringList &variables();
    // Whether the process environment holds name, whatever its value.
    [[nodiscard]] static bool environmentHas(const QString &name);

    std::function<bool(const QString &name)> isSet;
    // One line of a report, without its line feed.
    std::function<void(const QString &line)> printLine;
    // Ends the process; only a test's stand-in returns.
    std::function<void(int status)> exit;

    std::function<void()> renderShots;
    std::function<DeveloperReports::ArchitectureFacts()> architectureFacts;
    std::function<bool()> accessibilityGranted;
    std::function<QList<RunningApp>()> sampleApps;
    std::function<RunningApps::Answer(qint32 pid)> probe;
    std::function<QList<PostureControl>()> buildCatalogue;
    DeveloperReports::CommandLookup commandFor;

    // Runs the job of the first variable present and ends the process. Returns false when
    // none is present (and true only when a stand-in exit returned).
    bool run() const;

    // The real environment, standard output, exit, and this machine's facts; the catalogue
    // draws the screens of model.
    [[nodiscard]] static DeveloperSwitches system(AppModel *model);
};

// Prepares the process for a render switch before the first window exists: the screens are
// drawn by the software scene graph. Does nothing without "VX_RENDER".
void prepareDeveloperSwitches();

#pragma once

#include "ScanItem.h"

#include <QList>
#include <QString>

#include <optional>

// One launch folder the startup items scan reads, and how its rows are removed.
struct LaunchFolder
{
    QString path;
    QString group;
    bool system = false; // stopped in the system domain and deleted with administrator rights
};

// Where the startup items scan looks and who is asking. The defaults are the real folders,
// the process's user and the "allowAutomation" setting; tests point them at a fixture tree.
struct StartupRoots
{
    QList<LaunchFolder> folders;
    uint uid = 0;
    bool allowAutomation = false;

    // The user's, then the machine's launch agents, then the machine's launch daemons.
    [[nodiscard]] static StartupRoots current();
    // A system folder's group says daemons when its path does, agents otherwise.
    [[nodiscard]] static LaunchFolder systemFolder(const QString &path);
    [[nodiscard]] static LaunchFolder userFolder(const QString &path);
};

// What a launch property list says about itself: its label, and the program it starts
// ("Program", else the first of "ProgramArguments"). Both absent when it can't be read.
struct LaunchPlistInfo
{
    std::optional<QString> label;
    std::optional<QString> program;
};
[[nodiscard]] LaunchPlistInfo readLaunchPlist(const QString &path);

// The row of one launch property list found in a folder.
[[nodiscard]] ScanItem launchItem(const QString &plist, const LaunchFolder &folder, uint uid);

// The row of one login item, removed through System Events.
[[nodiscard]] ScanItem loginItem(const QString &name);

// The single row shown instead of the login items while automation is not allowed.
[[nodiscard]] ScanItem loginItemsLockedRow();

// The background services list's scanner: launch agents and daemons of the user and of the
// machine, then the login items (or the locked row). Blocks; never fails.
[[nodiscard]] QList<ScanItem> scanStartupItems(const StartupRoots &roots = StartupRoots::current());

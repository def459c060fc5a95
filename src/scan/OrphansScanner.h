#pragma once

#include "ScanItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Where the leftovers scan looks. The defaults are the real folders; tests point them at a
// fixture tree.
struct OrphansRoots
{
    QString home;                   // the user's home folder
    QStringList applicationFolders; // where installed bundles are looked for

    [[nodiscard]] static OrphansRoots current();
};

// The lower-case bundle ids of every installed app and the labels of the user's loaded
// launch jobs. None when it can't be known: no application folder could be listed, or
// launchctl is missing or failed. A leftovers scan without it would call everything a
// leftover.
// problem, when given, receives why it can't be known.
[[nodiscard]] std::optional<QSet<QString>>
installedBundleIDs(const OrphansRoots &roots = OrphansRoots::current(), QString *problem = nullptr);

// The command that lists the user's launch jobs.
[[nodiscard]] QString launchctlListCommand();
// The job labels (third column) of `launchctl list` output, header left out.
[[nodiscard]] QStringList parseLaunchctlLabels(const QString &output);

// The reverse-DNS id of the app that owns a Library entry, from its file name: lower case,
// without a known file suffix, a ten-character team prefix or a "group." prefix.
[[nodiscard]] QString normalizeOwner(const QString &fileName);

// Whether an owner id belongs to an installed app: the same id, a sub-id of one
// ("com.vendor.app.helper" of "com.vendor.app") or a vendor prefix of one ("com.vendor" of
// "com.vendor.app"). Ids compare by whole dot-separated parts.
[[nodiscard]] bool isOwnedByInstalled(const QString &owner, const QSet<QString> &installed);

// The leftovers list's scanner: entries of twelve Library folders whose owner id has no
// installed app or loaded job. Nothing is ticked for the user. Blocks. When the installed
// apps or the loaded jobs can't be read it could not look: it fails with ScanUnavailable
// and the reason, since without them everything would look like a leftover, and an empty
// list would read as "already clean".
[[nodiscard]] QList<ScanItem> scanOrphans(const OrphansRoots &roots = OrphansRoots::current());

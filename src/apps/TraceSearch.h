#pragma once

#include "ScanItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Where the trace search looks and what it may ask. The defaults are the real places and the
// user's own settings; tests point them at fixture trees.
struct TraceRoots
{
    QString home;                    // the user's home folder
    QStringList fileRoots;           // searched by name, two levels deep
    QStringList systemLaunchFolders; // machine-wide LaunchAgents and LaunchDaemons
    QString hostsFile;
    uint uid = 0;                 // the user's id, for the GUI launch domain
    bool allowAutomation = false; // System Events and the keychain may be asked
    // Whether the user can write into a folder: removal from one they can't needs the
    // administrator.
    std::function<bool(const QString &folder)> isWritable;
    // Rows found by name stop here: a three-letter query can match thousands of entries, and
    // every row costs a du.
    int maxNameMatches = 500;

    // Reads the "allowAutomation" setting: call it on the GUI thread.
    [[nodiscard]] static TraceRoots current();
};

namespace TraceSearch {

// Every place that mentions the query (trimmed, at least three characters): names in the
// Library and application folders, Spotlight, installer receipts, launch jobs, login items,
// preference domains, shell profiles, hosts, cron and keychain labels, in that order.
// Nothing is ticked for the user; rows that only inform can't be ticked. cut, when given,
// tells whether more names matched than maxNameMatches lets through; unnamed counts the
// entries that mention the query but were left out because their names are not text (acting
// on them as text would act on a look-alike). Blocks; never fails.
[[nodiscard]] QList<ScanItem> findTraces(const QString &query, const TraceRoots &roots,
                                         bool *cut = nullptr, int *unnamed = nullptr);

// The query as it goes into shell commands: quote characters removed.
[[nodiscard]] QString shellForm(const QString &query);
// A line that may carry a secret, shown by its name only: everything after the first "=" is
// masked ("export VENDOR_API_KEY=••••").
[[nodiscard]] QString masked(const QString &line);
// Whether text mentions the query: case and Unicode composition ignored.
[[nodiscard]] bool mentions(const QString &text, const QString &query);

// The command lines, every outside value a single-quoted word.
[[nodiscard]] QString spotlightByName(const QString &shellQuery);
[[nodiscard]] QString spotlightByIdentifier(const QString &shellQuery);
[[nodiscard]] QString receiptFileCount(const QString &package);
[[nodiscard]] QString deleteDomain(const QString &domain);
[[nodiscard]] QString keychainLabels(const QString &shellQuery);

} // namespace TraceSearch

#pragma once

#include "ScanItem.h"
#include "ScanOption.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One finding of the helper script's dry listing: one JSON object on a line of its own.
struct SorvickItem
{
    QString tier;
    QString label;
    QString path;
    qint64 kb = 0;
    QString cmd;

    // The finding on one output line; none for any other line: one that does not start with
    // "{", is not a JSON object, lacks one of the five keys or holds one of another type, a
    // size that is negative or too large to count in bytes, or a path that is not absolute.
    [[nodiscard]] static std::optional<SorvickItem> decode(const QString &line);

    friend bool operator==(const SorvickItem &, const SorvickItem &) = default;
};

// The script's arguments for a dry listing with the list's switches: "clean" "--json", then
// "--no-global" when "global" is off and "--keep-envs" when "keepEnvs" is on.
[[nodiscard]] QStringList projectCachesArguments(const ScanOptionsMap &options);

// The display group of a finding's tier; an unknown tier is its own group.
[[nodiscard]] QString projectCachesGroup(const QString &tier);

// The list row of a finding. Its command comes from a program outside this app, so a row
// that runs one is a safe pick only when the command is one this app writes itself.
[[nodiscard]] ScanItem projectCachesRow(const SorvickItem &item);

// The project caches list's scanner: runs the script's dry listing and turns each finding
// into a row, in the order printed. Never fails: a script that is missing, fails or prints
// nothing useful gives the rows found so far, possibly none.
[[nodiscard]] QFuture<QList<ScanItem>> scanProjectCaches(const ScanOptionsMap &options);

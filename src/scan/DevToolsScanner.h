#pragma once

#include "ScanItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The tool caches list's scanner: fixed cache folders of developer tools in the home folder,
// then the simulator devices that Xcode's simctl reports.
namespace DevToolsScanner {

// One fixed cache location.
struct CacheLocation
{
    QString title;
    QString path; // the home folder followed by a suffix that starts with "/"
    QString group;
    QString note; // empty for most
    ScanItem::Risk risk = ScanItem::Risk::Safe;
};

// The table, in list order, for a home folder.
[[nodiscard]] QList<CacheLocation> table(const QString &home);

// The command that clears a location in place of a move to the Trash; empty for a move.
[[nodiscard]] QString commandFor(const QString &title);

// Whether a command line is, word for word, one that this app itself writes to clear a
// cache. Commands from elsewhere are never run without the user ticking them.
[[nodiscard]] bool isOwnCommand(const QString &command);

// What `xcrun simctl list devices -j` says about the devices: how many there are and how
// many of them are unavailable (their runtime is gone).
struct SimctlDevices
{
    int all = 0;
    int unavailable = 0;
    friend bool operator==(const SimctlDevices &, const SimctlDevices &) = default;
};

// None unless the output is a non-empty JSON object whose "devices" maps every runtime to an
// array of device objects.
[[nodiscard]] std::optional<SimctlDevices> parseSimctlDevices(const QByteArray &json);

// The rows: each present, non-empty table location in table order, then the simulator rows
// when simctl answered. Blocks while du and xcrun run; never fails.
[[nodiscard]] QList<ScanItem> scan(const QString &home = QString());

} // namespace DevToolsScanner

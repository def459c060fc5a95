#pragma once

#include "ScanItem.h"

#include <QList>
#include <QString>

#include <optional>

// The Homebrew cleaning list: Homebrew's maintenance commands as rows to tick and run, then
// one row per outdated package, installed cask and leaf formula. Every command names the
// brew the locator found, so the rows run the Homebrew the list was read from.
namespace Homebrew {

// The rows for the Homebrew under prefix (none: the one "nobrew" row); the casks' rows only
// where casks run (casksRunHere). Blocks while brew runs.
[[nodiscard]] QList<ScanItem> scanItems(const std::optional<QString> &prefix, const QString &home,
                                        bool casks);
[[nodiscard]] QList<ScanItem> scanItems();

// The pieces, pure: the six fixed rows for a quoted brew and the cache's size (five where
// casks don't run: no upgrade of the apps), and the rows of each command's output.
[[nodiscard]] QList<ScanItem> maintenanceRows(const QString &brew, const QString &cachePath,
                                              qint64 cacheBytes, bool casks);
[[nodiscard]] QList<ScanItem> outdatedRows(const QString &output, const QString &brew);
[[nodiscard]] QList<ScanItem> caskRows(const QString &output, const QString &brew);
[[nodiscard]] QList<ScanItem> leafRows(const QString &output, const QString &brew);
[[nodiscard]] ScanItem noBrewRow();

} // namespace Homebrew

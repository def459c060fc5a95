#pragma once

#include "ScanItem.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What `pkgutil --pkg-info` says about one installed package.
struct PackageInfo
{
    QString version;
    QString location;
    std::optional<QDateTime> installed;

    friend bool operator==(const PackageInfo &, const PackageInfo &) = default;
};

namespace Receipts {

// The ids of `pkgutil --pkgs` worth listing: the system's own ("com.apple.") left out, and
// any line that is not shaped like a package id skipped, since ids reach the shell.
[[nodiscard]] QStringList parsePackageList(const QString &output);

// "key: value" lines; a key that comes twice keeps its last value; an install time that is
// not wholly a number gives no date.
[[nodiscard]] PackageInfo parsePackageInfo(const QString &output);

[[nodiscard]] QString infoCommand(const QString &package);

// The first two dot-separated parts of an id: rows of one vendor share a group.
[[nodiscard]] QString group(const QString &package);

// A date in the locale's medium style ("Nov 14, 2023"), without a time.
[[nodiscard]] QString mediumDate(const QDate &date);

[[nodiscard]] ScanItem item(const QString &package, const PackageInfo &info);

} // namespace Receipts

// The install receipts list's scanner: one row per package from another vendor, each
// offering to forget its receipt with administrator rights. Blocks (one pkgutil per
// package); never fails.
[[nodiscard]] QList<ScanItem> scanReceipts();

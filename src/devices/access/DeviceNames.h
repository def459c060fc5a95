#pragma once

#include <QDateTime>
#include <QString>

// Name tables and name making of the device tool; pure, no state.
namespace DeviceNames {

// The readable name of a backup domain: a known app's name when a fragment of the app table
// occurs in it (any letter case, anywhere), else the domain without its container prefix,
// else the domain unchanged.
[[nodiscard]] QString domainDisplayName(const QString &domain);
// The domain without its container prefix ("AppDomain-", "AppDomainGroup-group.", ...): an
// app domain's bundle identifier; a domain without one comes back unchanged.
[[nodiscard]] QString containerStripped(const QString &domain);
// Whether a fragment of the app table occurs in the domain.
[[nodiscard]] bool isKnownAppDomain(const QString &domain);

// A product type ("iPhone15,2") as its model name; unknown types come back unchanged.
[[nodiscard]] QString marketingName(const QString &productType);

// One Unicode scalar kept when it is a letter, mark or digit of any script, else "-".
[[nodiscard]] QString sanitizedCharacter(char32_t scalar);
// The most bytes a device name takes in a folder name: a file name holds at most 255, and the
// folders made of it add a stamp and a kind ("-crashlogs-2026-01-31_0959", " (2)").
inline constexpr qsizetype kFolderSafeNameBytes = 200;

// A device name made usable as a folder name: every scalar through sanitizedCharacter, then
// "--" replaced by "-" in one left-to-right pass (a run of three hyphens leaves two), then cut
// after the last whole scalar within kFolderSafeNameBytes bytes of UTF-8.
[[nodiscard]] QString folderSafeName(const QString &name);

// "yyyy-MM-dd_HHmm" of a moment, in local time; digits are always ASCII.
[[nodiscard]] QString archiveStamp(const QDateTime &moment = QDateTime::currentDateTime());

} // namespace DeviceNames

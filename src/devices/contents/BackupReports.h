#pragma once

#include "DeviceModelBackupRef.h"
#include "DeviceModelDevice.h"
#include "DeviceModelDomainSummary.h"

#include <QList>
#include <QString>

#include <optional>

// The Markdown texts that describe a backup. Pure; any thread.
namespace BackupReports {

// The most file-list rows a summary counts; a longer list is summarised on its first rows.
inline constexpr qsizetype kSummaryRows = 500'000;

// The sentence that says a summary was counted from part of the file list only.
[[nodiscard]] QString cutNote();

// The report of an opened backup: heading, product and version, date, encryption, folder, and
// its domains with their file counts (no final line feed after the last domain).
[[nodiscard]] QString openedReport(const DeviceModelBackupRef &backup,
                                   const QList<DeviceModelDomainSummary> &domains, bool cut);

// Which of the personal databases a device backup holds.
struct Located
{
    bool messages = false;
    bool safariHistory = false;
    bool calls = false;
};

// The report of a finished device backup: the device, when, where, its domains and the
// personal data located in it; it ends with the folder the backup was really written to
// (writtenTo: the location with links resolved, when it exists).
[[nodiscard]] QString archiveReport(const DeviceModelDevice &device, const QString &backedUpAt,
                                    const std::optional<QString> &location,
                                    const std::optional<QString> &writtenTo,
                                    const QList<DeviceModelDomainSummary> &domains, bool cut,
                                    const Located &located);

} // namespace BackupReports

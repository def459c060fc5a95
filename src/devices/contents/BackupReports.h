#pragma once

#include "DeviceModelBackupRef.h"
#include "DeviceModelDevice.h"
#include "DeviceModelDomainSummary.h"

#include <QList>
#include <QString>

#include <optional>

// The Markdown texts that describe a backup. Pure; any thread. Every text that comes from
// outside (a device's or backup's name, a folder, a domain) is written on one line: line
// breaks and other control characters are shown escaped, so no name can add lines of its own.
namespace BackupReports {

// The most file-list rows a summary counts; a longer list is summarised on its first rows.
inline constexpr qsizetype kSummaryRows = 500'000;

// The sentence that says a summary was counted from part of the file list only.
[[nodiscard]] QString cutNote();

// Text from outside made one line: a backslash as "\\", a line feed as "\n", a carriage return
// as "\r", a tab as "\t", any other control or line-separating character, and any direction
// control (which would reorder what the reader sees), as "\u{XXXX}".
[[nodiscard]] QString oneLine(const QString &text);

// The sentence for a file list that is there but can't be read, with the reader's reason.
[[nodiscard]] QString unreadableListNote(const QString &why);

// The report of an opened backup: heading, product and version, date, encryption, folder, and
// its domains with their file counts (no final line feed after the last domain); when the
// file list can't be read, the reason stands where the domains would.
[[nodiscard]] QString openedReport(const DeviceModelBackupRef &backup,
                                   const QList<DeviceModelDomainSummary> &domains, bool cut,
                                   const QString &listError = {});

// What the backup says of one personal database: the same verdict the important-data list
// shows for it.
enum class Found {
    Yes,        // it holds data
    NoRecords,  // it is there, without a record
    No,         // not in the backup
    Unreadable, // there, but it can't be read or decrypted
    NotChecked, // its files can't be looked at yet (an encrypted backup before its password)
};

// Which of the personal databases a device backup holds.
struct Located
{
    Found messages = Found::NotChecked;
    Found safariHistory = Found::NotChecked;
    Found calls = Found::NotChecked;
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

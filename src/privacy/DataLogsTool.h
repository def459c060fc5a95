#pragma once

#include "PrivacyFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

// The crash, hang, panic and energy reports macOS writes about the apps the user runs.
namespace DataLogsTool {

// The user's report folder, then the system's.
[[nodiscard]] QStringList folders(const QString &home, const QString &systemRoot = QString());

// Every report with an extension in the folders, newest first. Blocks.
// Folders refused for a link on the way (see PrivacyFiles::entriesOf) go to refused.
[[nodiscard]] QList<DataLog> list(const QStringList &folders, QStringList *refused = nullptr);
[[nodiscard]] QList<DataLog> list();

// "Crash report", "Hang report", "Kernel panic", "Energy / performance" or "Diagnostic".
[[nodiscard]] QString kind(const QString &extension);
// The app a report's file name starts with.
[[nodiscard]] QString app(const QString &fileName);

// The text of a report's first limit bytes; a character cut at the limit or bytes that are
// not UTF-8 read as the replacement character. Reads no more than limit bytes. Blocks.
[[nodiscard]] QString read(const QString &path, qint64 limit);
// The same for a path's own bytes, which need not be text.
[[nodiscard]] QString read(const QByteArray &path, qint64 limit);

} // namespace DataLogsTool

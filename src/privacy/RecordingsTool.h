#pragma once

#include "PrivacyFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

// The Voice Memos recordings kept on the Mac.
namespace RecordingsTool {

// The folders searched, in order, under a home folder.
[[nodiscard]] QStringList folders(const QString &home);

// Every recording in the folders, newest first. A folder that is the same folder as one
// listed before (two names of one folder on a volume that ignores case) is listed once.
// Blocks.
// Folders refused for a link on the way (see PrivacyFiles::entriesOf) go to refused.
[[nodiscard]] QList<Recording> list(const QStringList &folders, QStringList *refused = nullptr);
[[nodiscard]] QList<Recording> list();

// Whether a file name has one of the audio extensions Voice Memos writes.
[[nodiscard]] bool isRecordingName(const QString &fileName);

} // namespace RecordingsTool

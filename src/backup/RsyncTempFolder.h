#pragma once

#include "MirrorPaths.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Where one copy's rsync keeps the files it has not finished (its --temp-dir): a folder made
// new for that copy in the backup folder on the drive, beside the copies (never inside one,
// where a mirror's --delete would see it), so that every file in it is one this copy's rsync
// made. A stop (or a signal that kills rsync before it tidies up) then leaves no
// `.name.XXXXXX` in the copy: once rsync has ended, however it ended, what the folder holds is
// removed through the folder held open, and the folder with it. Nothing else is touched: a
// file named like rsync's temporary files that was in the copy before stays.
class RsyncTempFolder
{
public:
    // Made inside the open backup folder on device; problem() says why when it can't be.
    RsyncTempFolder(const MirrorPaths::Folder &backupFolder, dev_t device);
    // Removes what the folder holds, then the folder.
    ~RsyncTempFolder();
    RsyncTempFolder(const RsyncTempFolder &) = delete;
    RsyncTempFolder &operator=(const RsyncTempFolder &) = delete;

    [[nodiscard]] const MirrorPaths::Folder &folder() const { return m_folder; }
    [[nodiscard]] const QString &problem() const { return m_problem; }

    // Removes the files rsync left, then the folder; how many files went. Once only.
    int remove();

    // The prefix of the folders' names, a run's random part after it.
    static constexpr char kNamePrefix[] = ".korvane-unfinished-";

private:
    MirrorPaths::Folder m_parent;
    MirrorPaths::Folder m_folder;
    QByteArray m_name;
    QString m_problem;
};

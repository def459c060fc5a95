#pragma once

#include "BackupFileList.h"

#include <QString>

#include <memory>

// The device model's file lists of the open backup, each with the folder it was read from;
// "read" with no list means the folder had none (no Manifest.db, an encrypted one, a folder
// that can't be listed). GUI thread only.
struct BackupFileCache
{
    QString manifestFolder;
    bool manifestRead = false;
    std::shared_ptr<const BackupFileList> manifest;
    // Why a Manifest.db that is there could not be read; empty when it was, or there is none.
    QString manifestError;

    QString extractedFolder;
    bool extractedRead = false;
    std::shared_ptr<const BackupFileList> extracted;

    void clear() { *this = BackupFileCache(); }
};

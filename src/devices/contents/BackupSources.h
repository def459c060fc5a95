#pragma once

#include "BackupCrypto.h"
#include "BackupFileList.h"

#include <QString>

#include <memory>
#include <optional>

// The open backup as a worker reads it, copied from the device model on the GUI thread. A
// backup is open in up to three forms, which readers prefer in this order:
//   natively decrypted  nativeManifestDB, nativeFolder and keybag: the decrypted file list in
//                       the private temporary folder and the unlocked keybag; stored files are
//                       decrypted when first asked for
//   unpacked            decryptedPath: "_unback_" beside the backup folder, one subfolder per
//                       domain, every file at its relative path
//   plain               backupPath: the backup folder, its Manifest.db and the stored files at
//                       <folder>/<first two of the id>/<id>
// The file lists are those the model read once for the open backup (none until read).
struct BackupSources
{
    std::optional<QString> backupPath;
    std::optional<QString> decryptedPath;
    std::optional<QString> nativeManifestDB;
    std::optional<QString> nativeFolder;
    std::optional<BackupCrypto::Keybag> keybag;
    std::shared_ptr<const BackupFileList> manifest;  // backupPath's Manifest.db
    std::shared_ptr<const BackupFileList> extracted; // decryptedPath's walk

    [[nodiscard]] bool isNative() const { return nativeManifestDB && nativeFolder && keybag; }
};

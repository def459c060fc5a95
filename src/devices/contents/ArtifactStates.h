#pragma once

#include "BackupSources.h"
#include "DeviceModel.h"

#include <QMap>
#include <QString>

// The state of each entry of the artifact catalogue in the open backup: absent, without a
// record, holding data, or failed (in the backup, but it could not be read or decrypted);
// unknown for a backup whose files can't be looked at (encrypted and not yet decrypted).
// A file counts only at its own domain and relative path. Blocks; any thread.
namespace ArtifactStates {

// A database is decrypted and opened only below this size; a larger one holds data.
inline constexpr qint64 kLargestTested = 25'000'000;
// Rows listed per domain of a natively decrypted file list.
inline constexpr int kDomainRows = 100'000;

[[nodiscard]] QMap<QString, DeviceModel::ArtifactState> compute(const BackupSources &sources);

} // namespace ArtifactStates

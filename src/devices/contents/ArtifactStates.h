#pragma once

#include "BackupSources.h"
#include "DeviceModel.h"

#include <QMap>
#include <QString>

// The state of each known personal-data file of the open backup. Blocks; any thread.
namespace ArtifactStates {

[[nodiscard]] QMap<QString, DeviceModel::ArtifactState> compute(const BackupSources &sources);

} // namespace ArtifactStates

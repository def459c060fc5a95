#include "ArtifactStates.h"

namespace ArtifactStates {

QMap<QString, DeviceModel::ArtifactState> compute(const BackupSources &sources)
{
    Q_UNUSED(sources);
    return {};
}

} // namespace ArtifactStates

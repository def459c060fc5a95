// The automatic backup and archive of a newly connected device.

#include "DeviceModel.h"

#include <QFuture>

QFuture<void> DeviceModel::autoArchiveAfterBackup(const Device &device)
{
    Q_UNUSED(device);
    // The backup run and the archive export come with their own operations; until then the
    // automatic run ends at once and says so rather than claim to be running.
    setArchiveStatus(QStringLiteral("Automatic archive is not available yet."));
    setAutoArchiveInFlight(false);
    return QtFuture::makeReadyFuture();
}

// The automatic backup and archive of a newly connected device.

#include "DeviceModel.h"

#include "Continuation.h"

#include <QFuture>

QFuture<void> DeviceModel::autoArchiveAfterBackup(const Device &device)
{
    // The backup runs as one started by hand; the export of the chosen categories comes with
    // the archive run. Until then the status says what happened rather than claim an archive.
    return Continuation::after(startBackup(device)).then(this, [this] {
        setArchiveStatus(QStringLiteral("Automatic backup ended; the archive export is not "
                                        "available yet."));
        setAutoArchiveInFlight(false);
    });
}

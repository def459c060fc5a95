#pragma once

#include "MacRecoverySnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Restore points: the read-only snapshots a system keeps of its start-up volume. Where they
// come from and how one is mounted depends on the system, so the model asks a provider.
class RestorePointProvider
{
public:
    struct Listing
    {
        QList<MacRecoverySnapshot> snapshots; // newest first, those without a date last
        std::optional<QString> bootDevice;
    };

    virtual ~RestorePointProvider() = default;

    // Whether this system keeps restore points at all.
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Lists them (blocks: run it off the GUI thread).
    [[nodiscard]] virtual Listing list() const = 0;
    // The command that mounts one read-only at a folder, and the one that unmounts a folder:
    // a program by its absolute path and its arguments, each passed as one word.
    [[nodiscard]] virtual QStringList mountCommand(const MacRecoverySnapshot &snapshot,
                                                   const QString &device,
                                                   const QString &mountPoint) const = 0;
    [[nodiscard]] virtual QStringList unmountCommand(const QString &mountPoint) const = 0;
};

// This system's provider: Time Machine's local snapshots on macOS; elsewhere none are kept
// that the app could list without administrator rights, so it lists none.
[[nodiscard]] std::shared_ptr<RestorePointProvider> systemRestorePoints();

namespace RestorePoints {

// The snapshots of `tmutil listlocalsnapshots /`: every line naming a Time Machine snapshot,
// with the date its name carries ("yyyy-MM-dd-HHmmss", local time) when it has one; sorted
// newest first, dateless ones last, equal dates in the tool's order.
[[nodiscard]] QList<MacRecoverySnapshot> parseLocalSnapshots(const QString &output);

// The start-up volume's device node from `diskutil info /`: the last "Device Node:" line's
// value; none without one.
[[nodiscard]] std::optional<QString> parseBootDevice(const QString &output);

} // namespace RestorePoints

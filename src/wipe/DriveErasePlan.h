#pragma once

#include "VolumeInfo.h"

#include <QString>

#include <optional>

// The erase of an external volume: which method suits it, and the administrator command line
// that carries it out. Device names are checked for their shape; a record that names no
// device, or a device of another shape, gets no command.
namespace DriveErasePlan {

enum class Method { CryptoErase, VolumeErase, DiskOverwrite };

[[nodiscard]] Method methodFor(const VolumeInfo &volume);
// The explanation shown for a volume (and in the erase confirmation).
[[nodiscard]] QString methodText(const VolumeInfo &volume);

// A device node name such as "disk4s1", "sdb1", "nvme0n1p2" or "dm-0".
[[nodiscard]] bool isDeviceName(const QString &name);

enum class Platform { MacOS, Linux };
[[nodiscard]] Platform currentPlatform();

// The command line, or none when the record can't be erased safely.
[[nodiscard]] std::optional<QString> command(const VolumeInfo &volume, Platform platform);

// Whether a mounted volume may be offered for erasing: an external (removable or USB) drive
// mounted where drives are mounted, or a disk image the user attached (a writable image of
// the user's own, mounted in the user's drive folder); never the root, a system image (a
// snap's, read-only or the system's file), nor the volume the app runs from.
[[nodiscard]] bool isOfferable(const VolumeInfo &volume, const QString &appPath,
                               const QString &userName, Platform platform);

// The new volume's name: the old one without single quotes (and, for ext4, at most 16 bytes).
[[nodiscard]] QString newVolumeName(const QString &name, Platform platform);

} // namespace DriveErasePlan

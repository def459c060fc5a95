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

// The new volume's name: the old one without single quotes (and, for ext4, at most 16 bytes).
[[nodiscard]] QString newVolumeName(const QString &name, Platform platform);

} // namespace DriveErasePlan

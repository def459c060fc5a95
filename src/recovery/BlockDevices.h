#pragma once

#include <QSet>
#include <QString>

#include <sys/types.h>

// Which disks a folder's files are written to, so that nothing is written onto the disk that
// is being read for deleted files (every write there may overwrite one of them).
namespace BlockDevices {

// A block device and everything it rests on: the disk of a partition, the members of a
// mapped or assembled device (encryption, LVM, RAID), and so on down. Read from sysfs.
[[nodiscard]] QSet<dev_t> deviceChain(dev_t device,
                                      const QString &sysRoot = QStringLiteral("/sys"));

// The device a mount's source names, for file systems (btrfs among them) whose files report
// an anonymous device number: from the mount table, 0 when it names none.
[[nodiscard]] dev_t
mountSourceDevice(dev_t fileSystem,
                  const QString &mountInfo = QStringLiteral("/proc/self/mountinfo"));

// Whether writing into folder (or the nearest folder above it that exists) would write onto
// the disk that source, a disk node, reads. An image file as source is never a disk.
[[nodiscard]] bool
writesOntoSource(const QString &folder, const QString &source,
                 const QString &sysRoot = QStringLiteral("/sys"),
                 const QString &mountInfo = QStringLiteral("/proc/self/mountinfo"));

} // namespace BlockDevices

#include "DriveEraseModel.h"
#include "DriveListing.h"
#include "FuzzInput.h"
#include "VolumeInfo.h"

// What the drive tools print, of any bytes: lsblk's JSON for the recovery screen's drive
// list, findmnt's and lsblk's JSON (apart by FuzzInput::nextPart) for the volume a path lies
// on, and the disk utility's property list. Sizes are never negative, whatever number the
// text holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    const QByteArray whole = rest;
    const QByteArray findmnt = FuzzInput::nextPart(rest);
    const QByteArray lsblk = FuzzInput::nextPart(rest);

    for (const QByteArray &json : {whole, lsblk}) {
        for (const MacRecoveryDrive &drive : DriveListing::parseLsblk(json))
            FUZZ_CHECK(drive.size >= 0);
    }

    QList<VolumeInfo> volumes;
    if (const auto volume = VolumeInfo::fromLinux(findmnt, lsblk, QStringLiteral("/media/x")))
        volumes.append(*volume);
    if (const auto volume = VolumeInfo::fromDiskutilPlist(whole, QStringLiteral("/Volumes/x")))
        volumes.append(*volume);
    for (const VolumeInfo &volume : volumes) {
        FUZZ_CHECK(volume.totalBytes >= 0 && volume.freeBytes >= 0);
        (void)volume.tags();
        (void)DriveEraseModel::methodText(volume);
        (void)DriveEraseModel::othersOnDisk(volume, volumes);
    }
    (void)DriveEraseModel::eraseable(volumes, QStringLiteral("/"), QStringLiteral("user"));
    return 0;
}

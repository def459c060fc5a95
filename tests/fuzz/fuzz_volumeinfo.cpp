#include "FuzzInput.h"
#include "VolumeInfo.h"

// findmnt's and lsblk's JSON (two fields), and the disk utility's property list: any numbers
// in them, however large, give a record without undefined conversions, with its four badges.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    const QByteArray findmnt = FuzzInput::nextField(rest);
    const QByteArray lsblk = FuzzInput::nextField(rest);
    if (const auto info = VolumeInfo::fromLinux(findmnt, lsblk, QStringLiteral("/x")))
        FUZZ_CHECK(info->tags().size() == 4);
    if (const auto info = VolumeInfo::fromDiskutilPlist(FuzzInput::bytes(data, size), "/x"))
        FUZZ_CHECK(info->tags().size() == 4);
    return 0;
}

#include "FuzzInput.h"
#include "MountInfo.h"

// The kernel's mount table as the tools that delete and mirror read it: of any text, only
// absolute mount points, and their escapes undone never make one longer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text = FuzzInput::bytes(data, size).toStdString();
    for (const MountInfo::Mount &mount : MountInfo::parse(text)) {
        FUZZ_CHECK(!mount.mountPoint.empty() && mount.mountPoint[0] == '/');
        FUZZ_CHECK(mount.mountPoint.size() <= text.size());
    }
    return 0;
}

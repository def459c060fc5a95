#include "FuzzInput.h"
#include "MountedVolume.h"

#include <QSet>

// The mount table (/proc/self/mountinfo) of any text: each real volume once, none of the
// kernel's pseudo file systems.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<MountedVolume> volumes =
        MountTable::parse(QString::fromUtf8(FuzzInput::bytes(data, size)));
    QSet<QString> seen;
    for (const MountedVolume &volume : volumes) {
        FUZZ_CHECK(!seen.contains(volume.mountPoint));
        seen.insert(volume.mountPoint);
        FUZZ_CHECK(volume.fsType != u"proc" && volume.fsType != u"sysfs");
        (void)volume.kindTitle();
    }
    return 0;
}

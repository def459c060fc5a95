#include "FuzzInput.h"
#include "RunningApps.h"
#include "SystemSampler.h"

// ps's listings: the running apps' table (pid, processor share, resident size) and the
// dashboard's biggest memory users. No size is negative, at most seven users.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = QString::fromUtf8(FuzzInput::bytes(data, size));
    const auto table = RunningApps::parsePs(output);
    for (const auto &[cpu, bytes] : table)
        FUZZ_CHECK(bytes >= 0);
    const QList<MemoryUser> users = SystemSampler::parseTopMemory(output);
    FUZZ_CHECK(users.size() <= 7);
    for (const MemoryUser &user : users)
        FUZZ_CHECK(user.bytes >= 0);
    return 0;
}

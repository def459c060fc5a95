#include "Files.h"
#include "FuzzInput.h"

// du's output parser: never negative, always whole kibibytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const qint64 bytes = parseDiskUsage(QString::fromUtf8(FuzzInput::bytes(data, size)));
    FUZZ_CHECK(bytes >= 0);
    FUZZ_CHECK(bytes % 1024 == 0);
    return 0;
}

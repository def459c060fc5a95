#include "FuzzInput.h"
#include "Lipo.h"

// lipo's answers: the architectures and the bytes of the slices that are not arm64, never
// below zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = QString::fromUtf8(FuzzInput::bytes(data, size));
    for (const QString &arch : Lipo::parseArchs(output))
        FUZZ_CHECK(!arch.isEmpty());
    FUZZ_CHECK(Lipo::parseForeignBytes(output) >= 0);
    return 0;
}

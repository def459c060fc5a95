#include "BackupCrypto.h"
#include "FuzzInput.h"

// A manifest's file record (a keyed archive) read into its encryption record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto info = BackupCrypto::fileInfo(FuzzInput::bytes(data, size));
    if (info)
        FUZZ_CHECK(info->wrappedKey.size() == 40);
    return 0;
}

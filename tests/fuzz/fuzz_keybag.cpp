#include "BackupCrypto.h"
#include "FuzzInput.h"

// A backup's keybag: tag, length, value records of any shape. Unlocking is left out: its
// cost is the rounds the keybag asks for, which the parser bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const BackupCrypto::Keybag keybag = BackupCrypto::parseKeybag(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const auto &classKey : keybag.classKeys)
        FUZZ_CHECK(!classKey.key.has_value());
    return 0;
}

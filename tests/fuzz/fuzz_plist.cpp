#include "FuzzInput.h"
#include "Plist.h"

// XML and binary property lists: any bytes parse to a tree or to none; a tree that parses
// writes back and reads again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto root = Plist::parse(FuzzInput::bytes(data, size));
    if (root) {
        const QByteArray binary = Plist::toBinary(*root);
        if (!binary.isEmpty())
            FUZZ_CHECK(Plist::parse(binary).has_value());
        (void)Plist::toXml(*root);
    }
    return 0;
}

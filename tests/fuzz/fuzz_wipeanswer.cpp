#include "FuzzInput.h"
#include "SecureEraser.h"

// The secure wipe helper's answer (after a first byte: how many targets were asked for): read
// only when whole, and what is read reads back the same once written again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t count = data[0] % 8;
    const std::string text = FuzzInput::bytes(data + 1, size - 1).toStdString();
    const auto results = SecureEraser::decodeResults(text, count);
    if (!results)
        return 0;
    FUZZ_CHECK(results->size() == count);
    const auto again = SecureEraser::decodeResults(SecureEraser::encodeResults(*results), count);
    FUZZ_CHECK(again && *again == *results);
    return 0;
}

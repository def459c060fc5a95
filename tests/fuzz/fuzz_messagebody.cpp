#include "FuzzInput.h"
#include "MessageBody.h"

// Archived message bodies from a Messages database: any bytes give a text or none, and a text
// is never empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = FuzzInput::bytes(data, size);
    if (const auto text = MessageBody::bodyText(body))
        FUZZ_CHECK(!text->isEmpty());
    (void)MessageBody::typedStreamString(body);
    (void)MessageBody::keyedArchiveString(body);
    return 0;
}

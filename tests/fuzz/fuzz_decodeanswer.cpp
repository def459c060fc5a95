#include "DecodeProtocol.h"
#include "FuzzInput.h"

#include <QByteArray>
#include <QImage>

// An answer from the decoding process, as the app reads it for each kind of request: a
// picture of a tile's size or a whole one, a still, the metadata rows, or a played video's
// messages (its facts, frames, sound, its end), and what a request may take and took.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const DecodeProtocol::Request &request :
         {DecodeProtocol::Request{DecodeProtocol::Kind::Picture, 160, true},
          DecodeProtocol::Request{DecodeProtocol::Kind::Still, 0, true},
          DecodeProtocol::Request{DecodeProtocol::Kind::Metadata, 0, true},
          DecodeProtocol::Request{DecodeProtocol::Kind::Play, 640, true, 0}}) {
        const auto answer = DecodeProtocol::decodeAnswer(body, request, 1000 * 1000);
        if (answer && !answer->image.isNull())
            (void)answer->image.pixel(answer->image.width() - 1, answer->image.height() - 1);
    }
    (void)DecodeProtocol::decodeRequest(body);
    (void)DecodeProtocol::messageLength(body.left(4));
    return 0;
}

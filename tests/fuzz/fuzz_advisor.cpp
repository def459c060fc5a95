#include "AdvisorModel.h"
#include "FuzzInput.h"

// The local model servers' replies: their model listings (JSON; a body that is not JSON
// fails with the advisor's error, nothing else), `lms ls` lines and the streamed answer
// lines of both servers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = FuzzInput::bytes(data, size);
    try {
        (void)AdvisorModel::parseLMStudioModels(body);
    } catch (const AdvisorError &) {
    }
    try {
        (void)AdvisorModel::parseOllamaModels(body);
    } catch (const AdvisorError &) {
    }
    for (const QByteArray &line : body.split('\n')) {
        (void)AdvisorModel::parseModelLine(QString::fromUtf8(line));
        bool done = false;
        (void)AdvisorModel::lmStudioPiece(line, &done);
        (void)AdvisorModel::ollamaPiece(line);
    }
    return 0;
}

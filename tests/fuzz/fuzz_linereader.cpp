#include "FuzzInput.h"
#include "LineReader.h"

#include <QStringList>

// The line reader fed in arbitrary chunks gives exactly the lines of one whole feed. The
// first byte picks the chunk sizes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int seed = data[0];
    const QByteArray bytes = FuzzInput::bytes(data + 1, size - 1);

    QStringList whole;
    LineReader once([&whole](const QString &line) { whole.append(line); });
    once.feed(bytes);
    once.flush();

    QStringList pieces;
    LineReader chunked([&pieces](const QString &line) { pieces.append(line); });
    qsizetype at = 0;
    for (int step = 0; at < bytes.size(); ++step) {
        const qsizetype length =
            std::min<qsizetype>(bytes.size() - at, 1 + ((seed * 31 + step * 17) % 13));
        chunked.feed(bytes.constData() + at, length);
        at += length;
    }
    chunked.flush();
    FUZZ_CHECK(whole == pieces);
    return 0;
}

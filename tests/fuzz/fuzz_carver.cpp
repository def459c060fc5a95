#include "Carver.h"
#include "FuzzInput.h"

#include <QDir>
#include <QFile>

// The carver over a source of any bytes, every category on: wherever a signature seems to
// start and a footer or length seems to end a file, what it writes is exactly the source's
// bytes from the place it names, never beyond the source's end, in the order found.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray source = FuzzInput::bytes(data, size);
    const QString input = FuzzInput::scratch().filePath(QStringLiteral("source.img"));
    const QString output = FuzzInput::scratch().filePath(QStringLiteral("carved"));
    QDir(output).removeRecursively();
    if (!FuzzInput::writeFile(input, source))
        return 0;
    const Carver::Categories all(Carver::allCategories().cbegin(), Carver::allCategories().cend());
    const Carver::ScanResult result = Carver::scan({input, -1}, output, all, 0, {});
    FUZZ_CHECK(result.end == Carver::ScanEnd::Finished);
    // Files come in the order they begin, those held back until an earlier one's end is known
    // included.
    qint64 previous = 0;
    for (const Carver::Recovered &file : result.files) {
        FUZZ_CHECK(file.offset >= previous);
        previous = file.offset;
        FUZZ_CHECK(file.offset >= 0 && file.offset < source.size());
        FUZZ_CHECK(file.bytes >= 0 && file.bytes <= source.size() - file.offset);
        FUZZ_CHECK(file.path.startsWith(output + u'/'));
        QFile written(file.path);
        FUZZ_CHECK(written.open(QIODevice::ReadOnly));
        FUZZ_CHECK(written.readAll() == source.mid(file.offset, file.bytes));
    }
    return 0;
}

#include "FuzzInput.h"
#include "ImageDecode.h"
#include "ImageMeta.h"
#include "ImageProperties.h"

#include <QFile>
#include <QImage>
#include <QUrl>

// Image metadata of a file of any bytes: the properties, the summary, every section and the
// coordinate, all as the image screens ask for them; then the picture itself as a thumbnail,
// whose header is read to judge what decoding it would take.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("fuzz.img"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QUrl url = QUrl::fromLocalFile(path);
    (void)ImageProperties::read(path);
    const ImageMeta meta = ImageMeta::read(url);
    (void)meta.dimensions();
    (void)meta.camera();
    (void)meta.exposureSummary();
    (void)ImageMeta::fullSections(url);
    (void)ImageMeta::coordinate(url);
    (void)ImageDecode::fromFile(path, 160);
    return 0;
}

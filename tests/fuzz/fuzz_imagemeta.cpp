#include "FuzzInput.h"
#include "ImageMeta.h"
#include "ImageProperties.h"

#include <QFile>
#include <QUrl>

// Image metadata of a file of any bytes: the properties, the summary, every section and the
// coordinate, all as the image screens ask for them.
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
    return 0;
}

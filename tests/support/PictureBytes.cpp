#include "PictureBytes.h"

#include <QBuffer>

QByteArray pictureBytes(const QImage &picture, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format, quality))
        return {};
    return bytes;
}

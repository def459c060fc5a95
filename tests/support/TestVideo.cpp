#include "TestVideo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

namespace {

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

QByteArray chunk(const char *id, const QByteArray &data)
{
    QByteArray out(id, 4);
    put32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out.append('\0');
    return out;
}

QByteArray list(const char *type, const QByteArray &data)
{
    return chunk("LIST", QByteArray(type, 4) + data);
}

} // namespace

bool writeTestVideo(const QString &path, const QList<QColor> &frames, int fps, QSize size)
{
    QList<QByteArray> jpegs;
    quint32 largest = 0;
    for (const QColor &colour : frames) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 90))
            return false;
        largest = std::max(largest, quint32(jpeg.size()));
        jpegs.append(jpeg);
    }
    const auto width = quint32(size.width());
    const auto height = quint32(size.height());
    const auto count = quint32(frames.size());

    QByteArray avih;
    put32(avih, quint32(1000000 / fps)); // microseconds a frame
    put32(avih, largest * quint32(fps));
    put32(avih, 0);
    put32(avih, 0x10); // has an index
    put32(avih, count);
    put32(avih, 0);
    put32(avih, 1); // streams
    put32(avih, largest);
    put32(avih, width);
    put32(avih, height);
    for (int i = 0; i < 4; ++i)
        put32(avih, 0);

    QByteArray strh("vidsMJPG", 8);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    put32(strh, 0);
    put32(strh, 1);            // scale
    put32(strh, quint32(fps)); // rate
    put32(strh, 0);            // start
    put32(strh, count);        // length
    put32(strh, largest);
    put32(strh, 0xffffffff); // quality
    put32(strh, 0);          // sample size
    put16(strh, 0);
    put16(strh, 0);
    put16(strh, quint16(width));
    put16(strh, quint16(height));

    QByteArray strf;
    put32(strf, 40);
    put32(strf, width);
    put32(strf, height);
    put16(strf, 1);
    put16(strf, 24);
    strf.append("MJPG", 4);
    put32(strf, width * height * 3);
    for (int i = 0; i < 4; ++i)
        put32(strf, 0);

    QByteArray movi;
    QByteArray index;
    for (const QByteArray &jpeg : jpegs) {
        index.append("00dc", 4);
        put32(index, 0x10);                     // key frame
        put32(index, quint32(4 + movi.size())); // from the "movi" type
        put32(index, quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }

    const QByteArray header =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    const QByteArray body =
        QByteArray("AVI ", 4) + header + list("movi", movi) + chunk("idx1", index);

    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(chunk("RIFF", body)) > 0;
}

#include "DecoderBombs.h"

#include "TestHeif.h"
#include "TestVideo.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>

namespace {

QByteArray bigEndian32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray bigEndian16(quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 2);
}

// The CRC-32 a PNG chunk ends with (over its type and data).
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray pngChunkOf(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(pngCrc(typed));
}

QByteArray smallPngBytes()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Every occurrence of from (a size as stored) in bytes replaced by to.
void replaceAll(QByteArray &bytes, const QByteArray &from, const QByteArray &to)
{
    for (qsizetype at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + to.size()))
        bytes.replace(at, from.size(), to);
}

} // namespace

QByteArray lyingHeic(QSize declared)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES_DIR "/pictures/grey-8000x7990-no-thumbnail.heic"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return withDeclaredSize(file.readAll(), QSize(8000, 7990), declared);
}

QByteArray pngDeclaring(QSize size)
{
    const QByteArray png = smallPngBytes();
    // The signature, then the header chunk: length, "IHDR", width and height, the rest.
    QByteArray header = png.mid(16, 13);
    header.replace(0, 8, bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height())));
    return png.left(8) + pngChunkOf("IHDR", header) + png.mid(33);
}

QByteArray mjpegMp4Declaring(QSize container, QSize frames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    const QSize real(64, 48);
    if (!writeTestMp4(path, {Qt::red, Qt::green}, 2, real))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // Each frame's header: its height and width after the precision byte.
    const QByteArray frameSize =
        bigEndian16(quint16(real.height())) + bigEndian16(quint16(real.width()));
    for (qsizetype at = bytes.indexOf(QByteArray("\xFF\xC0", 2)); at >= 0;
         at = bytes.indexOf(QByteArray("\xFF\xC0", 2), at + 2)) {
        if (bytes.mid(at + 5, 4) == frameSize)
            bytes.replace(at + 5, 4,
                          bigEndian16(quint16(frames.height())) +
                              bigEndian16(quint16(frames.width())));
    }
    // The track's header (16.16 fixed point) and its sample entry (16-bit) in the container.
    replaceAll(bytes,
               bigEndian32(quint32(real.width()) << 16) + bigEndian32(quint32(real.height()) << 16),
               bigEndian32(quint32(container.width()) << 16) +
                   bigEndian32(quint32(container.height()) << 16));
    const qsizetype entry = bytes.indexOf("jpeg");
    if (entry >= 0) {
        // Six reserved bytes, a data reference, sixteen bytes, then width and height.
        const qsizetype sizeAt = entry + 4 + 6 + 2 + 16;
        bytes.replace(sizeAt, 4,
                      bigEndian16(quint16(container.width())) +
                          bigEndian16(quint16(container.height())));
    }
    return bytes;
}

QByteArray pngMovDeclaring(QSize container, QSize frames)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || !dir.isValid())
        return {};
    const QSize real(64, 48);
    const QString path = dir.filePath(QStringLiteral("clip.mov"));
    QProcess encoder;
    encoder.setStandardInputFile(QProcess::nullDevice());
    encoder.start(ffmpeg,
                  {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=red:s=64x48:r=2"), QStringLiteral("-frames:v"),
                   QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("png"), path});
    if (!encoder.waitForFinished(120000) || encoder.exitCode() != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // Each frame's header chunk: its width and height, and the chunk's CRC after them.
    const QByteArray ownSize =
        bigEndian32(quint32(real.width())) + bigEndian32(quint32(real.height()));
    for (qsizetype at = bytes.indexOf("IHDR"); at >= 0; at = bytes.indexOf("IHDR", at + 4)) {
        if (bytes.mid(at + 4, 8) != ownSize)
            continue;
        bytes.replace(at + 4, 8,
                      bigEndian32(quint32(frames.width())) + bigEndian32(quint32(frames.height())));
        bytes.replace(at + 17, 4, bigEndian32(pngCrc(bytes.mid(at, 17))));
    }
    replaceAll(bytes,
               bigEndian32(quint32(real.width()) << 16) + bigEndian32(quint32(real.height()) << 16),
               bigEndian32(quint32(container.width()) << 16) +
                   bigEndian32(quint32(container.height()) << 16));
    const qsizetype entry = bytes.indexOf("png ");
    if (entry >= 0)
        bytes.replace(entry + 4 + 6 + 2 + 16, 4,
                      bigEndian16(quint16(container.width())) +
                          bigEndian16(quint16(container.height())));
    return bytes;
}

QByteArray pngWithText(qint64 textBytes, int chunks)
{
    const QByteArray png = smallPngBytes();
    QByteArray text;
    const qint64 each = textBytes / std::max(chunks, 1);
    for (int i = 0; i < chunks; ++i) {
        const QByteArray key = "Comment" + QByteArray::number(i);
        text += pngChunkOf("tEXt", key + '\0' + QByteArray(qsizetype(each), 'w'));
    }
    return png.left(33) + text + png.mid(33);
}

QByteArray pngWithXmpProperties(int count)
{
    QByteArray rows;
    rows.reserve(qsizetype(count) * 24);
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        rows += "<k:p" + n + ">v" + n + "</k:p" + n + '>';
    }
    const QByteArray packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                              "<rdf:Description rdf:about=\"\" xmlns:k=\"http://example.com/k/\">" +
                              rows +
                              "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const QByteArray png = smallPngBytes();
    const QByteArray chunk =
        pngChunkOf("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet);
    return png.left(33) + chunk + png.mid(33);
}

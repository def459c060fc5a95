#include "TestVideo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <optional>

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

void putBE32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void putBE16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

QByteArray box(const char *type, const QByteArray &data)
{
    QByteArray out;
    putBE32(out, quint32(8 + data.size()));
    out.append(type, 4);
    return out + data;
}

// A full box: version 0 and the flags before the data.
QByteArray fullBox(const char *type, quint32 flags, const QByteArray &data)
{
    QByteArray head;
    putBE32(head, flags & 0xffffff);
    return box(type, head + data);
}

QByteArray unityMatrix()
{
    QByteArray m;
    for (quint32 v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
        putBE32(m, v);
    return m;
}

std::optional<QList<QByteArray>> jpegFrames(const QList<QColor> &frames, QSize size)
{
    QList<QByteArray> jpegs;
    for (const QColor &colour : frames) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 90))
            return std::nullopt;
        jpegs.append(jpeg);
    }
    return jpegs;
}

} // namespace

bool writeTestMp4(const QString &path, const QList<QColor> &frames, int fps, QSize size)
{
    const auto jpegs = jpegFrames(frames, size);
    if (!jpegs)
        return false;
    const auto count = quint32(jpegs->size());
    const auto duration = count * 1000 / quint32(fps); // in the movie's milliseconds

    QByteArray ftypData("isom", 4);
    putBE32(ftypData, 0x200);
    ftypData.append("isomiso2mp41", 12);
    const QByteArray ftyp = box("ftyp", ftypData);
    QByteArray samples;
    for (const QByteArray &jpeg : *jpegs)
        samples += jpeg;
    const QByteArray mdat = box("mdat", samples);

    QByteArray mvhd;
    putBE32(mvhd, 0);
    putBE32(mvhd, 0);
    putBE32(mvhd, 1000);
    putBE32(mvhd, duration);
    putBE32(mvhd, 0x10000);
    putBE16(mvhd, 0x100);
    mvhd.append(10, '\0');
    mvhd += unityMatrix();
    mvhd.append(24, '\0');
    putBE32(mvhd, 2);

    QByteArray tkhd;
    putBE32(tkhd, 0);
    putBE32(tkhd, 0);
    putBE32(tkhd, 1);
    putBE32(tkhd, 0);
    putBE32(tkhd, duration);
    tkhd.append(8, '\0');
    putBE16(tkhd, 0);
    putBE16(tkhd, 0);
    putBE16(tkhd, 0);
    putBE16(tkhd, 0);
    tkhd += unityMatrix();
    putBE32(tkhd, quint32(size.width()) << 16);
    putBE32(tkhd, quint32(size.height()) << 16);

    QByteArray mdhd;
    putBE32(mdhd, 0);
    putBE32(mdhd, 0);
    putBE32(mdhd, quint32(fps));
    putBE32(mdhd, count);
    putBE16(mdhd, 0x55c4); // "und"
    putBE16(mdhd, 0);

    QByteArray hdlr;
    putBE32(hdlr, 0);
    hdlr.append("vide", 4);
    hdlr.append(12, '\0');
    hdlr.append("VideoHandler", 13);

    QByteArray vmhd(8, '\0');
    QByteArray dref;
    putBE32(dref, 1);
    dref += fullBox("url ", 1, {});

    QByteArray entry(6, '\0');
    putBE16(entry, 1); // data reference
    entry.append(16, '\0');
    putBE16(entry, quint16(size.width()));
    putBE16(entry, quint16(size.height()));
    putBE32(entry, 0x480000);
    putBE32(entry, 0x480000);
    putBE32(entry, 0);
    putBE16(entry, 1);
    entry.append(32, '\0');
    putBE16(entry, 24);
    putBE16(entry, 0xffff);
    QByteArray stsd;
    putBE32(stsd, 1);
    stsd += box("jpeg", entry);

    QByteArray stts;
    putBE32(stts, 1);
    putBE32(stts, count);
    putBE32(stts, 1);
    QByteArray stsc;
    putBE32(stsc, 1);
    putBE32(stsc, 1);
    putBE32(stsc, count);
    putBE32(stsc, 1);
    QByteArray stsz;
    putBE32(stsz, 0);
    putBE32(stsz, count);
    for (const QByteArray &jpeg : *jpegs)
        putBE32(stsz, quint32(jpeg.size()));
    QByteArray stco;
    putBE32(stco, 1);
    putBE32(stco, quint32(ftyp.size() + 8));

    const QByteArray stbl =
        box("stbl", fullBox("stsd", 0, stsd) + fullBox("stts", 0, stts) + fullBox("stsc", 0, stsc) +
                        fullBox("stsz", 0, stsz) + fullBox("stco", 0, stco));
    const QByteArray minf =
        box("minf", fullBox("vmhd", 1, vmhd) + box("dinf", fullBox("dref", 0, dref)) + stbl);
    const QByteArray mdia = box("mdia", fullBox("mdhd", 0, mdhd) + fullBox("hdlr", 0, hdlr) + minf);
    const QByteArray trak = box("trak", fullBox("tkhd", 3, tkhd) + mdia);
    const QByteArray moov = box("moov", fullBox("mvhd", 0, mvhd) + trak);

    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(ftyp + mdat + moov) > 0;
}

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

#include "DecodeProtocol.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace DecodeProtocol {

namespace {

// The summary's values that may be absent, one bit each in the order written.
enum MetaField : quint32 {
    kWidth = 1 << 0,
    kHeight = 1 << 1,
    kDateTaken = 1 << 2,
    kCameraMake = 1 << 3,
    kCameraModel = 1 << 4,
    kLens = 1 << 5,
    kIso = 1 << 6,
    kExposure = 1 << 7,
    kAperture = 1 << 8,
    kFocalLength = 1 << 9,
    kLatitude = 1 << 10,
    kLongitude = 1 << 11,
    kAltitude = 1 << 12,
};

// Pixel layouts an answer may carry, all four bytes a pixel.
constexpr quint8 kRgb32 = 1;
constexpr quint8 kArgb32 = 2;
constexpr quint8 kArgb32Premultiplied = 3;

// The picture's header (its type byte included) is a multiple of four bytes, so its pixels
// stay aligned for QImage; a frame's has its time too.
constexpr qsizetype kPictureHeaderBytes = 12;
constexpr qsizetype kFrameHeaderBytes = 20;
// A sound message's header: type, three bytes of padding, its time.
constexpr qsizetype kSoundHeaderBytes = 12;

class Writer
{
public:
    void u8(quint8 value) { m_bytes.append(char(value)); }
    void u32(quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_bytes.append(bytes, 4);
    }
    void i32(qint32 value) { u32(quint32(value)); }
    void i64(qint64 value)
    {
        char bytes[8];
        qToLittleEndian(value, bytes);
        m_bytes.append(bytes, 8);
    }
    void real(double value)
    {
        qint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        i64(bits);
    }
    void text(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        u32(quint32(utf8.size()));
        m_bytes.append(utf8);
    }
    void raw(const char *data, qsizetype size) { m_bytes.append(data, size); }
    void reserve(qsizetype size) { m_bytes.reserve(size); }
    [[nodiscard]] QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads what a Writer wrote; once anything is missing every later read fails too.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] bool atEnd() const { return m_at == m_bytes.size(); }
    [[nodiscard]] qsizetype at() const { return m_at; }
    [[nodiscard]] qsizetype left() const { return m_bytes.size() - m_at; }

    quint8 u8()
    {
        if (!take(1))
            return 0;
        return quint8(m_bytes.at(m_at - 1));
    }
    quint32 u32()
    {
        if (!take(4))
            return 0;
        return qFromLittleEndian<quint32>(m_bytes.constData() + m_at - 4);
    }
    qint32 i32() { return qint32(u32()); }
    qint64 i64()
    {
        if (!take(8))
            return 0;
        return qFromLittleEndian<qint64>(m_bytes.constData() + m_at - 8);
    }
    double real()
    {
        const qint64 bits = i64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QString text()
    {
        const quint32 size = u32();
        if (!m_ok || qint64(size) > left()) {
            m_ok = false;
            return {};
        }
        const QString value = QString::fromUtf8(m_bytes.constData() + m_at, qsizetype(size));
        m_at += qsizetype(size);
        return value;
    }
    bool skip(qint64 count) { return take(count); }

private:
    bool take(qint64 count)
    {
        if (!m_ok || count < 0 || count > left()) {
            m_ok = false;
            return false;
        }
        m_at += qsizetype(count);
        return true;
    }

    const QByteArray &m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

template<typename T> void putOptional(quint32 &mask, quint32 bit, const std::optional<T> &value)
{
    if (value)
        mask |= bit;
}

QImage sharedImage(const QByteArray &body, qsizetype at, int width, int height,
                   QImage::Format format)
{
    // The image reads the answer's own bytes, kept alive with it.
    auto *keep = new QByteArray(body);
    const auto *pixels = reinterpret_cast<const uchar *>(keep->constData() + at);
    return QImage(
        pixels, width, height, qsizetype(width) * 4, format,
        [](void *held) { delete static_cast<QByteArray *>(held); }, keep);
}

std::optional<Answer> pictureAnswer(Reader &reader, const QByteArray &body, const Request &request,
                                    qint64 maxWholePixels, bool frame)
{
    const quint8 layout = reader.u8();
    reader.skip(2); // alignment
    const qint32 width = reader.i32();
    const qint32 height = reader.i32();
    const qint64 atMs = frame ? reader.i64() : 0;
    if (!reader.ok() || reader.at() != (frame ? kFrameHeaderBytes : kPictureHeaderBytes) ||
        width <= 0 || height <= 0)
        return std::nullopt;
    // No larger than asked for: a side of at most largestSide, or the whole-picture budget.
    const qint64 pixels = qint64(width) * height;
    const qint32 side = request.largestSide;
    if ((side > 0 && (width > side || height > side)) || pixels > maxWholePixels)
        return std::nullopt;
    QImage::Format format = QImage::Format_Invalid;
    switch (layout) {
    case kRgb32:
        format = QImage::Format_RGB32;
        break;
    case kArgb32:
        format = QImage::Format_ARGB32;
        break;
    case kArgb32Premultiplied:
        format = QImage::Format_ARGB32_Premultiplied;
        break;
    default:
        return std::nullopt;
    }
    if (reader.left() != pixels * 4)
        return std::nullopt;
    Answer answer;
    answer.type = frame ? Answer::Type::Frame : Answer::Type::Picture;
    answer.atMs = atMs;
    answer.image = sharedImage(body, reader.at(), width, height, format);
    return answer;
}

// Two numbers, the whole of an Allowance or Spent message; none when either is negative.
std::optional<Answer> figuresAnswer(Reader &reader, Answer::Type type)
{
    Answer answer;
    answer.type = type;
    answer.cpuMs = reader.i64();
    answer.memoryBytes = reader.i64();
    if (!reader.ok() || !reader.atEnd() || answer.cpuMs < 0 || answer.memoryBytes < 0)
        return std::nullopt;
    return answer;
}

// The messages only a played video has.
std::optional<Answer> playAnswer(Reader &reader, const QByteArray &body, Answer::Type type)
{
    Answer answer;
    answer.type = type;
    switch (type) {
    case Answer::Type::VideoInfo: {
        answer.atMs = reader.i64();
        const qint32 width = reader.i32();
        const qint32 height = reader.i32();
        const quint8 hasAudio = reader.u8();
        if (!reader.ok() || !reader.atEnd() || answer.atMs < 0 || width < 0 || height < 0 ||
            hasAudio > 1)
            return std::nullopt;
        answer.size = QSize(width, height);
        answer.hasAudio = hasAudio == 1;
        return answer;
    }
    case Answer::Type::Sound: {
        reader.skip(3); // alignment
        answer.atMs = reader.i64();
        const qint64 bytes = reader.left();
        const qint64 frameBytes = 2 * soundChannels;
        if (!reader.ok() || reader.at() != kSoundHeaderBytes || answer.atMs < 0 ||
            bytes > maxSoundBytes || bytes % frameBytes != 0)
            return std::nullopt;
        answer.sound = body.mid(reader.at());
        return answer;
    }
    case Answer::Type::End:
        if (!reader.atEnd())
            return std::nullopt;
        return answer;
    default:
        return std::nullopt;
    }
}

std::optional<Answer> metadataAnswer(Reader &reader)
{
    Answer answer;
    answer.type = Answer::Type::Metadata;
    ImageMeta &meta = answer.meta;
    const quint32 mask = reader.u32();
    const auto integer = [&](quint32 bit, std::optional<qint64> &field) {
        if (mask & bit)
            field = reader.i64();
    };
    const auto real = [&](quint32 bit, std::optional<double> &field) {
        if (mask & bit)
            field = reader.real();
    };
    const auto text = [&](quint32 bit, std::optional<QString> &field) {
        if (mask & bit)
            field = reader.text();
    };
    integer(kWidth, meta.width);
    integer(kHeight, meta.height);
    text(kDateTaken, meta.dateTaken);
    text(kCameraMake, meta.cameraMake);
    text(kCameraModel, meta.cameraModel);
    text(kLens, meta.lens);
    integer(kIso, meta.iso);
    real(kExposure, meta.exposure);
    real(kAperture, meta.aperture);
    real(kFocalLength, meta.focalLength);
    real(kLatitude, meta.latitude);
    real(kLongitude, meta.longitude);
    real(kAltitude, meta.altitude);
    const quint32 sectionCount = reader.u32();
    // Every section and row takes at least its two lengths: a count beyond what is left is a
    // lie, not a reason to reserve.
    if (!reader.ok() || qint64(sectionCount) * 8 > reader.left())
        return std::nullopt;
    for (quint32 s = 0; s < sectionCount; ++s) {
        ImageMeta::Section section;
        section.section = reader.text();
        const quint32 rowCount = reader.u32();
        if (!reader.ok() || qint64(rowCount) * 8 > reader.left())
            return std::nullopt;
        section.rows.reserve(qsizetype(rowCount));
        for (quint32 r = 0; r < rowCount; ++r) {
            ImageMeta::Row row;
            row.key = reader.text();
            row.value = reader.text();
            section.rows.append(std::move(row));
        }
        if (!reader.ok())
            return std::nullopt;
        answer.sections.append(std::move(section));
    }
    return answer;
}

} // namespace

QByteArray encodeRequest(const Request &request)
{
    Writer writer;
    writer.u8(quint8(request.kind));
    writer.i32(request.largestSide);
    writer.u8(request.sections ? 1 : 0);
    writer.i64(request.startMs);
    return writer.bytes();
}

std::optional<Request> decodeRequest(const QByteArray &message)
{
    Reader reader(message);
    Request request;
    const quint8 kind = reader.u8();
    request.largestSide = reader.i32();
    const quint8 sections = reader.u8();
    request.startMs = reader.i64();
    if (!reader.ok() || !reader.atEnd() || kind < 1 || kind > 4 || request.largestSide < 0 ||
        sections > 1 || request.startMs < 0)
        return std::nullopt;
    request.kind = Kind(kind);
    request.sections = sections == 1;
    return request;
}

namespace {

QByteArray pictureMessage(const QImage &image, std::optional<qint64> atMs)
{
    QImage pixels = image;
    quint8 layout = kArgb32Premultiplied;
    if (image.format() == QImage::Format_RGB32) {
        layout = kRgb32;
    } else if (image.format() == QImage::Format_ARGB32) {
        layout = kArgb32;
    } else {
        pixels = image.hasAlphaChannel()
                     ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     : image.convertToFormat(QImage::Format_RGB32);
        layout = image.hasAlphaChannel() ? kArgb32Premultiplied : kRgb32;
    }
    Writer writer;
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    writer.reserve(kFrameHeaderBytes + rowBytes * pixels.height());
    writer.u8(quint8(atMs ? Answer::Type::Frame : Answer::Type::Picture));
    writer.u8(layout);
    writer.raw("\0\0", 2);
    writer.i32(pixels.width());
    writer.i32(pixels.height());
    if (atMs)
        writer.i64(*atMs);
    for (int y = 0; y < pixels.height(); ++y)
        writer.raw(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
    return writer.bytes();
}

QByteArray figuresMessage(Answer::Type type, qint64 cpuMs, qint64 memoryBytes)
{
    Writer writer;
    writer.u8(quint8(type));
    writer.i64(std::max<qint64>(cpuMs, 0));
    writer.i64(std::max<qint64>(memoryBytes, 0));
    return writer.bytes();
}

} // namespace

QByteArray encodePicture(const QImage &image)
{
    return pictureMessage(image, std::nullopt);
}

QByteArray encodeFrame(qint64 atMs, const QImage &image)
{
    return pictureMessage(image, std::max<qint64>(atMs, 0));
}

void encodeFrameInto(QByteArray &message, qint64 atMs, const QImage &image)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        message = encodeFrame(atMs, image);
        return;
    }
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    message.resize(kFrameHeaderBytes + rowBytes * image.height());
    char *at = message.data();
    at[0] = char(Answer::Type::Frame);
    at[1] = char(image.format() == QImage::Format_RGB32 ? kRgb32 : kArgb32);
    at[2] = at[3] = 0;
    qToLittleEndian(qint32(image.width()), at + 4);
    qToLittleEndian(qint32(image.height()), at + 8);
    qToLittleEndian(std::max<qint64>(atMs, 0), at + 12);
    at += kFrameHeaderBytes;
    for (int y = 0; y < image.height(); ++y, at += rowBytes)
        std::memcpy(at, image.constScanLine(y), size_t(rowBytes));
}

QByteArray encodeAllowance(qint64 cpuMs, qint64 memoryBytes)
{
    return figuresMessage(Answer::Type::Allowance, cpuMs, memoryBytes);
}

QByteArray encodeSpent(qint64 cpuMs, qint64 memoryBytes)
{
    return figuresMessage(Answer::Type::Spent, cpuMs, memoryBytes);
}

QByteArray encodeVideoInfo(qint64 lengthMs, QSize size, bool hasAudio)
{
    Writer writer;
    writer.u8(quint8(Answer::Type::VideoInfo));
    writer.i64(std::max<qint64>(lengthMs, 0));
    writer.i32(std::max(size.width(), 0));
    writer.i32(std::max(size.height(), 0));
    writer.u8(hasAudio ? 1 : 0);
    return writer.bytes();
}

QByteArray encodeSound(qint64 atMs, const QByteArray &samples)
{
    Writer writer;
    writer.reserve(kSoundHeaderBytes + samples.size());
    writer.u8(quint8(Answer::Type::Sound));
    writer.raw("\0\0\0", 3);
    writer.i64(std::max<qint64>(atMs, 0));
    writer.raw(samples.constData(), samples.size());
    return writer.bytes();
}

QByteArray encodeEnd()
{
    Writer writer;
    writer.u8(quint8(Answer::Type::End));
    return writer.bytes();
}

QByteArray encodeRefusal(const QString &why, bool notAPicture)
{
    Writer writer;
    writer.u8(quint8(Answer::Type::Refused));
    writer.u8(notAPicture ? 1 : 0);
    writer.text(why);
    return writer.bytes();
}

QByteArray encodeMetadata(const ImageMeta &meta, const QList<ImageMeta::Section> &sections)
{
    quint32 mask = 0;
    putOptional(mask, kWidth, meta.width);
    putOptional(mask, kHeight, meta.height);
    putOptional(mask, kDateTaken, meta.dateTaken);
    putOptional(mask, kCameraMake, meta.cameraMake);
    putOptional(mask, kCameraModel, meta.cameraModel);
    putOptional(mask, kLens, meta.lens);
    putOptional(mask, kIso, meta.iso);
    putOptional(mask, kExposure, meta.exposure);
    putOptional(mask, kAperture, meta.aperture);
    putOptional(mask, kFocalLength, meta.focalLength);
    putOptional(mask, kLatitude, meta.latitude);
    putOptional(mask, kLongitude, meta.longitude);
    putOptional(mask, kAltitude, meta.altitude);
    Writer writer;
    writer.u8(quint8(Answer::Type::Metadata));
    writer.u32(mask);
    const auto integer = [&writer](const std::optional<qint64> &value) {
        if (value)
            writer.i64(*value);
    };
    const auto real = [&writer](const std::optional<double> &value) {
        if (value)
            writer.real(*value);
    };
    const auto text = [&writer](const std::optional<QString> &value) {
        if (value)
            writer.text(*value);
    };
    integer(meta.width);
    integer(meta.height);
    text(meta.dateTaken);
    text(meta.cameraMake);
    text(meta.cameraModel);
    text(meta.lens);
    integer(meta.iso);
    real(meta.exposure);
    real(meta.aperture);
    real(meta.focalLength);
    real(meta.latitude);
    real(meta.longitude);
    real(meta.altitude);
    writer.u32(quint32(sections.size()));
    for (const ImageMeta::Section &section : sections) {
        writer.text(section.section);
        writer.u32(quint32(section.rows.size()));
        for (const ImageMeta::Row &row : section.rows) {
            writer.text(row.key);
            writer.text(row.value);
        }
    }
    return writer.bytes();
}

QByteArray lengthPrefix(qint64 bodyBytes)
{
    Writer writer;
    writer.u32(quint32(bodyBytes));
    return writer.bytes();
}

std::optional<qint64> messageLength(const QByteArray &prefix)
{
    if (prefix.size() != 4)
        return std::nullopt;
    const qint64 length = qFromLittleEndian<quint32>(prefix.constData());
    if (length > maxMessageBytes)
        return std::nullopt;
    return length;
}

std::optional<Answer> decodeAnswer(const QByteArray &body, const Request &request,
                                   qint64 maxWholePixels)
{
    Reader reader(body);
    const quint8 type = reader.u8();
    if (!reader.ok())
        return std::nullopt;
    const bool playing = request.kind == Kind::Play;
    switch (Answer::Type(type)) {
    case Answer::Type::Picture:
        if (request.kind == Kind::Metadata || playing)
            return std::nullopt;
        return pictureAnswer(reader, body, request, maxWholePixels, false);
    case Answer::Type::Frame:
        if (!playing)
            return std::nullopt;
        return pictureAnswer(reader, body, request, maxWholePixels, true);
    case Answer::Type::Allowance:
    case Answer::Type::Spent:
        return figuresAnswer(reader, Answer::Type(type));
    case Answer::Type::VideoInfo:
    case Answer::Type::Sound:
    case Answer::Type::End:
        if (!playing)
            return std::nullopt;
        return playAnswer(reader, body, Answer::Type(type));
    case Answer::Type::Refused: {
        Answer answer;
        answer.type = Answer::Type::Refused;
        const quint8 notAPicture = reader.u8();
        answer.why = reader.text();
        if (!reader.ok() || !reader.atEnd() || notAPicture > 1)
            return std::nullopt;
        answer.notAPicture = notAPicture == 1;
        return answer;
    }
    case Answer::Type::Metadata: {
        if (request.kind != Kind::Metadata || body.size() > maxMetadataBytes)
            return std::nullopt;
        std::optional<Answer> answer = metadataAnswer(reader);
        if (!answer || !reader.ok() || !reader.atEnd())
            return std::nullopt;
        return answer;
    }
    }
    return std::nullopt;
}

} // namespace DecodeProtocol

#include "DecodeBudget.h"

#include <algorithm>

namespace DecodeBudget {

namespace {

constexpr qint64 kMegabyte = qint64(1024) * 1024;

// Processor time per megapixel, each several times what the decoders take here: JPEG's
// entropy decoding walks the picture as stored (even when read at an eighth), its output
// is the pixels made; libheif's HEVC decoder is slow (a 64-megapixel picture took 9 to 13 s);
// the other formats decode their picture whole and are scaled after.
constexpr double kJpegSourceMsPerMegapixel = 30;
constexpr double kJpegDecodedMsPerMegapixel = 30;
constexpr double kHeifMsPerMegapixel = 400;
constexpr double kOtherMsPerMegapixel = 80;
// A video's still decodes from the key frame before one second: a few dozen frames.
constexpr double kVideoMsPerMegapixel = 400;
constexpr int kVideoBaseMs = 3000;

// Working memory beyond what the header's estimate covers: the scaled copy, the readers' own
// buffers. HEIC's decoder holds the picture several times over (its reference frames, the
// converted picture). A video player holds a few frames in flight per decoding thread.
constexpr qint64 kPictureSlack = 64 * kMegabyte;
constexpr qint64 kHeifBytesPerPixel = 12;
constexpr qint64 kVideoBytesPerPixel = 24;
constexpr qint64 kVideoSlack = 256 * kMegabyte;
constexpr qint64 kHeaderBytes = 64 * kMegabyte;
constexpr qint64 kMetadataBytes = 512 * kMegabyte;

qint64 ms(double megapixels, double rate)
{
    return qint64(megapixels * rate);
}

Allowance capped(qint64 cpuMs, qint64 memoryBytes, const Limits &limits)
{
    return {std::clamp<qint64>(cpuMs, limits.baseMs, limits.maxMs),
            std::min(memoryBytes, limits.memoryBytes)};
}

} // namespace

Allowance beforePlan(const Limits &limits)
{
    return capped(limits.baseMs, kHeaderBytes, limits);
}

Allowance forPicture(const ImageDecode::Plan &plan, const Limits &limits)
{
    const double source = double(plan.sourcePixels) / 1e6;
    const double decoded = double(plan.decodedPixels) / 1e6;
    qint64 cpu = limits.baseMs;
    qint64 memory = plan.workBytes + kPictureSlack;
    switch (plan.codec) {
    case ImageDecode::Plan::Codec::Jpeg:
        cpu += ms(source, kJpegSourceMsPerMegapixel) + ms(decoded, kJpegDecodedMsPerMegapixel);
        break;
    case ImageDecode::Plan::Codec::Heif:
        cpu += ms(decoded, kHeifMsPerMegapixel);
        memory = plan.decodedPixels * kHeifBytesPerPixel + kPictureSlack;
        break;
    case ImageDecode::Plan::Codec::Other:
        cpu += ms(decoded, kOtherMsPerMegapixel);
        // A reader that could not tell the size is held to its own allocation limit.
        if (plan.decodedPixels <= 0)
            memory = ImageDecode::decodeBudget + kPictureSlack;
        break;
    }
    return capped(cpu, memory, limits);
}

Allowance forVideo(QSize size, const Limits &limits)
{
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    // Unknown: as large as a still may be.
    const qint64 counted = pixels > 0 ? pixels : qint64(3840) * 2160;
    return capped(kVideoBaseMs + ms(double(counted) / 1e6, kVideoMsPerMegapixel),
                  counted * kVideoBytesPerPixel + kVideoSlack, limits);
}

Allowance forMetadata(const Limits &limits)
{
    return capped(limits.metadataMs, kMetadataBytes, limits);
}

QStringList arguments(const Limits &limits)
{
    return {QStringLiteral("--memory-mb"), QString::number(limits.memoryBytes / kMegabyte),
            QStringLiteral("--base-ms"),   QString::number(limits.baseMs),
            QStringLiteral("--max-ms"),    QString::number(limits.maxMs),
            QStringLiteral("--meta-ms"),   QString::number(limits.metadataMs)};
}

std::optional<Limits> fromArguments(const QStringList &arguments)
{
    if (arguments.size() != 8)
        return std::nullopt;
    Limits limits;
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        bool ok = false;
        const qint64 value = arguments.at(i + 1).toLongLong(&ok);
        if (!ok || value <= 0 || value > 1000 * 1000 * 1000)
            return std::nullopt;
        const QString &name = arguments.at(i);
        if (name == u"--memory-mb")
            limits.memoryBytes = value * kMegabyte;
        else if (name == u"--base-ms")
            limits.baseMs = int(value);
        else if (name == u"--max-ms")
            limits.maxMs = int(value);
        else if (name == u"--meta-ms")
            limits.metadataMs = int(value);
        else
            return std::nullopt;
    }
    if (limits.baseMs > limits.maxMs || limits.metadataMs > limits.maxMs)
        return std::nullopt;
    return limits;
}

} // namespace DecodeBudget

#include "DecodeBudget.h"

#include <algorithm>

namespace DecodeBudget {

namespace {

constexpr qint64 kMegabyte = qint64(1024) * 1024;

// The rates are three times or more what the decoding process took for real camera, phone and
// screen files (tests/support/RealMedia, measured by bench/bench_RealMedia) beside the
// busy-machine load (two busy loops per core and a syncing writer, on a machine of 8 shared
// processors): processor time varies with the load several times over, memory does not, and
// both get the same margin. The worst figures measured, still or tile at 160 and 1600 pixels:
//   video still, one key frame decoded: 4K60 10-bit HEVC 0.9 s / 40 MB (an open group of
//     pictures, whose key frame brings four stand-in frames: 2.2 s / 158 MB); 4K30 HEVC 0.7 s;
//     4K H.264 0.6 s; 4K ProRes 0.7 s; 1080p HEVC 0.35 s / 17 MB
//   JPEG 12 MP: baseline 0.6 s / 88 MB, progressive 1.0 s (1.5 M scan blocks);
//     200 MP: baseline at an eighth 1.2 s / 88 MB, progressive 9.8 s / 588 MB (25 M blocks)
//   HEIC at 1600: 12 MP 5.4 s / 167 MB, 48 MP 16.8 s / 446 MB; from its thumbnail 0.24 s
//   AVIF at 1600: 12 MP 174 MB (its AV1 decoder's threads hold more than HEVC's)
//   8K (33 MP): PNG 0.9 s / 15 MB, WebP 1.7 s / 196 MB, TIFF 5.6 s / 275 MB
//   played, frames of 1600, per second of video: 4K60 10-bit HEVC 5.2 s / 331 MB, 4K ProRes
//     4.9 s, 4K30 HEVC 4.0 s, 4K H.264 2.8 s, 1080p60 HEVC 1.7 s / 94 MB
// (What is held includes the libraries a first request loads, 50 to 80 MB of them.)

// Processor time. JPEG's entropy decoding walks the picture as stored even when it is read at
// an eighth; the pixels made cost on top, and a progressive picture decodes every scan over
// all the blocks of the scan's components. libheif's HEVC decoder is slow. The other readers
// decode their picture whole and scale it after.
constexpr double kJpegSourceMsPerMegapixel = 15;
constexpr double kJpegDecodedMsPerMegapixel = 250;
constexpr double kJpegScanMsPerMillionBlocks = 1500;
constexpr double kHeifMsPerMegapixel = 1500;
constexpr double kOtherMsPerMegapixel = 700;
// The PNG reader takes in a picture's text before its pixels (0.12 s a megabyte).
constexpr double kPngTextMsPerMegabyte = 400;
// A video's still decodes its key frame at or before one second, alone.
constexpr double kVideoMsPerMegapixel = 500;
constexpr int kVideoBaseMs = 3000;

// Working memory: three times the decoder's own (a JPEG's as its header says: the picture at
// the scale read, every coefficient of a picture held whole; a HEIC's or another picture's
// per pixel decoded), and room for the readers' buffers and the scaled copy. The decoding
// process adds only a little room for libraries and threads to a picture's allowance
// (HelperLimits), so the whole three times is here: a JPEG held 88 MB at 1600 pixels whatever
// its size (12 or 200 MP, read at a half or an eighth), where its header accounts for 12; a
// 12 MP HEIC 167 MB, a 12 MP AVIF 174 MB.
constexpr qint64 kPictureSlack = 64 * kMegabyte;
constexpr qint64 kJpegSlack = 208 * kMegabyte;
constexpr qint64 kJpegWorkTimes = 3;
constexpr qint64 kHeifBytesPerPixel = 38;
constexpr qint64 kOtherBytesPerPixel = 25;
// A video still: a frame and the decoder's tables, stand-in frames for the references of an
// open group of pictures.
constexpr qint64 kVideoBytesPerPixel = 24;
constexpr qint64 kVideoSlack = 256 * kMegabyte;
constexpr qint64 kHeaderBytes = 64 * kMegabyte;
// Playing: a few decoding threads with the frames each holds, the sound, the frame scaled;
// processor time for every second played, the frames made for the view cost as much as a
// small video's decoding.
constexpr int kPlaybackBaseMs = 3000;
constexpr double kPlaybackMsPerSecond = 4000;
constexpr double kPlaybackMsPerMegapixelSecond = 1500;
constexpr qint64 kPlaybackBytesPerPixel = 100;
constexpr qint64 kPlaybackSlack = 256 * kMegabyte;
// The figures above are per second of video at up to 60 frames a second: a frame counts as a
// sixtieth at least, and as a second at most.
constexpr double kShortestFrameSeconds = 1.0 / 60;
constexpr double kLongestFrameSeconds = 1.0;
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
    qint64 memory = plan.workBytes * kJpegWorkTimes + kJpegSlack;
    switch (plan.codec) {
    case ImageDecode::Plan::Codec::Jpeg:
        cpu += ms(source, kJpegSourceMsPerMegapixel) + ms(decoded, kJpegDecodedMsPerMegapixel) +
               ms(double(plan.scanBlocks) / 1e6, kJpegScanMsPerMillionBlocks);
        break;
    case ImageDecode::Plan::Codec::Heif:
        cpu += ms(decoded, kHeifMsPerMegapixel);
        memory = plan.decodedPixels * kHeifBytesPerPixel + kPictureSlack;
        break;
    case ImageDecode::Plan::Codec::Other:
        cpu += ms(decoded, kOtherMsPerMegapixel) +
               ms(double(plan.textBytes) / double(kMegabyte), kPngTextMsPerMegabyte);
        memory = plan.decodedPixels * kOtherBytesPerPixel + kPictureSlack;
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

Allowance forPlayback(QSize size, double decodedSeconds, const Limits &limits)
{
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    const qint64 counted = pixels > 0 ? pixels : qint64(3840) * 2160;
    const double megapixels = double(counted) / 1e6;
    const qint64 cpu = kPlaybackBaseMs +
                       qint64(std::max(decodedSeconds, 0.0) *
                              (kPlaybackMsPerSecond + megapixels * kPlaybackMsPerMegapixelSecond));
    return {std::max<qint64>(cpu, limits.baseMs),
            std::min(counted * kPlaybackBytesPerPixel + kPlaybackSlack, limits.memoryBytes)};
}

double frameSeconds(double sincePreviousSeconds)
{
    // (A NaN, from a file's times, counts as the shortest.)
    if (!(sincePreviousSeconds > kShortestFrameSeconds))
        return kShortestFrameSeconds;
    return std::min(sincePreviousSeconds, kLongestFrameSeconds);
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

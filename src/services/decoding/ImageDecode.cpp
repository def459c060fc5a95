#include "ImageDecode.h"

#include "Files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <cstring>
#include <utility>
#include <optional>

#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <memory>
#endif

namespace ImageDecode {

namespace {

QImage bounded(QImage image, int largestSide)
{
    if (!image.isNull() && largestSide > 0 && std::max(image.width(), image.height()) > largestSide)
        image =
            image.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// What a JPEG's decoder needs to know before it starts: the frame's size, each component's
// sampling, whether it must hold every coefficient of the picture at once (a progressive
// picture, or one whose components come in separate scans), and then how much work its scans
// make.
struct JpegLayout
{
    qint64 width = 0;
    qint64 height = 0;
    QList<std::pair<int, int>> sampling; // horizontal and vertical, per component
    QList<int> componentIds;
    bool wholePicture = false;
    // Counted only for a picture the decoder holds whole, which decodes every scan: one that
    // is read as it streams decodes its first scan only.
    qint64 scans = 0;
    qint64 scanBlocks = 0; // the 8 x 8 blocks its scans visit, all scans together
    bool tooManyScans = false;
};

// Reads a device through a buffer of its own, for walking a whole file's markers and
// entropy-coded data without a call per byte.
class ByteWalk
{
public:
    explicit ByteWalk(QIODevice *device) : m_device(device), m_buffer(64 * 1024, Qt::Uninitialized)
    {
    }

    int byte()
    {
        if (m_at == m_end && !fill())
            return -1;
        return quint8(m_buffer.at(m_at++));
    }
    int word()
    {
        const int high = byte();
        const int low = byte();
        return high < 0 || low < 0 ? -1 : (high << 8) | low;
    }
    bool skip(qint64 count)
    {
        if (count < 0)
            return false;
        const qint64 buffered = m_end - m_at;
        if (count <= buffered) {
            m_at += qsizetype(count);
            return true;
        }
        m_at = m_end = 0;
        const qint64 target = m_device->pos() + (count - buffered);
        return target <= m_device->size() && m_device->seek(target);
    }
    // Past entropy-coded data to the marker that ends it: 0xFF then 0x00 is a data byte,
    // more 0xFF are fill, a restart marker (0xD0-0xD7) belongs to the data. The marker's code,
    // or -1 at the end of the bytes.
    int markerAfterData()
    {
        for (;;) {
            if (m_at == m_end && !fill())
                return -1;
            const char *from = m_buffer.constData() + m_at;
            const auto *found =
                static_cast<const char *>(std::memchr(from, 0xFF, size_t(m_end - m_at)));
            if (!found) {
                m_at = m_end;
                continue;
            }
            m_at += qsizetype(found - from) + 1;
            int code = byte();
            while (code == 0xFF)
                code = byte();
            if (code < 0)
                return -1;
            if (code != 0x00 && (code < 0xD0 || code > 0xD7))
                return code;
        }
    }

private:
    bool fill()
    {
        const qint64 got = m_device->read(m_buffer.data(), m_buffer.size());
        m_at = 0;
        m_end = got > 0 ? qsizetype(got) : 0;
        return m_end > 0;
    }

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qsizetype m_end = 0;
};

// The 8 x 8 blocks of each component of a frame, padded to whole blocks.
QList<qint64> componentBlocks(const JpegLayout &layout)
{
    int maxH = 1;
    int maxV = 1;
    for (const auto &[h, v] : layout.sampling) {
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    QList<qint64> blocks;
    for (const auto &[h, v] : layout.sampling) {
        const qint64 across = ((layout.width * h + maxH - 1) / maxH + 7) / 8;
        const qint64 down = ((layout.height * v + maxV - 1) / maxV + 7) / 8;
        blocks.append(across * down);
    }
    return blocks;
}

// Reads the markers up to the first scan and, for a picture the decoder holds whole, on
// through every scan to the end of the picture; none when the bytes are no JPEG or its frame
// can't be read there. The device is left where it was.
std::optional<JpegLayout> jpegLayout(QIODevice *device)
{
    const qint64 start = device->pos();
    const auto done = [device, start](std::optional<JpegLayout> layout) {
        device->seek(start);
        return layout;
    };
    ByteWalk walk(device);
    if (walk.byte() != 0xFF || walk.byte() != 0xD8)
        return done(std::nullopt);
    std::optional<JpegLayout> frame;
    QList<qint64> blocks;
    bool progressive = false;
    // A scan's header, given its length: the scan is counted with the blocks of its
    // components, which decoding it visits. The number of its components; -1 when the header
    // can't be read.
    const auto readScan = [&walk, &frame, &blocks](int length) {
        const int inScan = walk.byte();
        const qint64 rest = length - 3 - 2 * qint64(inScan);
        if (inScan < 0 || rest < 0)
            return -1;
        for (int i = 0; i < inScan; ++i) {
            const qsizetype index = frame->componentIds.indexOf(walk.byte());
            (void)walk.byte(); // entropy tables
            if (index >= 0)
                frame->scanBlocks += blocks.at(index);
        }
        ++frame->scans;
        // The rest: spectral selection and successive approximation.
        return walk.skip(rest) ? inScan : -1;
    };
    // A segment is at most 64 KiB; pictures put a handful before their frame. The bound only
    // keeps a hostile file from walking for ever.
    for (int segments = 0;; ++segments) {
        if (segments >= 100000 || walk.byte() != 0xFF)
            return done(std::nullopt);
        int marker = walk.byte();
        while (marker == 0xFF) // fill bytes
            marker = walk.byte();
        if (marker < 0 || marker == 0xD9)
            return done(std::nullopt);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length follows
        const int length = walk.word();
        if (length < 2)
            return done(std::nullopt);
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && !frame) {
            JpegLayout layout;
            (void)walk.byte(); // sample precision
            layout.height = walk.word();
            layout.width = walk.word();
            const int components = walk.byte();
            if (layout.height <= 0 || layout.width <= 0 || components <= 0)
                return done(std::nullopt);
            for (int i = 0; i < components; ++i) {
                layout.componentIds.append(walk.byte());
                const int factors = walk.byte();
                (void)walk.byte(); // quantisation table
                if (factors < 0)
                    return done(std::nullopt);
                layout.sampling.append(
                    {std::clamp(factors >> 4, 1, 4), std::clamp(factors & 0x0F, 1, 4)});
            }
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            frame = layout;
            blocks = componentBlocks(layout);
            if (!walk.skip(length - 8 - 3 * qint64(components)))
                return done(std::nullopt);
            continue;
        }
        if (marker == 0xDA) {
            if (!frame)
                return done(std::nullopt);
            const int inFirst = readScan(length);
            if (inFirst < 0)
                return done(std::nullopt);
            frame->wholePicture = progressive || inFirst < frame->sampling.size();
            break;
        }
        if (!walk.skip(length - 2))
            return done(std::nullopt);
    }
    // A picture read as it streams decodes its first scan only.
    if (!frame->wholePicture)
        return done(frame);
    // Every scan of a picture held whole is decoded over all the blocks of its components,
    // also a scan without data: a small file of thousands of empty scans holds a decoder for
    // minutes. The walk stops as soon as there are too many.
    for (;;) {
        if (frame->scans > maxJpegScans || frame->scanBlocks > maxJpegScanBlocks) {
            frame->tooManyScans = true;
            return done(frame);
        }
        // After a scan's data and after any other segment alike, the next marker (the decoder
        // too passes over stray bytes to it).
        const int marker = walk.markerAfterData();
        if (marker < 0 || marker == 0xD9)
            return done(frame); // the end of the picture, where the decoder stops too
        if (marker == 0x01 || marker == 0xD8)
            continue; // no length follows
        const int length = walk.word();
        if (length < 2)
            return done(frame);
        if (marker == 0xDA ? readScan(length) < 0 : !walk.skip(length - 2))
            return done(frame);
    }
}

// The scale (1/1, 1/2, 1/4 or 1/8) at which the JPEG decoder reads a picture so that it is at
// least targetWidth x targetHeight.
qint64 jpegScaleDenominator(const JpegLayout &layout, qint64 targetWidth, qint64 targetHeight)
{
    for (const qint64 d : {8, 4, 2}) {
        if (layout.width / d >= targetWidth && layout.height / d >= targetHeight)
            return d;
    }
    return 1;
}

// The pixels the JPEG decoder makes for a picture read at least targetWidth x targetHeight.
qint64 jpegDecodedPixels(const JpegLayout &layout, qint64 targetWidth, qint64 targetHeight)
{
    const qint64 d = jpegScaleDenominator(layout, targetWidth, targetHeight);
    return ((layout.width + d - 1) / d) * ((layout.height + d - 1) / d);
}

// The decoder's working memory for a JPEG read at least targetWidth x targetHeight: the
// picture at the scale the decoder reads it (1/1, 1/2, 1/4 or 1/8), and every coefficient of
// the whole picture when it must hold them all.
qint64 jpegDecodeBytes(const JpegLayout &layout, qint64 targetWidth, qint64 targetHeight)
{
    const qint64 denominator = jpegScaleDenominator(layout, targetWidth, targetHeight);
    qint64 bytes = ((layout.width + denominator - 1) / denominator) *
                   ((layout.height + denominator - 1) / denominator) * 4;
    if (!layout.wholePicture)
        return bytes;
    int maxH = 1;
    int maxV = 1;
    for (const auto &[h, v] : layout.sampling) {
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    for (const auto &[h, v] : layout.sampling) {
        // 8 x 8 blocks of 64 two-byte coefficients, padded to whole units of the component.
        const qint64 blocksAcross = (layout.width * h + 8 * maxH - 1) / (8 * maxH) + h;
        const qint64 blocksDown = (layout.height * v + 8 * maxV - 1) / (8 * maxV) + v;
        bytes += blocksAcross * blocksDown * 64 * 2;
    }
    return bytes;
}

// What the chunks of a PNG say before it is read: whether every chunk fits in the bytes that
// follow its header, and how many bytes of text they carry. The PNG reader allocates and clears
// a text, profile or other known chunk whole, at the length it declares, before reading it: a
// file of 700 bytes declaring a text chunk of 1.7 GB took that memory and seconds of clearing
// it, only to fail. The picture data (IDAT) is read as it streams, so a file cut short in it is
// left to the reader. Nothing for what is no PNG. The device is left where it was.
struct PngChunks
{
    bool fit = true;
    qint64 textBytes = 0; // tEXt, zTXt and iTXt, as stored
};

PngChunks pngChunks(QIODevice *device)
{
    const qint64 start = device->pos();
    ByteWalk walk(device);
    PngChunks chunks;
    if (device->peek(8) == QByteArray("\x89PNG\r\n\x1a\n", 8) && walk.skip(8)) {
        qint64 at = start + 8;
        const qint64 end = device->size();
        for (;;) {
            const int high = walk.word();
            const int low = walk.word();
            const int type0 = walk.word();
            const int type1 = walk.word();
            if (high < 0 || low < 0 || type0 < 0 || type1 < 0)
                break; // cut short: the reader says what it makes of it
            const qint64 length = (qint64(high) << 16) | low;
            const bool pictureData = type0 == 0x4944 && type1 == 0x4154; // "IDAT"
            at += 8;
            if (!pictureData && length > end - at) {
                chunks.fit = false;
                break;
            }
            // "tEXt", "zTXt", "iTXt"
            if ((type0 == 0x7445 && type1 == 0x5874) || (type0 == 0x7A54 && type1 == 0x5874) ||
                (type0 == 0x6954 && type1 == 0x5874))
                chunks.textBytes += length;
            if (type0 == 0x4945 && type1 == 0x4E44) // "IEND"
                break;
            at += length + 4;
            if (!walk.skip(length + 4))
                break;
        }
    }
    device->seek(start);
    return chunks;
}

QString megapixels(qint64 pixels)
{
    return QString::number(double(pixels) / 1e6, 'f', 0);
}

QString sizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1 × %2 pixels").arg(width).arg(height);
}

QString memoryRefusal(qint64 width, qint64 height)
{
    return QStringLiteral("at %1 its decoding would need more than %2 MB of memory")
        .arg(sizeText(width, height))
        .arg(decodeBudget / (1024 * 1024));
}

QString damagedText()
{
    return QStringLiteral("the file is damaged or in a form that can't be read");
}

void tell(const PlanObserver &observer, const Plan &plan)
{
    if (observer)
        observer(plan);
}

// Why a JPEG read at least targetWidth x targetHeight is refused; empty when it is not.
QString jpegRefusal(const JpegLayout &jpeg, qint64 targetWidth, qint64 targetHeight)
{
    // Too many scans to decode in a moment: refused like a picture too large.
    if (jpeg.tooManyScans)
        return QStringLiteral("its %1 scans would take too long to decode")
            .arg(jpeg.scans > maxJpegScans ? QStringLiteral("more than %1").arg(maxJpegScans)
                                           : QString::number(jpeg.scans));
    const qint64 source = jpeg.width * jpeg.height;
    if (source > maxJpegSourcePixels)
        return QStringLiteral("at %1 it is larger than the %2 megapixels a picture may have")
            .arg(sizeText(jpeg.width, jpeg.height), megapixels(maxJpegSourcePixels));
    const QString pixels = pixelBudgetRefusal(jpeg.width, jpeg.height,
                                              jpegDecodedPixels(jpeg, targetWidth, targetHeight));
    if (!pixels.isEmpty())
        return pixels;
    if (jpegDecodeBytes(jpeg, targetWidth, targetHeight) > decodeBudget)
        return memoryRefusal(jpeg.width, jpeg.height);
    return {};
}

DecodedPicture readScaled(QIODevice *device, int largestSide, const PlanObserver &observer)
{
    const PngChunks png = pngChunks(device);
    if (!png.fit)
        return DecodedPicture::refused(
            QStringLiteral("it is damaged (a part of it claims more bytes than the file holds)"));
    // The reader takes in every text chunk, before the picture: megabytes of it cost seconds.
    if (png.textBytes > maxPngTextBytes)
        return DecodedPicture::refused(
            QStringLiteral("it carries %1 MB of text beside its picture, more than the %2 MB a "
                           "picture may")
                .arg(QString::number(double(png.textBytes) / (1024 * 1024), 'f', 1))
                .arg(maxPngTextBytes / (1024 * 1024)));
    const std::optional<JpegLayout> jpeg = jpegLayout(device);
    QImageReader reader(device);
    reader.setAutoTransform(true);
    // A backstop for what the size can't tell: the reader refuses larger pictures itself.
    reader.setAllocationLimit(int(decodeBudget / (1024 * 1024)));
    if (!reader.canRead())
        return DecodedPicture::refused(QStringLiteral("it is no picture this app can read"), true);
    const QSize size = reader.size();
    QSize target = size;
    if (largestSide > 0 && size.isValid() && std::max(size.width(), size.height()) > largestSide) {
        // The stored size is before the orientation is applied; scaling keeps the ratio, so
        // the longer side is bounded either way.
        target = size.scaled(largestSide, largestSide, Qt::KeepAspectRatio);
        reader.setScaledSize(target);
    }
    Plan plan;
    if (jpeg) {
        const qint64 targetWidth = target.isValid() ? target.width() : jpeg->width;
        const qint64 targetHeight = target.isValid() ? target.height() : jpeg->height;
        const QString why = jpegRefusal(*jpeg, targetWidth, targetHeight);
        if (!why.isEmpty())
            return DecodedPicture::refused(why);
        plan = {Plan::Codec::Jpeg, jpeg->width * jpeg->height,
                jpegDecodedPixels(*jpeg, targetWidth, targetHeight),
                jpegDecodeBytes(*jpeg, targetWidth, targetHeight)};
        plan.scanBlocks = jpeg->wholePicture ? jpeg->scanBlocks : 0;
    } else if (size.isValid()) {
        // Other readers decode the whole picture and scale it afterwards.
        const qint64 pixels = qint64(size.width()) * size.height();
        const QString why = pixelBudgetRefusal(size.width(), size.height(), pixels);
        if (!why.isEmpty())
            return DecodedPicture::refused(why);
        plan = {Plan::Codec::Other, pixels, pixels,
                pixels * 4 + qint64(target.width()) * target.height() * 4};
        plan.textBytes = png.textBytes;
        if (plan.workBytes > decodeBudget)
            return DecodedPicture::refused(memoryRefusal(size.width(), size.height()));
    }
    // A reader that can't tell the size beforehand reads it whole (within its allocation
    // limit), bounded afterwards; its plan says nothing of its size.
    tell(observer, plan);
    DecodedPicture picture;
    picture.image = bounded(reader.read(), largestSide);
    if (picture.image.isNull())
        picture.why = damagedText();
    return picture;
}

#ifdef KORVANE_HAVE_HEIF
// libheif reads the file through this, only the parts it needs (the boxes that describe the
// pictures, then the one picture decoded), not the whole file.
struct DeviceReader
{
    static heif_reader callbacks()
    {
        heif_reader reader = {};
        reader.reader_api_version = 1;
        reader.get_position = [](void *self) -> int64_t {
            return static_cast<QIODevice *>(self)->pos();
        };
        reader.read = [](void *data, size_t size, void *self) -> int {
            auto *device = static_cast<QIODevice *>(self);
            return device->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : 1;
        };
        reader.seek = [](int64_t position, void *self) -> int {
            return static_cast<QIODevice *>(self)->seek(position) ? 0 : 1;
        };
        reader.wait_for_file_size = [](int64_t target, void *self) {
            return target > static_cast<QIODevice *>(self)->size()
                       ? heif_reader_grow_status_size_beyond_eof
                       : heif_reader_grow_status_size_reached;
        };
        return reader;
    }
};

using HeifHandle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;

qint64 heifPixels(const heif_image_handle *handle)
{
    return qint64(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
}

// The picture worth decoding for largestSide, judged from the file's boxes alone: the smallest
// of the file's own thumbnails (phones write one) that is large enough; for a thumbnail-sized
// request one at least half as large; else the picture itself within the pixel budget; else the
// largest thumbnail. None when nothing is within the budget.
std::optional<HeifHandle> heifToDecode(heif_context *context, const heif_image_handle *primary,
                                       int largestSide)
{
    QList<heif_item_id> ids(heif_image_handle_get_number_of_thumbnails(primary));
    if (!ids.isEmpty())
        ids.resize(
            heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size())));
    std::optional<HeifHandle> enough;  // the smallest thumbnail of at least largestSide
    std::optional<HeifHandle> largest; // the largest thumbnail smaller than that
    for (const heif_item_id id : std::as_const(ids)) {
        heif_image_handle *raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &raw).code != heif_error_Ok || !raw)
            continue;
        HeifHandle thumbnail(raw, &heif_image_handle_release);
        const qint64 pixels = heifPixels(raw);
        if (pixels <= 0 || pixels > maxHeifPixels)
            continue;
        const int side =
            std::max(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw));
        if (largestSide > 0 && side >= largestSide) {
            if (!enough || pixels < heifPixels(enough->get()))
                enough = std::move(thumbnail);
        } else if (!largest || pixels > heifPixels(largest->get())) {
            largest = std::move(thumbnail);
        }
    }
    if (enough)
        return enough;
    if (largest && largestSide > 0 && largestSide <= thumbnailSide &&
        2 * std::max(heif_image_handle_get_width(largest->get()),
                     heif_image_handle_get_height(largest->get())) >=
            largestSide)
        return largest;
    const qint64 pixels = heifPixels(primary);
    if (pixels > 0 && pixels <= maxHeifPixels && pixels * 4 <= decodeBudget) {
        heif_image_handle *again = nullptr;
        if (heif_context_get_primary_image_handle(context, &again).code == heif_error_Ok && again)
            return HeifHandle(again, &heif_image_handle_release);
        return std::nullopt;
    }
    return largest;
}

struct HeifImageFree
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};

// The layout swscale knows for a picture libheif decoded as coded; none for any other.
std::optional<AVPixelFormat> codedLayout(const heif_image *image)
{
    const int bits = heif_image_get_bits_per_pixel_range(image, heif_channel_Y);
    if (heif_image_get_colorspace(image) == heif_colorspace_monochrome) {
        switch (bits) {
        case 8:
            return AV_PIX_FMT_GRAY8;
        case 10:
            return AV_PIX_FMT_GRAY10LE;
        case 12:
            return AV_PIX_FMT_GRAY12LE;
        default:
            return std::nullopt;
        }
    }
    if (heif_image_get_colorspace(image) != heif_colorspace_YCbCr)
        return std::nullopt;
    const heif_chroma chroma = heif_image_get_chroma_format(image);
    const auto pick = [bits](AVPixelFormat eight, AVPixelFormat ten,
                             AVPixelFormat twelve) -> std::optional<AVPixelFormat> {
        switch (bits) {
        case 8:
            return eight;
        case 10:
            return ten;
        case 12:
            return twelve;
        default:
            return std::nullopt;
        }
    };
    // libheif keeps samples of more than 8 bits in 16-bit words of this machine's order.
    switch (chroma) {
    case heif_chroma_420:
        return pick(AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10, AV_PIX_FMT_YUV420P12);
    case heif_chroma_422:
        return pick(AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P10, AV_PIX_FMT_YUV422P12);
    case heif_chroma_444:
        return pick(AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV444P10, AV_PIX_FMT_YUV444P12);
    default:
        return std::nullopt;
    }
}

// The colour matrix and range the picture says it was coded with (BT.601, full range, when
// it says nothing, as libheif assumes).
std::pair<int, bool> codedColours(const heif_image_handle *handle)
{
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {SWS_CS_ITU601, true};
    int space = SWS_CS_ITU601;
    switch (nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5:
        space = SWS_CS_ITU709;
        break;
    case heif_matrix_coefficients_US_FCC_T47:
        space = SWS_CS_FCC;
        break;
    case heif_matrix_coefficients_SMPTE_240M:
        space = SWS_CS_SMPTE240M;
        break;
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
    case heif_matrix_coefficients_ITU_R_BT_2020_2_constant_luminance:
        space = SWS_CS_BT2020;
        break;
    default:
        break;
    }
    const bool full = nclx->full_range_flag != 0;
    heif_nclx_color_profile_free(nclx);
    return {space, full};
}

// The picture decoded as coded (its rotation and mirroring applied), scaled and made RGB in one
// step; none when it is coded in a layout this path doesn't take (libheif's RGB then).
std::optional<DecodedPicture> decodeHeifCoded(const heif_image_handle *handle, int largestSide)
{
    heif_image *raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_undefined, heif_chroma_undefined, nullptr)
                .code != heif_error_Ok ||
        !raw)
        return DecodedPicture::refused(damagedText());
    const std::unique_ptr<heif_image, HeifImageFree> image(raw);
    const std::optional<AVPixelFormat> layout = codedLayout(raw);
    if (!layout)
        return std::nullopt;
    const int width = heif_image_get_width(raw, heif_channel_Y);
    const int height = heif_image_get_height(raw, heif_channel_Y);
    if (width <= 0 || height <= 0)
        return DecodedPicture::refused(damagedText());
    const uint8_t *planes[4] = {};
    int strides[4] = {};
    const bool grey = *layout == AV_PIX_FMT_GRAY8 || *layout == AV_PIX_FMT_GRAY10LE ||
                      *layout == AV_PIX_FMT_GRAY12LE;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int i = 0; i < (grey ? 1 : 3); ++i) {
        planes[i] = heif_image_get_plane_readonly(raw, channels[i], &strides[i]);
        if (!planes[i])
            return DecodedPicture::refused(damagedText());
    }
    QSize shown(width, height);
    if (largestSide > 0 && std::max(width, height) > largestSide)
        shown = shown.scaled(largestSide, largestSide, Qt::KeepAspectRatio);
    QImage picture(shown, QImage::Format_RGB32);
    SwsContext *scaler = sws_getContext(width, height, *layout, shown.width(), shown.height(),
                                        AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr);
    if (picture.isNull() || !scaler) {
        sws_freeContext(scaler);
        return DecodedPicture::refused(damagedText());
    }
    const auto [space, full] = codedColours(handle);
    sws_setColorspaceDetails(scaler, sws_getCoefficients(space), full ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    uint8_t *out[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    const int made = sws_scale(scaler, planes, strides, 0, height, out, outStrides);
    sws_freeContext(scaler);
    if (made <= 0)
        return DecodedPicture::refused(damagedText());
    DecodedPicture decoded;
    decoded.image = picture;
    return decoded;
}

// The picture decoded with its rotation and mirroring applied (libheif applies them).
DecodedPicture decodeHeif(heif_context *context, int largestSide, const PlanObserver &observer)
{
    // libheif's own limit, on each side, before it reads any picture's boxes further.
    heif_context_set_maximum_image_size_limit(context, maxSide);
    heif_image_handle *rawPrimary = nullptr;
    if (heif_context_get_primary_image_handle(context, &rawPrimary).code != heif_error_Ok)
        return DecodedPicture::refused(damagedText());
    HeifHandle primary(rawPrimary, &heif_image_handle_release);
    const std::optional<HeifHandle> chosen = heifToDecode(context, primary.get(), largestSide);
    if (!chosen) {
        const qint64 width = heif_image_handle_get_width(primary.get());
        const qint64 height = heif_image_handle_get_height(primary.get());
        const QString why = pixelBudgetRefusal(width, height, width * height, true);
        return DecodedPicture::refused(why.isEmpty() ? damagedText() : why);
    }
    // What its boxes declare: the decoding process holds the decoder to it, whatever the coded
    // picture turns out to be.
    const qint64 pixels = heifPixels(chosen->get());
    tell(observer, {Plan::Codec::Heif, pixels, pixels, pixels * 4});
    // Without transparency, the picture as coded, converted to RGB at the size shown in one
    // step: a third less time and memory than libheif's own RGB of the whole picture.
    if (!heif_image_handle_has_alpha_channel(chosen->get())) {
        std::optional<DecodedPicture> coded = decodeHeifCoded(chosen->get(), largestSide);
        if (coded)
            return *coded;
    }
    heif_image *rawImage = nullptr;
    if (heif_decode_image(chosen->get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return DecodedPicture::refused(damagedText());
    int stride = 0;
    const uint8_t *planeData =
        heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(rawImage, heif_channel_interleaved);
    const int height = heif_image_get_height(rawImage, heif_channel_interleaved);
    if (!planeData || width <= 0 || height <= 0) {
        heif_image_release(rawImage);
        return DecodedPicture::refused(damagedText());
    }
    // Drawn from libheif's own buffer, without a copy of the whole picture; the buffer goes
    // with the last image that uses it.
    const QImage whole(
        planeData, width, height, stride, QImage::Format_RGBA8888,
        [](void *image) { heif_image_release(static_cast<heif_image *>(image)); }, rawImage);
    DecodedPicture picture;
    picture.image = bounded(whole, largestSide);
    if (picture.image.cacheKey() == whole.cacheKey())
        picture.image = whole.copy(); // the buffer stays libheif's
    // Scaling it down found no memory: the coded picture is not what its boxes declared.
    if (picture.image.isNull())
        picture.why = damagedText();
    return picture;
}

DecodedPicture decodeHeif(QIODevice *device, int largestSide, const PlanObserver &observer)
{
    using ContextPtr = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
    ContextPtr context(heif_context_alloc(), &heif_context_free);
    if (!context || !device->seek(0))
        return DecodedPicture::refused(damagedText());
    const heif_reader reader = DeviceReader::callbacks();
    if (heif_context_read_from_reader(context.get(), &reader, device, nullptr).code !=
        heif_error_Ok)
        return DecodedPicture::refused(damagedText());
    return decodeHeif(context.get(), largestSide, observer);
}
#endif

quint32 bigEndian32At(const QByteArray &bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

// An ISO media file whose brands name a still picture of the HEIF family (a movie starts the
// same way, and is no picture).
bool looksLikeHeif(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    static const QByteArrayList brands{"heic", "heix", "hevc", "hevx", "heim", "heis",
                                       "mif1", "mif2", "msf1", "miaf", "avif", "avis"};
    // The major brand, then the compatible ones after the minor version, as far as read.
    const qsizetype end = std::min<qsizetype>(head.size(), bigEndian32At(head, 0));
    for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        if (brands.contains(head.mid(at, 4)))
            return true;
    }
    return false;
}

} // namespace

QString pixelBudgetRefusal(qint64 width, qint64 height, qint64 decodedPixels, bool heif)
{
    const qint64 budget = heif ? maxHeifPixels : maxPixels;
    if (decodedPixels <= budget && width <= maxSide && height <= maxSide)
        return {};
    return QStringLiteral("at %1 it is larger than the %2 megapixels a picture may have")
        .arg(sizeText(width, height), megapixels(budget));
}

bool readsAvif()
{
#ifdef KORVANE_HAVE_HEIF
    static const bool reads = [] {
#if LIBHEIF_HAVE_VERSION(1, 13, 0)
        // Where libheif's decoders are plugins, this loads them; the count it keeps is never
        // let down, so they stay for the process.
        heif_init(nullptr);
#endif
        return heif_have_decoder_for_format(heif_compression_AV1) != 0;
    }();
    return reads;
#else
    return false;
#endif
}

DecodedPicture decodeDevice(QIODevice *device, int largestSide, const PlanObserver &observer)
{
    if (!device->seek(0))
        return DecodedPicture::refused(damagedText());
    const QByteArray head = device->peek(64);
#ifdef KORVANE_HAVE_HEIF
    // HEIC first: Qt has no reader for it here, and a movie that starts the same way is none.
    if (looksLikeHeif(head))
        return decodeHeif(device, largestSide, observer);
#endif
    return readScaled(device, largestSide, observer);
}

DecodedPicture decodeBytes(const QByteArray &bytes, int largestSide, const PlanObserver &observer)
{
    QBuffer buffer;
    buffer.setData(bytes); // shared, not copied
    if (!buffer.open(QIODevice::ReadOnly))
        return DecodedPicture::refused(damagedText());
    return decodeDevice(&buffer, largestSide, observer);
}

DecodedPicture decodeFile(const QString &path, int largestSide, const PlanObserver &observer)
{
    QFile file;
    if (!openRegularFile(file, path))
        return DecodedPicture::refused(QFileInfo::exists(path)
                                           ? QStringLiteral("it is not a regular file")
                                           : QStringLiteral("the file is gone"));
    if (file.size() > maxFileBytes)
        return DecodedPicture::refused(
            QStringLiteral("the file is larger than %1 MB").arg(maxFileBytes / (1024 * 1024)));
    return decodeDevice(&file, largestSide, observer);
}

QImage fromBytes(const QByteArray &bytes, int largestSide)
{
    return decodeBytes(bytes, largestSide).image;
}

QImage fromFile(const QString &path, int largestSide)
{
    return decodeFile(path, largestSide).image;
}

} // namespace ImageDecode

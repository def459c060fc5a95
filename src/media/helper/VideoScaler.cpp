#include "VideoScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace {

// YUV whose samples span the full range: the old JPEG layouts say so by their name.
bool fullRange(const AVFrame *frame)
{
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

int swsColourSpace(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

} // namespace

VideoScaler::VideoScaler(int largestSide, int quarterTurns)
    : m_largestSide(largestSide), m_quarterTurns(quarterTurns)
{
}

VideoScaler::~VideoScaler()
{
    sws_freeContext(m_context);
}

QSize VideoScaler::shownSize(QSize size, int aspectNum, int aspectDen, int largestSide)
{
    double width = size.width();
    const double height = size.height();
    // Pixels that are not square (anamorphic video) are shown at their true shape.
    if (aspectNum > 0 && aspectDen > 0 && aspectNum != aspectDen)
        width = width * aspectNum / aspectDen;
    double scale = 1.0;
    if (largestSide > 0 && std::max(width, height) > largestSide)
        scale = largestSide / std::max(width, height);
    return QSize(std::max(1, int(std::lround(width * scale))),
                 std::max(1, int(std::lround(height * scale))));
}

QImage VideoScaler::turned(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    const QSize size = m_quarterTurns % 2 ? QSize(h, w) : QSize(w, h);
    // Into the last turned frame's pixels when they are free, as above.
    QImage out;
    if (m_turned.size() == size && m_turned.format() == image.format() && m_turned.isDetached())
        out = std::move(m_turned);
    else
        out = QImage(size, image.format());
    m_turned = QImage();
    if (out.isNull())
        return {};
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const auto *from = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            int tx = x;
            int ty = y;
            switch (m_quarterTurns) {
            case 1: // a quarter clockwise
                tx = h - 1 - y;
                ty = x;
                break;
            case 2:
                tx = w - 1 - x;
                ty = h - 1 - y;
                break;
            default: // three quarters
                tx = y;
                ty = w - 1 - x;
                break;
            }
            reinterpret_cast<quint32 *>(bits + ty * stride)[tx] = from[x];
        }
    }
    m_turned = out;
    return out;
}

QImage VideoScaler::picture(const AVFrame *frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return {};
    const auto format = AVPixelFormat(frame->format);
    const AVPixFmtDescriptor *layout = av_pix_fmt_desc_get(format);
    if (!layout)
        return {};
    // Turned a quarter, the frame's height is what is shown across: bound the sides as shown.
    const QSize shown =
        shownSize(QSize(frame->width, frame->height), frame->sample_aspect_ratio.num,
                  frame->sample_aspect_ratio.den, m_largestSide);
    const bool alpha = (layout->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // 32 bits a pixel as QImage holds it on this machine: ARGB in a native word.
    const AVPixelFormat target = AV_PIX_FMT_RGB32;
    m_context = sws_getCachedContext(m_context, frame->width, frame->height, format, shown.width(),
                                     shown.height(), target, SWS_AREA, nullptr, nullptr, nullptr);
    if (!m_context)
        return {};
    const int *from = sws_getCoefficients(swsColourSpace(frame->colorspace));
    sws_setColorspaceDetails(m_context, from, fullRange(frame) ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    const QImage::Format format32 = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // The last one's pixels when they are free (no copy of them is held): no fresh memory for
    // every frame of a played video.
    QImage image;
    if (m_picture.size() == shown && m_picture.format() == format32 && m_picture.isDetached())
        image = std::move(m_picture);
    else
        image = QImage(shown, format32);
    m_picture = QImage();
    if (image.isNull())
        return {};
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_context, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return {};
    m_picture = image;
    if (m_quarterTurns != 0)
        return turned(image);
    return image;
}

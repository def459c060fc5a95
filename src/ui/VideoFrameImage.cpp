#include "VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>

namespace {

struct FramePlanes
{
    const uchar *y = nullptr;
    const uchar *u = nullptr;
    const uchar *v = nullptr;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    int step = 1;   // bytes between chroma samples of one row (2 for interleaved NV12/NV21)
    int xShift = 1; // chroma is 1 << xShift pixels wide
    int yShift = 1; // and 1 << yShift rows high
};

uchar clampedChannel(double value)
{
    return uchar(std::clamp(value + 0.5, 0.0, 255.0));
}

QImage fromPlanes(const FramePlanes &planes, int width, int height, const QVideoFrameFormat &format)
{
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    // Red from V, blue from U, green from both (BT.601 or BT.709).
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double rv = 2 * (1 - kr);
    const double bu = 2 * (1 - kb);
    const double gu = bu * kb / (1 - kr - kb);
    const double gv = rv * kr / (1 - kr - kb);
    const double yScale = full ? 1.0 : 255.0 / 219.0;
    const double cScale = full ? 1.0 : 255.0 / 224.0;
    const double yOffset = full ? 0.0 : 16.0;

    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *yRow = planes.y + qsizetype(row) * planes.yStride;
        const uchar *uRow = planes.u + qsizetype(row >> planes.yShift) * planes.uStride;
        const uchar *vRow = planes.v + qsizetype(row >> planes.yShift) * planes.vStride;
        for (int x = 0; x < width; ++x) {
            const int c = (x >> planes.xShift) * planes.step;
            const double luma = (yRow[x] - yOffset) * yScale;
            const double cb = (uRow[c] - 128.0) * cScale;
            const double cr = (vRow[c] - 128.0) * cScale;
            out[x] = qRgb(clampedChannel(luma + rv * cr), clampedChannel(luma - gu * cb - gv * cr),
                          clampedChannel(luma + bu * cb));
        }
    }
    return image;
}

} // namespace

QImage VideoFrameImage::convert(const QVideoFrame &source)
{
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const QVideoFrameFormat format = frame.surfaceFormat();
    const int width = frame.width();
    const int height = frame.height();
    QImage image;
    FramePlanes planes;
    bool planar = true;
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12: {
        const bool yv12 = frame.pixelFormat() == QVideoFrameFormat::Format_YV12;
        planes = {frame.bits(0),
                  frame.bits(yv12 ? 2 : 1),
                  frame.bits(yv12 ? 1 : 2),
                  frame.bytesPerLine(0),
                  frame.bytesPerLine(yv12 ? 2 : 1),
                  frame.bytesPerLine(yv12 ? 1 : 2),
                  1,
                  1,
                  frame.pixelFormat() == QVideoFrameFormat::Format_YUV422P ? 0 : 1};
        break;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        const bool nv21 = frame.pixelFormat() == QVideoFrameFormat::Format_NV21;
        const uchar *chroma = frame.bits(1);
        planes = {frame.bits(0),
                  nv21 ? chroma + 1 : chroma,
                  nv21 ? chroma : chroma + 1,
                  frame.bytesPerLine(0),
                  frame.bytesPerLine(1),
                  frame.bytesPerLine(1),
                  2,
                  1,
                  1};
        break;
    }
    default:
        planar = false;
        break;
    }
    if (planar && planes.y && planes.u && planes.v) {
        image = fromPlanes(planes, width, height, format);
    } else if (const QImage::Format direct =
                   QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
               direct != QImage::Format_Invalid && frame.planeCount() == 1) {
        image = QImage(frame.bits(0), width, height, frame.bytesPerLine(0), direct).copy();
    }
    frame.unmap();
    if (image.isNull() && !planar)
        image = source.toImage();
    return image;
}

#include "ImageDecode.h"
#include "RatioReporter.h"
#include "TestHeif.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

// One thumbnail (160 pixels) of a progressive 7000 x 7000 JPEG, as the pictures grid asks for
// it, through the shared decoder, beside Qt's own reader decoding the same picture with no
// checks of ours, in the same run:
// - the ordinary picture: what counting its scans first adds to an ordinary decode;
// - the same picture with 20000 empty scans put before its end (each one decoded over the
//   whole picture by the decoder, 95 s of processor time for one thumbnail before the scans
//   were counted): the file is refused after the count, far sooner than the ordinary picture
//   decodes.
// And a phone's 48-megapixel picture (8064 x 6048) as HEIC with the thumbnail phones write
// into the file (320 pixels), beside the same picture as a JPEG, both through the shared
// decoder for one 160-pixel tile: the HEIC decoder takes the file's own thumbnail, the JPEG
// decoder reads an eighth of the picture (HEVC can't be decoded scaled: the whole picture
// took 9 to 13 s of processor time).
namespace {

constexpr int kSide = 7000;
constexpr int kThumbnail = 160;
constexpr int kEmptyScans = 20000;

struct Samples
{
    QByteArray ordinary;
    QByteArray manyScans;
};

const Samples &samples()
{
    static const Samples made = [] {
        Samples s;
        QImage image(kSide, kSide, QImage::Format_RGB32);
        for (int y = 0; y < kSide; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < kSide; ++x)
                line[x] = qRgb(x * 255 / kSide, y * 255 / kSide, ((x + y) / 40) % 2 ? 200 : 60);
        }
        QBuffer buffer(&s.ordinary);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(70);
        if (!writer.write(image) || !s.ordinary.endsWith("\xFF\xD9")) {
            s.ordinary.clear();
            return s;
        }
        // An empty scan: the first component's AC coefficients, and no data.
        const QByteArray scan = QByteArray::fromHex("FFDA0008010100013F00");
        s.manyScans = s.ordinary.chopped(2);
        for (int i = 0; i < kEmptyScans; ++i)
            s.manyScans += scan;
        s.manyScans += "\xFF\xD9";
        return s;
    }();
    return made;
}

void decodeWith(benchmark::State &state, const QByteArray &bytes, bool shared, bool expectPicture)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("no sample picture");
        return;
    }
    const CpuClock cpu;
    for (auto _ : state) {
        QImage image;
        if (shared) {
            image = ImageDecode::fromBytes(bytes, kThumbnail);
        } else {
            QByteArray copy = bytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAllocationLimit(int(ImageDecode::decodeBudget / (1024 * 1024)));
            reader.setScaledSize(reader.size().scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio));
            image = reader.read();
        }
        if (image.isNull() == expectPicture) {
            state.SkipWithError(expectPicture ? "the picture was not decoded"
                                              : "the picture of many scans was decoded");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations());
}

constexpr int kPhoneWidth = 8064;
constexpr int kPhoneHeight = 6048;

struct PhonePicture
{
    QByteArray heic;
    QByteArray jpeg;
};

QImage phoneImage()
{
    QImage image(kPhoneWidth, kPhoneHeight, QImage::Format_RGB32);
    for (int y = 0; y < kPhoneHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kPhoneWidth; ++x)
            line[x] = qRgb(x * 255 / kPhoneWidth, y * 255 / kPhoneHeight,
                           ((x / 50 + y / 50) % 2) ? 190 : 70);
    }
    return image;
}

const PhonePicture &phonePicture()
{
    static const PhonePicture made = [] {
        PhonePicture p;
        const QImage picture = phoneImage();
        QBuffer buffer(&p.jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        if (!writer.write(picture))
            p.jpeg.clear();
        // As a phone writes it: the picture and its own 320-pixel thumbnail.
        p.heic = heifBytes(picture, picture, 320, {}, true);
        return p;
    }();
    return made;
}

void decodePhone(benchmark::State &state, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("no sample picture (no HEVC encoder?)");
        return;
    }
    const CpuClock cpu;
    // libheif may decode on threads of its own.
    const ThreadMeter meter;
    for (auto _ : state) {
        const QImage image = ImageDecode::fromBytes(bytes, kThumbnail);
        if (image.isNull() || std::max(image.width(), image.height()) != kThumbnail) {
            state.SkipWithError("the tile was not made");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations());
}

void BM_SharedDecoderPhoneHeic(benchmark::State &state)
{
    decodePhone(state, phonePicture().heic);
}

void BM_SharedDecoderPhoneJpeg(benchmark::State &state)
{
    decodePhone(state, phonePicture().jpeg);
}

void BM_QtReaderOrdinary(benchmark::State &state)
{
    decodeWith(state, samples().ordinary, false, true);
}

void BM_SharedDecoderOrdinary(benchmark::State &state)
{
    decodeWith(state, samples().ordinary, true, true);
}

void BM_SharedDecoderManyScans(benchmark::State &state)
{
    decodeWith(state, samples().manyScans, true, false);
}

} // namespace

BENCHMARK(BM_QtReaderOrdinary)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SharedDecoderOrdinary)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SharedDecoderManyScans)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SharedDecoderPhoneHeic)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SharedDecoderPhoneJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The decoder's complaint about the empty scans, had it been asked to decode them.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg=false"));
    std::printf("sample: progressive JPEG of %d x %d, %lld bytes; with %d empty scans, %lld "
                "bytes\n",
                kSide, kSide, qint64(samples().ordinary.size()), kEmptyScans,
                qint64(samples().manyScans.size()));
    std::printf("sample: %d x %d picture, as HEIC with its own thumbnail %lld bytes, as JPEG "
                "%lld bytes\n",
                kPhoneWidth, kPhoneHeight, qint64(phonePicture().heic.size()),
                qint64(phonePicture().jpeg.size()));
    return runWithRatios(argc, argv,
                         {{"BM_SharedDecoderOrdinary", "BM_QtReaderOrdinary", "pictures"},
                          {"BM_SharedDecoderManyScans", "BM_QtReaderOrdinary", "pictures"},
                          {"BM_SharedDecoderPhoneHeic", "BM_SharedDecoderPhoneJpeg", "pictures"}});
}

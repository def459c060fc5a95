#include "RealMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace {

constexpr int kEncoderMs = 15 * 60 * 1000;

// A picture of a scene with the grain of a sensor (grain: the noise's amplitude), as the rows
// of a binary PPM, made as they are asked for.
class Scene
{
public:
    Scene(QSize size, int grain, quint32 seed) : m_size(size), m_grain(grain), m_state(seed | 1) {}

    [[nodiscard]] QByteArray header() const
    {
        return QByteArray("P6\n") + QByteArray::number(m_size.width()) + ' ' +
               QByteArray::number(m_size.height()) + "\n255\n";
    }

    // Row y: a sky-to-ground gradient, a few objects of flat colour with sharp edges, grain.
    [[nodiscard]] QByteArray row(int y)
    {
        const int w = m_size.width();
        const int h = m_size.height();
        QByteArray bytes(qsizetype(w) * 3, Qt::Uninitialized);
        auto *out = reinterpret_cast<uchar *>(bytes.data());
        for (int x = 0; x < w; ++x) {
            int r = 40 + 160 * y / h;
            int g = 90 + 100 * x / w;
            int b = 200 - 150 * y / h;
            // Objects: tiles of another colour every so often, as buildings and windows are.
            const int cellX = x * 24 / w;
            const int cellY = y * 16 / h;
            if ((cellX * 7 + cellY * 3) % 5 == 0) {
                r = (cellX * 37) % 256;
                g = (cellY * 59) % 256;
                b = ((cellX + cellY) * 23) % 256;
            }
            const int noise = m_grain > 0 ? int(next() % quint32(2 * m_grain + 1)) - m_grain : 0;
            out[3 * x] = uchar(std::clamp(r + noise, 0, 255));
            out[3 * x + 1] = uchar(std::clamp(g + noise, 0, 255));
            out[3 * x + 2] = uchar(std::clamp(b - noise, 0, 255));
        }
        return bytes;
    }

private:
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    QSize m_size;
    int m_grain;
    quint32 m_state;
};

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Runs program with arguments; with a scene, its rows go to the program's standard input.
// Empty when it ran well, else why not.
QString run(const QString &name, const QStringList &arguments, Scene *scene = nullptr, int rows = 0)
{
    const QString program = tool(name);
    if (program.isEmpty())
        return name + QStringLiteral(" is not installed");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!scene)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(kEncoderMs))
        return name + QStringLiteral(" did not start");
    if (scene) {
        process.write(scene->header());
        for (int y = 0; y < rows; ++y) {
            process.write(scene->row(y));
            // A few rows at a time in the pipe, not the whole picture in memory.
            while (process.bytesToWrite() > 4 * 1024 * 1024)
                process.waitForBytesWritten(kEncoderMs);
        }
        while (process.bytesToWrite() > 0 && process.waitForBytesWritten(kEncoderMs)) {
        }
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(kEncoderMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return name + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(process.readAll().right(400));
    return {};
}

// A scene written whole as a PPM file (for the video and screen encoders, which loop it).
QString writeScene(const QString &path, QSize size, int grain, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("can't write ") + path;
    Scene scene(size, grain, seed);
    file.write(scene.header());
    for (int y = 0; y < size.height(); ++y)
        file.write(scene.row(y));
    return file.error() == QFileDevice::NoError ? QString() : QStringLiteral("can't write ") + path;
}

// A JPEG of the scene as a camera writes it (4:2:0, quality 92), from cjpeg.
QString writeJpeg(const QString &path, QSize size, bool progressive, quint32 seed)
{
    Scene scene(size, 10, seed);
    QStringList arguments{QStringLiteral("-quality"), QStringLiteral("92")};
    if (progressive)
        arguments << QStringLiteral("-progressive");
    arguments << QStringLiteral("-outfile") << path;
    return run(QStringLiteral("cjpeg"), arguments, &scene, size.height());
}

// The arguments of ffmpeg up to its input, a picture its lavfi device makes (source).
QStringList lavfiArguments(const QString &source)
{
    return {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"),        QStringLiteral("lavfi"), QStringLiteral("-i"),
            source};
}

struct Clip
{
    QString name;
    QString file;
    QSize size;
    int fps = 30;
    QStringList video; // the encoder's arguments
    int quarterTurns = 0;
    QStringList extra;
};

// A tone as the second input, beside the picture given first, both kept, cut to seconds: a
// recording has sound.
QStringList soundBeside(const QString &seconds)
{
    return {QStringLiteral("-f"),   QStringLiteral("lavfi"),
            QStringLiteral("-i"),   QStringLiteral("sine=frequency=440:sample_rate=48000"),
            QStringLiteral("-map"), QStringLiteral("0:v"),
            QStringLiteral("-map"), QStringLiteral("1:a"),
            QStringLiteral("-t"),   seconds};
}

QStringList clipArguments(const QString &frame, const Clip &clip, const QString &out)
{
    QStringList arguments{QStringLiteral("-loglevel"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-loop"),
                          QStringLiteral("1"),
                          QStringLiteral("-framerate"),
                          QString::number(clip.fps),
                          QStringLiteral("-i"),
                          frame};
    arguments += soundBeside(QStringLiteral("1.1"));
    arguments += clip.video;
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-ac")
              << QStringLiteral("2");
    arguments += clip.extra;
    arguments << out;
    return arguments;
}

QStringList hevc(int keyint, bool tenBit)
{
    return {QStringLiteral("-pix_fmt"),
            tenBit ? QStringLiteral("yuv420p10le") : QStringLiteral("yuv420p"),
            QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-x265-params"),
            // Closed groups of pictures, each key frame standing alone, as phones write them.
            QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0:open-gop=0:qp=22:log-level=error")
                .arg(keyint),
            QStringLiteral("-tag:v"), QStringLiteral("hvc1")};
}

QList<Clip> clips()
{
    const QSize uhd(3840, 2160);
    const QSize fullHd(1920, 1080);
    return {
        {QStringLiteral("phone 4K60 HEVC 10-bit, key frame each second"),
         QStringLiteral("phone-4k60-hevc-10bit.mov"),
         uhd,
         60,
         hevc(60, true),
         0,
         {}},
        {QStringLiteral("phone 4K30 HEVC, key frame each second"),
         QStringLiteral("phone-4k30-hevc.mov"),
         uhd,
         30,
         hevc(30, false),
         0,
         {}},
        {QStringLiteral("phone 1080p60 HEVC"),
         QStringLiteral("phone-1080p60-hevc.mp4"),
         fullHd,
         60,
         hevc(60, false),
         0,
         {}},
        {QStringLiteral("camera 4K30 H.264"),
         QStringLiteral("camera-4k30-h264.mp4"),
         uhd,
         30,
         {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
          QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
          QStringLiteral("-crf"), QStringLiteral("20"), QStringLiteral("-g"), QStringLiteral("30"),
          QStringLiteral("-sc_threshold"), QStringLiteral("0")},
         0,
         {}},
        {QStringLiteral("phone 4K ProRes 422, every frame a key frame"),
         QStringLiteral("phone-4k24-prores.mov"),
         uhd,
         24,
         {QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p10le"), QStringLiteral("-c:v"),
          QStringLiteral("prores_ks"), QStringLiteral("-profile:v"), QStringLiteral("2")},
         0,
         {}},
        {QStringLiteral("phone 1080p30 HEVC held upright (turned a quarter)"),
         QStringLiteral("phone-portrait-1080p30-hevc.mp4"),
         fullHd,
         30,
         hevc(30, false),
         1,
         {}},
    };
}

struct Made
{
    // One thing made may need another first (a clip its frame), on the same thread.
    QRecursiveMutex lock;
    QHash<QString, QString> why; // by path: empty when made
};

Made &made()
{
    static Made m;
    return m;
}

// Makes path once per process with make(); why it could not be, else empty. A file made
// whole by an earlier process into the same folder (a bench's kept folder) is taken as it is:
// a mark beside it says it was finished.
QString once(const QString &path, const std::function<QString()> &make)
{
    QMutexLocker lock(&made().lock);
    if (const auto found = made().why.constFind(path); found != made().why.constEnd())
        return *found;
    const QString finished = path + QStringLiteral(".made");
    QString why;
    if (!QFileInfo::exists(finished) || QFileInfo(path).size() <= 0) {
        why = make();
        if (why.isEmpty() && QFileInfo(path).size() <= 0)
            why = QStringLiteral("nothing was written");
        if (why.isEmpty()) {
            QFile mark(finished);
            if (!mark.open(QIODevice::WriteOnly))
                why = QStringLiteral("can't write ") + finished;
        }
    }
    made().why.insert(path, why);
    return why;
}

} // namespace

QList<RealMediaFile> realMediaTable(const QString &folder, QStringList *missing)
{
    QDir().mkpath(folder);
    const auto at = [&folder](const QString &name) { return folder + u'/' + name; };
    QList<RealMediaFile> table;
    const auto add = [&](const QString &name, const QString &file, bool video, QSize size,
                         const std::function<QString()> &make, int quarterTurns = 0) {
        const QString path = at(file);
        const QString why = once(path, make);
        if (why.isEmpty())
            table.append({name, path, video, size, quarterTurns});
        else if (missing)
            missing->append(name + QStringLiteral(": ") + why);
    };

    // The clips, each from one frame of a scene (the encoders' own frames after the first are
    // cheap to make, and a still decodes its key frame whatever they hold).
    for (const Clip &clip : clips()) {
        const QString frame =
            at(QStringLiteral("frame-%1x%2.ppm").arg(clip.size.width()).arg(clip.size.height()));
        add(
            clip.name, clip.file, true, clip.size,
            [&] {
                QString why = once(frame, [&] { return writeScene(frame, clip.size, 8, 7); });
                if (!why.isEmpty())
                    return why;
                if (clip.quarterTurns == 0)
                    return run(QStringLiteral("ffmpeg"), clipArguments(frame, clip, at(clip.file)));
                // A phone held upright stores its frames lying and a turn in the track (the
                // one a copy of the stream is given here).
                const QString lying = at(QStringLiteral("lying-") + clip.file);
                why = run(QStringLiteral("ffmpeg"), clipArguments(frame, clip, lying));
                if (!why.isEmpty())
                    return why;
                return run(QStringLiteral("ffmpeg"),
                           {QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-y"), QStringLiteral("-i"), lying, QStringLiteral("-c"),
                            QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                            QStringLiteral("rotate=%1").arg(360 - 90 * clip.quarterTurns),
                            at(clip.file)});
            },
            clip.quarterTurns);
    }

    const QSize twelve(4032, 3024);
    const QSize fortyEight(8064, 6048);
    const QSize twoHundred(16320, 12240);
    add(QStringLiteral("JPEG 12 MP baseline"), QStringLiteral("jpeg-12mp-baseline.jpg"), false,
        twelve,
        [&] { return writeJpeg(at(QStringLiteral("jpeg-12mp-baseline.jpg")), twelve, false, 1); });
    add(QStringLiteral("JPEG 12 MP progressive"), QStringLiteral("jpeg-12mp-progressive.jpg"),
        false, twelve, [&] {
            return writeJpeg(at(QStringLiteral("jpeg-12mp-progressive.jpg")), twelve, true, 2);
        });
    add(QStringLiteral("JPEG 200 MP baseline"), QStringLiteral("jpeg-200mp-baseline.jpg"), false,
        twoHundred, [&] {
            return writeJpeg(at(QStringLiteral("jpeg-200mp-baseline.jpg")), twoHundred, false, 3);
        });
    // The same picture made progressive without decoding it (as a camera's own encoder would
    // have written it).
    add(QStringLiteral("JPEG 200 MP progressive"), QStringLiteral("jpeg-200mp-progressive.jpg"),
        false, twoHundred, [&] {
            const QString baseline = at(QStringLiteral("jpeg-200mp-baseline.jpg"));
            const QString why =
                once(baseline, [&] { return writeJpeg(baseline, twoHundred, false, 3); });
            if (!why.isEmpty())
                return why;
            return run(QStringLiteral("jpegtran"),
                       {QStringLiteral("-progressive"), QStringLiteral("-outfile"),
                        at(QStringLiteral("jpeg-200mp-progressive.jpg")), baseline});
        });

    // HEIC as phones write it: the picture and a thumbnail of its own.
    const auto heic = [&](QSize size, const QString &file, quint32 seed) {
        const QString source = at(file + QStringLiteral(".source.jpg"));
        const QString why = once(source, [&] { return writeJpeg(source, size, false, seed); });
        if (!why.isEmpty())
            return why;
        return run(QStringLiteral("heif-enc"),
                   {QStringLiteral("-q"), QStringLiteral("50"), QStringLiteral("-t"),
                    QStringLiteral("320"), QStringLiteral("-p"), QStringLiteral("preset=ultrafast"),
                    QStringLiteral("-o"), at(file), source});
    };
    add(QStringLiteral("HEIC 12 MP"), QStringLiteral("heic-12mp.heic"), false, twelve,
        [&] { return heic(twelve, QStringLiteral("heic-12mp.heic"), 4); });
    add(QStringLiteral("HEIC 48 MP"), QStringLiteral("heic-48mp.heic"), false, fortyEight,
        [&] { return heic(fortyEight, QStringLiteral("heic-48mp.heic"), 5); });
    // AVIF as phones and cameras export it: the same container, an AV1 picture.
    add(QStringLiteral("AVIF 12 MP"), QStringLiteral("avif-12mp.avif"), false, twelve, [&] {
        const QString source = at(QStringLiteral("avif-12mp.avif.source.jpg"));
        const QString why = once(source, [&] { return writeJpeg(source, twelve, false, 6); });
        if (!why.isEmpty())
            return why;
        return run(QStringLiteral("heif-enc"),
                   {QStringLiteral("-A"), QStringLiteral("-q"), QStringLiteral("50"),
                    QStringLiteral("-p"), QStringLiteral("speed=9"), QStringLiteral("-o"),
                    at(QStringLiteral("avif-12mp.avif")), source});
    });

    // Screens of 8K: less grain, larger flat parts.
    const QSize eightK(7680, 4320);
    const QString screen = at(QStringLiteral("screen-8k.ppm"));
    const auto fromScreen = [&](const QString &file, const QStringList &codec) {
        const QString why = once(screen, [&] { return writeScene(screen, eightK, 2, 9); });
        if (!why.isEmpty())
            return why;
        QStringList arguments{QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-y"), QStringLiteral("-i"), screen};
        arguments += codec;
        arguments << QStringLiteral("-frames:v") << QStringLiteral("1") << at(file);
        return run(QStringLiteral("ffmpeg"), arguments);
    };
    add(QStringLiteral("PNG 8K screenshot"), QStringLiteral("screen-8k.png"), false, eightK,
        [&] { return fromScreen(QStringLiteral("screen-8k.png"), {}); });
    add(QStringLiteral("WebP 8K"), QStringLiteral("screen-8k.webp"), false, eightK, [&] {
        return fromScreen(QStringLiteral("screen-8k.webp"),
                          {QStringLiteral("-c:v"), QStringLiteral("libwebp"),
                           QStringLiteral("-quality"), QStringLiteral("80")});
    });
    add(QStringLiteral("TIFF 8K"), QStringLiteral("screen-8k.tif"), false, eightK, [&] {
        return fromScreen(QStringLiteral("screen-8k.tif"),
                          {QStringLiteral("-c:v"), QStringLiteral("tiff"),
                           QStringLiteral("-compression_algo"), QStringLiteral("lzw")});
    });
    return table;
}

QString writeLongGroupClip(const QString &path, const LongGroupClip &clip)
{
    return once(path, [&] {
        // A moving test picture, so every frame holds data and costs a decoder what a camera's
        // does; sound beside it, as a recording has. One group of pictures longer than the
        // clip: its only key frame is its first.
        const int keyint = clip.fps * (clip.seconds + 1);
        QStringList arguments = lavfiArguments(QStringLiteral("testsrc2=size=%1x%2:rate=%3")
                                                   .arg(clip.size.width())
                                                   .arg(clip.size.height())
                                                   .arg(clip.fps));
        arguments += soundBeside(QString::number(clip.seconds));
        if (clip.hevcTenBit)
            arguments
                << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p10le")
                << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-preset")
                << QStringLiteral("ultrafast") << QStringLiteral("-x265-params")
                << QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0:log-level=error").arg(keyint)
                << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
        else
            arguments << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                      << QStringLiteral("-c:v") << QStringLiteral("libx264")
                      << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                      << QStringLiteral("-g") << QString::number(keyint)
                      << QStringLiteral("-keyint_min") << QString::number(keyint)
                      << QStringLiteral("-sc_threshold") << QStringLiteral("0");
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-ac")
                  << QStringLiteral("2") << path;
        return run(QStringLiteral("ffmpeg"), arguments);
    });
}

QString writeSparseKeyFrameClip(const QString &path, int seconds, bool withSound)
{
    const int fps = 30;
    // A moving test picture, so every frame holds data (as a camera's do) and a copy cut at
    // half its bytes is cut at about half its length.
    QStringList arguments =
        lavfiArguments(QStringLiteral("testsrc2=size=1280x720:rate=%1").arg(fps));
    if (withSound)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000")
                  << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map")
                  << QStringLiteral("1:a") << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-ac") << QStringLiteral("2");
    arguments << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p") << QStringLiteral("-c:v") << QStringLiteral("libx264")
              << QStringLiteral("-preset")
              << QStringLiteral("ultrafast")
              // One group of pictures longer than the clip.
              << QStringLiteral("-g") << QString::number(fps * seconds * 2)
              << QStringLiteral("-sc_threshold") << QStringLiteral("0")
              << QStringLiteral("-movflags") << QStringLiteral("+faststart") << path;
    return run(QStringLiteral("ffmpeg"), arguments);
}

QString writeSlideshowClip(const QString &path, int photos, int secondsEach)
{
    // One frame a photo, each a key frame, as a slideshow is exported.
    return run(QStringLiteral("ffmpeg"),
               lavfiArguments(QStringLiteral("testsrc2=size=640x480:rate=1/%1").arg(secondsEach)) +
                   QStringList{QStringLiteral("-frames:v"), QString::number(photos),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                               QStringLiteral("-c:v"), QStringLiteral("libx264"),
                               QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                               QStringLiteral("-g"), QStringLiteral("1"),
                               QStringLiteral("-movflags"), QStringLiteral("+faststart"), path});
}

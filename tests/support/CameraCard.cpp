#include "CameraCard.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace CameraCard {

QByteArray video(const QString &folder, int seconds, bool indexFirst, quint32 seed, QString *why)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *why = QStringLiteral("ffmpeg is not installed");
        return {};
    }
    const QString path = folder + QStringLiteral("/clip-%1-%2.mp4").arg(seed).arg(indexFirst);
    // Grain in every frame, so the frames are as large as a camera's.
    QStringList arguments = {
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=640x360:rate=30,noise=alls=%1:allf=t:all_seed=%2")
            .arg(24 + int(seed % 12))
            .arg(seed),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(300 + seed % 500),
        QStringLiteral("-t"),
        QString::number(seconds),
        QStringLiteral("-c:v"),
        QStringLiteral("libx264"),
        QStringLiteral("-preset"),
        QStringLiteral("ultrafast"),
        QStringLiteral("-g"),
        QStringLiteral("30"),
        QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"),
        QStringLiteral("-c:a"),
        QStringLiteral("aac"),
    };
    if (indexFirst)
        arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    arguments << path;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpeg, arguments);
    if (!process.waitForFinished(5 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *why = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(process.readAll());
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("ffmpeg wrote nothing");
        return {};
    }
    return file.readAll();
}

QByteArray photo(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u | 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state % 41) - 20;
            line[x] = qRgb(std::clamp(60 + 150 * y / height + grain, 0, 255),
                           std::clamp(int(seed * 37 % 200) + 50 * x / width + grain, 0, 255),
                           std::clamp(200 - 120 * y / height - grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

Image writtenOver(const QByteArray &old, const QList<QByteArray> &newer, double fraction)
{
    const auto clusterAfter = [](qint64 position) {
        return (position + kCluster - 1) / kCluster * kCluster;
    };
    Image image;
    image.oldWhole = old;
    image.old.offset = 4 * kCluster;
    image.bytes = QByteArray(image.old.offset, '\0') + old;
    qint64 at = clusterAfter(image.old.offset + qint64(double(old.size()) * fraction));
    image.old.bytes = old.left(at - image.old.offset);
    for (const QByteArray &file : newer) {
        if (image.bytes.size() < at + file.size())
            image.bytes.resize(at + file.size(), '\0');
        image.bytes.replace(at, file.size(), file);
        image.newer.append({at, file});
        at = clusterAfter(at + file.size());
    }
    image.bytes.resize(clusterAfter(image.bytes.size()) + kCluster, '\0');
    return image;
}

} // namespace CameraCard

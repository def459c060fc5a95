#include "VideoFrame.h"

#include "VideoFrameImage.h"

#include "Files.h"

#include <QEventLoop>
#include <QFile>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <optional>

namespace {

// However long a file takes to open and seek, a thumbnail isn't worth more than this.
constexpr int kTimeoutMs = 10000;

// The first frame shown from position (milliseconds) on; none when the player ends, fails or
// the time runs out first, or when the video is no longer than position. unreadable says the
// player refused the file itself, so no other position is worth a try.
std::optional<QImage> frameAt(const QString &path, qint64 position, bool &unreadable)
{
    QEventLoop loop;
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    std::optional<QImage> frame;
    bool started = false;

    QObject::connect(
        &player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
            switch (status) {
            case QMediaPlayer::LoadedMedia:
                if (started)
                    break;
                started = true;
                if (position > 0 && player.duration() > 0 && player.duration() <= position) {
                    loop.quit();
                    break;
                }
                if (position > 0)
                    player.setPosition(position);
                player.play();
                break;
            case QMediaPlayer::InvalidMedia:
                unreadable = true;
                loop.quit();
                break;
            case QMediaPlayer::EndOfMedia:
                loop.quit();
                break;
            default:
                break;
            }
        });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError) {
            unreadable = true;
            loop.quit();
        }
    });
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &shown) {
        if (frame || !shown.isValid())
            return;
        // A frame from before the seek landed is not the one asked for.
        if (shown.startTime() >= 0 && shown.startTime() < position * 1000 - 1000)
            return;
        QImage image = VideoFrameImage::convert(shown);
        if (image.isNull())
            return;
        frame = image;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    // The player may refuse a file inside setSource, before the loop runs: a quit asked for
    // then is lost, and the wait would last until the timeout.
    if (unreadable || player.mediaStatus() == QMediaPlayer::InvalidMedia) {
        unreadable = true;
        return std::nullopt;
    }
    loop.exec();
    player.stop();
    return frame;
}

} // namespace

void VideoFrame::chooseBackend()
{
    // Debian's GStreamer comes without decoders; FFmpeg's backend reads the usual formats. A
    // backend chosen by the user is kept. Done once, before the first player exists.
    static const bool chosen = [] {
#ifndef Q_OS_MACOS
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
        return true;
    }();
    Q_UNUSED(chosen);
}

QImage VideoFrame::grab(const QString &path, int largestSide)
{
    {
        QFile file;
        if (!openRegularFile(file, path))
            return {};
    }
    chooseBackend();
    bool unreadable = false;
    std::optional<QImage> frame = frameAt(path, 1000, unreadable);
    if (!frame && !unreadable)
        frame = frameAt(path, 0, unreadable);
    if (!frame || frame->isNull())
        return {};
    QImage image = frame->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (largestSide > 0 && std::max(image.width(), image.height()) > largestSide)
        image =
            image.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

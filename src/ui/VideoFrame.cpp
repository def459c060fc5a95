#include "VideoFrame.h"

#include "VideoFrameImage.h"

#include "Files.h"

#include <QEventLoop>
#include <QFile>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <optional>

namespace {

// However long a file takes to open and seek, a thumbnail isn't worth more than this.
constexpr int kTimeoutMs = 10000;

QString framePixelsRefusal(QSize size)
{
    return QStringLiteral("its frames of %1 × %2 pixels are larger than the %3 megapixels a "
                          "video still may have")
        .arg(size.width())
        .arg(size.height())
        .arg(VideoFrame::maxPixels / 1000000);
}

bool beyondBudget(QSize size)
{
    return size.isValid() && qint64(size.width()) * size.height() > VideoFrame::maxPixels;
}

// The size the player reports for the video before decoding it: its own, or its first video
// track's.
QSize declaredSize(const QMediaPlayer &player)
{
    QSize size = player.metaData().value(QMediaMetaData::Resolution).toSize();
    const QList<QMediaMetaData> tracks = player.videoTracks();
    for (const QMediaMetaData &track : tracks) {
        const QSize trackSize = track.value(QMediaMetaData::Resolution).toSize();
        if (trackSize.isValid() &&
            (!size.isValid() ||
             qint64(trackSize.width()) * trackSize.height() > qint64(size.width()) * size.height()))
            size = trackSize;
    }
    return size;
}

// The first frame shown from position (milliseconds) on; none when the player ends, fails or
// the time runs out first, or when the video is no longer than position. unreadable says the
// player refused the file itself, so no other position is worth a try; refusal, that the video
// is beyond the pixel budget.
std::optional<QImage> frameAt(const QString &path, qint64 position, bool &unreadable,
                              QString &refusal, const std::function<void(QSize)> &observer)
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
            case QMediaPlayer::LoadedMedia: {
                if (started)
                    break;
                started = true;
                const QSize size = declaredSize(player);
                if (observer && size.isValid())
                    observer(size);
                if (beyondBudget(size)) {
                    refusal = framePixelsRefusal(size);
                    loop.quit();
                    break;
                }
                if (position > 0 && player.duration() > 0 && player.duration() <= position) {
                    loop.quit();
                    break;
                }
                if (position > 0)
                    player.setPosition(position);
                player.play();
                break;
            }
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
        if (frame || !shown.isValid() || !refusal.isEmpty())
            return;
        // A stream that declared a smaller size: its frame is not converted.
        if (beyondBudget(shown.size())) {
            refusal = framePixelsRefusal(shown.size());
            player.stop();
            loop.quit();
            return;
        }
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

DecodedPicture VideoFrame::still(const QString &path, int largestSide,
                                 const std::function<void(QSize)> &observer)
{
    {
        QFile file;
        if (!openRegularFile(file, path))
            return DecodedPicture::refused(QStringLiteral("it is not a regular file"));
    }
    chooseBackend();
    bool unreadable = false;
    QString refusal;
    std::optional<QImage> frame = frameAt(path, 1000, unreadable, refusal, observer);
    if (!frame && !unreadable && refusal.isEmpty())
        frame = frameAt(path, 0, unreadable, refusal, observer);
    if (!refusal.isEmpty())
        return DecodedPicture::refused(refusal);
    if (unreadable)
        return DecodedPicture::refused(QStringLiteral("it is no video this app can read"), true);
    if (!frame || frame->isNull())
        return DecodedPicture::refused(QStringLiteral("no frame of it could be decoded"));
    QImage image = frame->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (largestSide > 0 && std::max(image.width(), image.height()) > largestSide)
        image =
            image.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    DecodedPicture still;
    still.image = image;
    return still;
}

QImage VideoFrame::grab(const QString &path, int largestSide)
{
    return still(path, largestSide).image;
}

#include "BackupVideoPlayer.h"

#include "VideoFrame.h"
#include "VideoFrameImage.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

BackupVideoPlayer::BackupVideoPlayer(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

BackupVideoPlayer::~BackupVideoPlayer()
{
    if (m_player)
        m_player->stop();
}

void BackupVideoPlayer::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_frame = QImage();
    m_ended = false;
    m_failed = false;
    update();
    if (!m_player) {
        VideoFrame::chooseBackend();
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_sink = new QVideoSink(this);
        m_player->setAudioOutput(m_audio);
        m_player->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            const QImage image = VideoFrameImage::convert(frame);
            if (image.isNull())
                return;
            m_frame = image;
            ++m_framesShown;
            emit frameShown();
            update();
        });
        connect(m_player, &QMediaPlayer::playbackStateChanged, this,
                &BackupVideoPlayer::stateChanged);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus status) {
                    const bool ended = status == QMediaPlayer::EndOfMedia;
                    const bool failed = status == QMediaPlayer::InvalidMedia;
                    if (ended != m_ended || failed != m_failed) {
                        m_ended = ended;
                        m_failed = failed;
                        emit stateChanged();
                    }
                });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
            if (error != QMediaPlayer::NoError && !m_failed) {
                m_failed = true;
                emit stateChanged();
            }
        });
        connect(m_player, &QMediaPlayer::positionChanged, this,
                &BackupVideoPlayer::positionChanged);
        connect(m_player, &QMediaPlayer::durationChanged, this,
                &BackupVideoPlayer::positionChanged);
    }
    m_player->stop();
    m_player->setSource(source);
    if (!source.isEmpty())
        m_player->play();
    emit sourceChanged();
    emit stateChanged();
}

bool BackupVideoPlayer::paused() const
{
    return !m_player || m_player->playbackState() != QMediaPlayer::PlayingState;
}

qint64 BackupVideoPlayer::position() const
{
    return m_player ? m_player->position() : 0;
}

qint64 BackupVideoPlayer::duration() const
{
    return m_player ? m_player->duration() : 0;
}

void BackupVideoPlayer::togglePause()
{
    if (!m_player || m_source.isEmpty())
        return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
    } else {
        if (m_ended)
            m_player->setPosition(0);
        m_player->play();
    }
}

void BackupVideoPlayer::seek(qint64 position)
{
    if (m_player)
        m_player->setPosition(position);
}

void BackupVideoPlayer::paint(QPainter *painter)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF drawn =
        QSizeF(m_frame.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_frame);
}

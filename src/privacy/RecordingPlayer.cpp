#include "RecordingPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

RecordingPlayer::RecordingPlayer(QObject *parent) : QObject(parent) {}

RecordingPlayer::~RecordingPlayer()
{
    if (m_player)
        m_player->stop();
}

void RecordingPlayer::setPlayingPath(const QString &path)
{
    if (m_playingPath == path)
        return;
    m_playingPath = path;
    emit playingPathChanged();
}

void RecordingPlayer::stop()
{
    if (m_player)
        m_player->stop();
    setPlayingPath(QString());
}

void RecordingPlayer::toggle(const QString &path)
{
    const bool wasPlaying = !m_playingPath.isEmpty() && m_playingPath == path;
    stop();
    if (wasPlaying)
        return;
    // A file that can't be read starts nothing and the row stays idle.
    if (!QFileInfo(path).isReadable())
        return;
    if (!m_player) {
        // Debian's GStreamer comes without decoders; FFmpeg's backend plays the formats
        // Voice Memos writes. A backend chosen by the user is kept.
#ifndef Q_OS_MACOS
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error error, const QString &) {
                    if (error != QMediaPlayer::NoError)
                        setPlayingPath(QString());
                });
    }
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    setPlayingPath(path);
}

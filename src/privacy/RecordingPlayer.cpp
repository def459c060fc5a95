#include "RecordingPlayer.h"

#include "Files.h"
#include "NativePath.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

RecordingPlayer::RecordingPlayer(QObject *parent) : QObject(parent) {}

RecordingPlayer::~RecordingPlayer()
{
    if (m_player)
        m_player->stop();
}

void RecordingPlayer::setPlayingKey(const QString &key)
{
    if (m_playingKey == key)
        return;
    m_playingKey = key;
    emit playingKeyChanged();
}

void RecordingPlayer::setNotice(const QString &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void RecordingPlayer::stop()
{
    if (m_sound) {
        m_sound(QUrl());
    } else if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_held.reset();
    setPlayingKey(QString());
}

void RecordingPlayer::toggle(const QUrl &file)
{
    const QByteArray native = NativePath::fromUrl(file);
    const QString key = native.isEmpty() ? QString() : NativePath::key(native);
    const bool wasPlaying = !m_playingKey.isEmpty() && m_playingKey == key;
    stop();
    if (wasPlaying || native.isEmpty())
        return;
    const QString path = QFile::decodeName(native);
    // A file that can't be read starts nothing and the row stays idle.
    QUrl source;
    if (NativePath::isText(native)) {
        if (!QFileInfo(path).isReadable())
            return;
        source = QUrl::fromLocalFile(path);
    } else {
#ifdef Q_OS_LINUX
        auto held = std::make_unique<QFile>();
        if (!openRegularFile(*held, native))
            return;
        source = QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(held->handle()));
        m_held = std::move(held);
#else
        return;
#endif
    }
    const bool started = m_sound ? m_sound(source) : playThroughBackend(source);
    if (!started) {
        m_held.reset();
        setNotice(QStringLiteral("This system has no sound output to play recordings on."));
        return;
    }
    setNotice(QString());
    setPlayingKey(key);
}

bool RecordingPlayer::playThroughBackend(const QUrl &source)
{
    if (!m_player) {
        // Debian's GStreamer comes without decoders; FFmpeg's backend plays the formats
        // Voice Memos writes. A backend chosen by the user is kept.
#ifndef Q_OS_MACOS
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
    }
    // The FFmpeg backend of this Qt writes its sound to a device that isn't there when the
    // system has no sound output, and the app goes down with it.
    if (QMediaDevices::audioOutputs().isEmpty())
        return false;
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error error, const QString &) {
                    if (error != QMediaPlayer::NoError)
                        setPlayingKey(QString());
                });
    }
    m_player->setSource(source);
    m_player->play();
    return true;
}

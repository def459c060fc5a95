#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QAudioSink;
class QIODevice;
class VideoPlayback;

// Inline playback of one video file: the frames drawn whole inside the item (letterboxed),
// with sound, started as soon as a source is set. Setting an empty source stops it. The video
// is decoded by a decoding process of its own (VideoPlayback), which hands back frames already
// scaled to the item and the sound as samples: nothing of the file is decoded in the app, and
// a file the process refuses or can't play says why (failure).
class BackupVideoPlayer : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // Not playing: paused, ended, failed or not started
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    // A start or a seek whose first frame or sound is still being decoded (a seek far past a
    // key frame decodes seconds of video before it shows one)
    Q_PROPERTY(bool waiting READ waiting NOTIFY stateChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    // Why it can't be played ("" while it plays or when it was not refused)
    Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY positionChanged)
    // Frames drawn so far (a test sees playback move)
    Q_PROPERTY(int framesShown READ framesShown NOTIFY frameShown)

public:
    explicit BackupVideoPlayer(QQuickItem *parent = nullptr);
    ~BackupVideoPlayer() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] bool paused() const { return !m_session || m_paused || m_ended || m_failed; }
    [[nodiscard]] bool waiting() const
    {
        return m_session && !m_clockRunning && !m_paused && !m_ended && !m_failed;
    }
    [[nodiscard]] bool ended() const { return m_ended; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString failure() const { return m_failure; }
    [[nodiscard]] qint64 position() const { return m_positionMs; }
    [[nodiscard]] qint64 duration() const { return m_durationMs; }
    [[nodiscard]] int framesShown() const { return m_framesShown; }

    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void seek(qint64 position);

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void stateChanged();
    void positionChanged();
    void frameShown();

private:
    void startAt(qint64 positionMs, bool paused);
    void endSession();
    void tick();
    void feedSound(qint64 clockMs);
    void startSound();
    void stopSound();
    [[nodiscard]] qint64 clockMs() const;
    [[nodiscard]] int frameSide() const;

    QUrl m_source;
    std::shared_ptr<VideoPlayback> m_session;
    QTimer m_ticks;
    // Where playing has got: clockBaseMs when the clock (re)started, plus the time since.
    QElapsedTimer m_clock;
    bool m_clockRunning = false;
    qint64 m_clockBaseMs = 0;
    qint64 m_startMs = 0;
    bool m_paused = false;
    QAudioSink *m_sound = nullptr;
    QIODevice *m_soundOut = nullptr;
    QByteArray m_soundWaiting;
    QImage m_frame;
    std::optional<qint64> m_frameAtMs; // the time of m_frame, once this session showed one
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    bool m_ended = false;
    bool m_failed = false;
    QString m_failure;
    int m_framesShown = 0;
};

#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// Inline playback of one video file: the frames drawn whole inside the item (letterboxed),
// with sound, started as soon as a source is set. Setting an empty source stops it.
class BackupVideoPlayer : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY positionChanged)
    // Frames drawn so far (a test sees playback move)
    Q_PROPERTY(int framesShown READ framesShown NOTIFY frameShown)

public:
    explicit BackupVideoPlayer(QQuickItem *parent = nullptr);
    ~BackupVideoPlayer() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] bool paused() const;
    [[nodiscard]] bool ended() const { return m_ended; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] qint64 position() const;
    [[nodiscard]] qint64 duration() const;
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
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoSink *m_sink = nullptr;
    QUrl m_source;
    QImage m_frame;
    bool m_ended = false;
    bool m_failed = false;
    int m_framesShown = 0;
};

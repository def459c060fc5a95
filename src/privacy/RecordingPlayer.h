#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QAudioOutput;
class QMediaPlayer;

// Plays one recording at a time in place. The player is made on the first play, so a
// screen that plays nothing never starts the media backend.
class RecordingPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The path of the recording that is playing; empty when idle. The end of the sound
    // leaves it set, so the row keeps its stop symbol until pressed.
    Q_PROPERTY(QString playingPath READ playingPath NOTIFY playingPathChanged)

public:
    explicit RecordingPlayer(QObject *parent = nullptr);
    ~RecordingPlayer() override;

    [[nodiscard]] QString playingPath() const { return m_playingPath; }

    // Stops the playing recording; plays the given one when it was not the one playing.
    Q_INVOKABLE void toggle(const QString &path);
    Q_INVOKABLE void stop();

signals:
    void playingPathChanged();

private:
    void setPlayingPath(const QString &path);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QString m_playingPath;
};

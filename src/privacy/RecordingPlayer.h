#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAudioOutput;
class QFile;
class QMediaPlayer;

// Plays one recording at a time in place. The player is made on the first play, so a
// screen that plays nothing never starts the media backend.
class RecordingPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The path of the recording that is playing, as the recording's path shows it (bad bytes
    // written out); empty when idle. The end of the sound leaves it set, so the row keeps its
    // stop symbol until pressed.
    Q_PROPERTY(QString playingPath READ playingPath NOTIFY playingPathChanged)

public:
    explicit RecordingPlayer(QObject *parent = nullptr);
    ~RecordingPlayer() override;

    [[nodiscard]] QString playingPath() const { return m_playingPath; }

    // Stops the playing recording; plays the given one when it was not the one playing.
    // file is a local file address that carries every byte of the name (Recording::url).
    Q_INVOKABLE void toggle(const QUrl &file);
    Q_INVOKABLE void stop();

signals:
    void playingPathChanged();

private:
    void setPlayingPath(const QString &path);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QString m_playingPath;
    // A recording whose name is not text, held open while it plays: the player reaches it
    // through this descriptor, never through a text path that would name a look-alike.
    std::unique_ptr<QFile> m_held;
};

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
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

    // The recording that is playing, as its key (Recording::key, from the bytes of its path:
    // two names that read alike are still two recordings); empty when idle. The end of the
    // sound leaves it set, so the row keeps its stop symbol until pressed.
    Q_PROPERTY(QString playingKey READ playingKey NOTIFY playingKeyChanged)
    // Why the last press played nothing (no sound output on this system); empty otherwise.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // What sounds a recording: handed the source to play, or an empty address to stop;
    // false when it could not start.
    using Sound = std::function<bool(const QUrl &source)>;

    explicit RecordingPlayer(QObject *parent = nullptr);
    ~RecordingPlayer() override;

    [[nodiscard]] QString playingKey() const { return m_playingKey; }
    [[nodiscard]] QString notice() const { return m_notice; }
    // Puts a stand-in in place of the media backend, for tests.
    void setSoundForTesting(Sound sound) { m_sound = std::move(sound); }

    // Stops the playing recording; plays the given one when it was not the one playing.
    // file is a local file address that carries every byte of the name (Recording::url).
    Q_INVOKABLE void toggle(const QUrl &file);
    Q_INVOKABLE void stop();

signals:
    void playingKeyChanged();
    void noticeChanged();

private:
    void setPlayingKey(const QString &key);
    void setNotice(const QString &notice);
    // Starts the media backend on source; false when there is nothing to play it on.
    bool playThroughBackend(const QUrl &source);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QString m_playingKey;
    QString m_notice;
    Sound m_sound;
    // A recording whose name is not text, held open while it plays: the player reaches it
    // through this descriptor, never through a text path that would name a look-alike.
    std::unique_ptr<QFile> m_held;
};

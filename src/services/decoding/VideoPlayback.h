#pragma once

#include "DecodeWorkers.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <optional>

class HelperProcess;

// A video played by a decoding process of its own (korvane-decode, under the same limits as the
// others): the app hands it the file and receives frames already scaled to the view and sound
// as plain samples; no frame is decoded in the app. Everything that waits (opening the file,
// the process, its messages) runs on a thread of its own; the calls below return at once and
// are meant for the GUI thread, which polls what has arrived. At most a second of the video
// and a bounded number of bytes is held ahead of where playing has got (setClock): the process
// then waits for the app, so decoding keeps the video's pace. Stopping (or the last owner
// letting go) ends the process; the thread reaps it.
class VideoPlayback
{
public:
    struct Frame
    {
        qint64 atMs = 0;
        QImage image;
    };
    struct Sound
    {
        qint64 atMs = 0;
        QByteArray samples; // DecodeProtocol's sound: 16-bit, stereo, interleaved
    };
    struct State
    {
        bool known = false; // the facts below have come
        qint64 lengthMs = 0;
        QSize size;
        bool hasAudio = false;
        bool finished = false; // nothing more will come (the end, or a refusal)
        QString why;           // finished without playing to the end: why
        // What the process said playing may take (its last word) and, at the end, what it took.
        std::optional<DecodeBudget::Allowance> allowance;
        std::optional<DecodeBudget::Allowance> spent;
    };

    // What may be held ahead of where playing has got.
    static constexpr qint64 aheadMs = 1000;
    static constexpr qint64 aheadBytes = qint64(48) * 1024 * 1024;

    // Plays path from startMs, its frames at most largestSide on their longer side, with the
    // program and limits of settings.
    [[nodiscard]] static std::shared_ptr<VideoPlayback>
    start(const QString &path, int largestSide, qint64 startMs,
          const DecodeWorkers::Settings &settings);
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback &) = delete;
    VideoPlayback &operator=(const VideoPlayback &) = delete;

    [[nodiscard]] State state() const;
    // The newest frame due by clockMs; the ones before it are dropped. None when no frame is
    // due that was not taken before.
    [[nodiscard]] std::optional<Frame> frameDue(qint64 clockMs);
    // The time of the first frame or sound waiting; none while nothing waits.
    [[nodiscard]] std::optional<qint64> firstWaitingMs() const;
    // Sound that starts before untilMs, in order, taken.
    [[nodiscard]] QList<Sound> takeSound(qint64 untilMs);
    // The first frame waiting, whatever its time, taken (what a seek while paused shows).
    [[nodiscard]] std::optional<Frame> takeFirstFrame();
    // Nothing more waits and nothing more will come.
    [[nodiscard]] bool drained() const;
    // Once drained, the state it ended in, read together with the drain under one lock: a
    // state read before the check may predate the end and its why.
    [[nodiscard]] std::optional<State> drainedState() const;
    // Where playing has got: what is held ahead is counted from here.
    void setClock(qint64 clockMs);
    // The process playing it (0 before it started or after it ended).
    [[nodiscard]] qint64 processId() const;

    // Ends the process; no more frames come. Returns at once.
    void stop();

    // The threads the sessions run on (one each for its whole life).
    [[nodiscard]] static class QThreadPool *threads();

private:
    VideoPlayback(QString path, int largestSide, qint64 startMs, DecodeWorkers::Settings settings);
    void run();
    // Waits while enough is held ahead; false once stopped.
    bool waitForRoom();
    void finish(const QString &why);

    const QString m_path;
    const int m_largestSide;
    const qint64 m_startMs;
    const DecodeWorkers::Settings m_settings;

    mutable QMutex m_lock;
    QWaitCondition m_room;
    State m_state;
    QList<Frame> m_frames;
    QList<Sound> m_sound;
    qint64 m_heldBytes = 0;
    qint64 m_clockMs = 0;
    bool m_stopped = false;
    HelperProcess *m_process = nullptr; // while running, under m_lock
};

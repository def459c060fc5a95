#include "BackupVideoPlayer.h"

#include "DecodeProtocol.h"
#include "DecodeWorkers.h"
#include "OutsideDecode.h"
#include "VideoPlayback.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

namespace {

// How often the shown frame and the sound are brought up to where playing has got.
constexpr int kTickMs = 10;
// Sound this late is dropped, so a pause in what arrived doesn't leave the sound behind.
constexpr qint64 kLateSoundMs = 200;
// Sound handed to the device ahead of where playing has got; the device's buffer is kept as
// short, so the sound lags the picture no more than that.
constexpr qint64 kSoundAheadMs = 100;
// The frames' longer side when the item has no size yet; and the largest asked for.
constexpr int kDefaultSide = 1600;
constexpr int kLargestSide = 3840;

constexpr qint64 bytesPerMs()
{
    return qint64(DecodeProtocol::soundRate) * DecodeProtocol::soundChannels * 2 / 1000;
}

} // namespace

BackupVideoPlayer::BackupVideoPlayer(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_ticks.setInterval(kTickMs);
    m_ticks.setTimerType(Qt::PreciseTimer);
    connect(&m_ticks, &QTimer::timeout, this, &BackupVideoPlayer::tick);
}

BackupVideoPlayer::~BackupVideoPlayer()
{
    endSession();
}

void BackupVideoPlayer::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_frame = QImage();
    update();
    endSession();
    m_ended = false;
    m_failed = false;
    m_failure.clear();
    m_positionMs = 0;
    m_durationMs = 0;
    if (!source.isEmpty())
        startAt(0, false);
    emit sourceChanged();
    emit stateChanged();
    emit positionChanged();
}

int BackupVideoPlayer::frameSide() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int side = int(std::max(width(), height()) * ratio);
    return side > 0 ? std::min(side, kLargestSide) : kDefaultSide;
}

void BackupVideoPlayer::startAt(qint64 positionMs, bool paused)
{
    endSession();
    m_startMs = std::max<qint64>(positionMs, 0);
    m_frameAtMs.reset();
    m_clockBaseMs = m_startMs;
    m_clockRunning = false;
    m_paused = paused;
    m_ended = false;
    m_failed = false;
    m_failure.clear();
    const QString path = m_source.toLocalFile();
    m_session = VideoPlayback::start(path, frameSide(), m_startMs,
                                     OutsideDecode::currentWorkers().settings());
    m_ticks.start();
}

void BackupVideoPlayer::endSession()
{
    m_ticks.stop();
    stopSound();
    // Letting go ends its process; the session's own thread reaps it.
    m_session.reset();
    m_clockRunning = false;
}

qint64 BackupVideoPlayer::clockMs() const
{
    return m_clockBaseMs + (m_clockRunning && !m_paused ? m_clock.elapsed() : 0);
}

void BackupVideoPlayer::tick()
{
    if (!m_session)
        return;
    const VideoPlayback::State state = m_session->state();
    if (state.known && state.lengthMs != m_durationMs) {
        m_durationMs = state.lengthMs;
        emit positionChanged();
    }
    // The clock starts with the first frame or sound to show, not while the process opens the
    // file and finds its place.
    if (!m_clockRunning && !m_paused) {
        std::optional<qint64> first = m_session->firstWaitingMs();
        // Resumed on the frame a seek while paused showed: the clock goes on from there.
        if (!first && m_frameAtMs)
            first = *m_frameAtMs;
        if (first) {
            m_clockBaseMs = std::max(m_startMs, *first);
            m_clock.start();
            m_clockRunning = true;
            if (state.hasAudio)
                startSound();
            emit stateChanged(); // no longer waiting
        }
    }
    const qint64 clock = clockMs();
    m_session->setClock(clock);
    // Paused where a seek took it: the first frame from there shows, the clock stays still.
    std::optional<VideoPlayback::Frame> frame = m_paused && !m_clockRunning && !m_frameAtMs
                                                    ? m_session->takeFirstFrame()
                                                    : m_session->frameDue(clock);
    if (frame) {
        m_frame = frame->image;
        m_frameAtMs = frame->atMs;
        ++m_framesShown;
        emit frameShown();
        update();
    }
    feedSound(clock);
    // The end and its why, read with the drain itself: a state read before it may predate
    // the end (a cut file read as played to its end).
    const std::optional<VideoPlayback::State> drained = m_session->drainedState();
    // The bar stands at the frame shown, so it waits with the frames when decoding lags; a
    // video of sound alone stands where playing has got, and so does the last frame while it
    // lasts.
    std::optional<qint64> shownAt = m_frameAtMs;
    const bool followsClock = (state.known && !state.size.isValid()) || drained;
    if (m_clockRunning && followsClock)
        shownAt = std::max(shownAt.value_or(clock), clock);
    if (shownAt && m_durationMs > 0)
        shownAt = std::min(*shownAt, m_durationMs);
    if (shownAt && *shownAt != m_positionMs) {
        m_positionMs = *shownAt;
        emit positionChanged();
    }
    if (!drained)
        return;
    // Played to its end: the last frame (a slideshow's photo lasts seconds) shows until the
    // file's length has passed. A stop short of it (a cut, a refusal) is said at once.
    if (drained->why.isEmpty() && (m_clockRunning || m_paused) && clock < m_durationMs)
        return;
    m_ticks.stop();
    stopSound();
    m_clockBaseMs = clock;
    m_clockRunning = false;
    if (drained->why.isEmpty()) {
        m_ended = true;
        if (m_durationMs > 0 && m_positionMs != m_durationMs) {
            m_positionMs = m_durationMs;
            emit positionChanged();
        }
    } else {
        m_failed = true;
        m_failure = drained->why;
    }
    emit stateChanged();
}

void BackupVideoPlayer::startSound()
{
    stopSound();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(DecodeProtocol::soundRate);
    format.setChannelCount(DecodeProtocol::soundChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    m_sound = new QAudioSink(device, format, this);
    m_sound->setBufferSize(int(kSoundAheadMs * bytesPerMs()));
    m_soundOut = m_sound->start();
    if (!m_soundOut)
        stopSound();
}

void BackupVideoPlayer::stopSound()
{
    if (m_sound) {
        m_sound->stop();
        m_sound->deleteLater();
    }
    m_sound = nullptr;
    m_soundOut = nullptr;
    m_soundWaiting.clear();
}

void BackupVideoPlayer::feedSound(qint64 clockMs)
{
    if (!m_clockRunning)
        return;
    // Taken whether or not there is a device: what is held ahead is bounded.
    const QList<VideoPlayback::Sound> sound = m_session->takeSound(clockMs + kSoundAheadMs);
    if (!m_soundOut)
        return;
    for (const VideoPlayback::Sound &piece : sound) {
        const qint64 lengthMs = piece.samples.size() / bytesPerMs();
        if (piece.atMs + lengthMs < clockMs - kLateSoundMs)
            continue;
        m_soundWaiting += piece.samples;
    }
    // At most what the device takes now; the rest waits for the next tick, within bounds.
    const qint64 room = std::min<qint64>(m_sound->bytesFree(), m_soundWaiting.size());
    if (room > 0) {
        const qint64 written = m_soundOut->write(m_soundWaiting.constData(), room);
        if (written > 0)
            m_soundWaiting.remove(0, written);
    }
    const qint64 most = 2 * VideoPlayback::aheadMs * bytesPerMs();
    if (m_soundWaiting.size() > most)
        m_soundWaiting.remove(0, m_soundWaiting.size() - most);
}

void BackupVideoPlayer::togglePause()
{
    if (m_source.isEmpty())
        return;
    if (!m_session || m_ended || m_failed) {
        startAt(0, false);
        emit stateChanged();
        return;
    }
    if (m_paused) {
        m_paused = false;
        if (m_clockRunning)
            m_clock.start();
        if (m_sound)
            m_sound->resume();
    } else {
        m_clockBaseMs = clockMs();
        m_paused = true;
        if (m_sound)
            m_sound->suspend();
    }
    emit stateChanged();
}

void BackupVideoPlayer::seek(qint64 position)
{
    if (m_source.isEmpty())
        return;
    // A seek while paused shows the frame there and stays paused.
    startAt(position, m_paused && !m_ended && !m_failed);
    m_positionMs = m_startMs;
    emit positionChanged();
    emit stateChanged();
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

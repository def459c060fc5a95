#include "VideoPlayback.h"

#include "DecodeBudget.h"
#include "DecodeProtocol.h"
#include "DescriptorPassing.h"
#include "HelperProcess.h"
#include "ImageDecode.h"
#include "OutsideDecode.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcVideoPlayback, "korvane.playback", QtInfoMsg)

namespace {

// How often a wait for the process looks whether playing was stopped.
constexpr int kStopLookMs = 100;

// The most bytes one message of a played video may hold: a frame of the size asked for, or
// sound, or a refusal's text.
qint64 messageBound(int largestSide)
{
    const qint64 side = largestSide > 0 ? largestSide : 0;
    const qint64 picture = side > 0 ? 64 + side * side * 4 : 64 + ImageDecode::maxPixels * 4;
    return std::max({qint64(64) * 1024, picture, 64 + DecodeProtocol::maxSoundBytes});
}

} // namespace

QThreadPool *VideoPlayback::threads()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        // One a viewer that plays; a few at most, however many viewers were opened and closed
        // while an old session still reaps its process.
        made->setMaxThreadCount(4);
        return made;
    }();
    return pool;
}

VideoPlayback::VideoPlayback(QString path, int largestSide, qint64 startMs,
                             DecodeWorkers::Settings settings)
    : m_path(std::move(path)), m_largestSide(std::max(largestSide, 0)),
      m_startMs(std::max<qint64>(startMs, 0)), m_settings(std::move(settings))
{
    m_clockMs = m_startMs;
}

VideoPlayback::~VideoPlayback() = default;

std::shared_ptr<VideoPlayback> VideoPlayback::start(const QString &path, int largestSide,
                                                    qint64 startMs,
                                                    const DecodeWorkers::Settings &settings)
{
    std::shared_ptr<VideoPlayback> session(new VideoPlayback(path, largestSide, startMs, settings));
    threads()->start([session] { session->run(); });
    // The owners' handle: when the last one lets go, playing stops; the thread keeps the
    // session itself until it has reaped the process.
    return std::shared_ptr<VideoPlayback>(session.get(),
                                          [session](VideoPlayback *) { session->stop(); });
}

VideoPlayback::State VideoPlayback::state() const
{
    QMutexLocker lock(&m_lock);
    return m_state;
}

std::optional<VideoPlayback::Frame> VideoPlayback::frameDue(qint64 clockMs)
{
    QMutexLocker lock(&m_lock);
    qsizetype due = -1;
    for (qsizetype i = 0; i < m_frames.size() && m_frames.at(i).atMs <= clockMs; ++i)
        due = i;
    if (due < 0)
        return std::nullopt;
    Frame frame = m_frames.at(due);
    for (qsizetype i = 0; i <= due; ++i)
        m_heldBytes -= m_frames.at(i).image.sizeInBytes();
    m_frames.remove(0, due + 1);
    m_room.wakeAll();
    return frame;
}

std::optional<qint64> VideoPlayback::firstWaitingMs() const
{
    QMutexLocker lock(&m_lock);
    std::optional<qint64> first;
    if (!m_frames.isEmpty())
        first = m_frames.first().atMs;
    if (!m_sound.isEmpty())
        first = std::min(first.value_or(m_sound.first().atMs), m_sound.first().atMs);
    return first;
}

QList<VideoPlayback::Sound> VideoPlayback::takeSound(qint64 untilMs)
{
    QMutexLocker lock(&m_lock);
    QList<Sound> taken;
    while (!m_sound.isEmpty() && m_sound.first().atMs < untilMs) {
        m_heldBytes -= m_sound.first().samples.size();
        taken.append(m_sound.takeFirst());
    }
    if (!taken.isEmpty())
        m_room.wakeAll();
    return taken;
}

std::optional<VideoPlayback::Frame> VideoPlayback::takeFirstFrame()
{
    QMutexLocker lock(&m_lock);
    if (m_frames.isEmpty())
        return std::nullopt;
    Frame frame = m_frames.takeFirst();
    m_heldBytes -= frame.image.sizeInBytes();
    m_room.wakeAll();
    return frame;
}

bool VideoPlayback::drained() const
{
    return drainedState().has_value();
}

std::optional<VideoPlayback::State> VideoPlayback::drainedState() const
{
    QMutexLocker lock(&m_lock);
    if (!m_state.finished || !m_frames.isEmpty() || !m_sound.isEmpty())
        return std::nullopt;
    return m_state;
}

void VideoPlayback::setClock(qint64 clockMs)
{
    QMutexLocker lock(&m_lock);
    if (clockMs > m_clockMs) {
        m_clockMs = clockMs;
        m_room.wakeAll();
    }
}

qint64 VideoPlayback::processId() const
{
    QMutexLocker lock(&m_lock);
    return m_process ? m_process->processId() : 0;
}

void VideoPlayback::stop()
{
    QMutexLocker lock(&m_lock);
    m_stopped = true;
    if (m_process)
        m_process->kill();
    m_room.wakeAll();
}

bool VideoPlayback::waitForRoom()
{
    QMutexLocker lock(&m_lock);
    for (;;) {
        if (m_stopped)
            return false;
        qint64 last = m_startMs;
        if (!m_frames.isEmpty())
            last = std::max(last, m_frames.last().atMs);
        if (!m_sound.isEmpty())
            last = std::max(last, m_sound.last().atMs);
        if (m_heldBytes <= aheadBytes && last <= m_clockMs + aheadMs)
            return true;
        m_room.wait(&m_lock, kStopLookMs);
    }
}

void VideoPlayback::finish(const QString &why)
{
    QMutexLocker lock(&m_lock);
    if (m_state.finished)
        return;
    m_state.finished = true;
    // A stop asked for is no failure.
    m_state.why = m_stopped ? QString() : why;
}

void VideoPlayback::run()
{
    QString why;
    const int fd = OutsideDecode::openRegular(m_path, &why);
    if (fd < 0)
        return finish(why);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    const QString cantStart =
        QStringLiteral("the video decoder (korvane-decode) could not be started");
    if (m_settings.program.isEmpty())
        return finish(cantStart);
    QString error;
    std::unique_ptr<HelperProcess> process = HelperProcess::start(
        m_settings.program, DecodeBudget::arguments(m_settings.limits), &error);
    if (!process) {
        qCWarning(lcVideoPlayback).noquote()
            << "could not start the decoding helper"
            << DecodeWorkers::notStartedText(m_settings, error);
        return finish(cantStart);
    }
    {
        QMutexLocker lock(&m_lock);
        if (m_stopped)
            return finish({});
        m_process = process.get();
    }
    const auto release = qScopeGuard([this, &process] {
        {
            QMutexLocker lock(&m_lock);
            m_process = nullptr;
        }
        process.reset(); // ended and reaped here, never on the GUI thread
    });

    DecodeProtocol::Request request;
    request.kind = DecodeProtocol::Kind::Play;
    request.largestSide = m_largestSide;
    request.startMs = m_startMs;
    const QByteArray body = DecodeProtocol::encodeRequest(request);
    const QByteArray message = DecodeProtocol::lengthPrefix(body.size()) + body;
    const int socket = process->socket();
    std::optional<DecodeBudget::Allowance> allowance;
    const auto ended = [&] {
        process->kill();
        const int status = process->wait();
        finish(DecodeWorkers::endedText(request, status, false, allowance));
    };
    if (!DescriptorPassing::send(socket, message.constData(), size_t(message.size()), fd))
        return ended();

    // Reads count bytes, looking whether playing was stopped meanwhile.
    const auto readExactly = [&](QByteArray &bytes, qint64 count) {
        bytes.resize(qsizetype(count));
        qint64 have = 0;
        while (have < count) {
            {
                QMutexLocker lock(&m_lock);
                if (m_stopped)
                    return false;
            }
            pollfd ready = {socket, POLLIN, 0};
            const int polled = ::poll(&ready, 1, kStopLookMs);
            if (polled < 0 && errno != EINTR)
                return false;
            if (polled <= 0)
                continue;
            const ssize_t got =
                ::recv(socket, bytes.data() + have, size_t(count - have), MSG_DONTWAIT);
            if (got == 0)
                return false;
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return false;
            }
            have += got;
        }
        return true;
    };

    const qint64 bound = messageBound(m_largestSide);
    for (;;) {
        QByteArray prefix;
        if (!readExactly(prefix, 4))
            return ended();
        const std::optional<qint64> length = DecodeProtocol::messageLength(prefix);
        QByteArray bytes;
        if (!length || *length > bound || !readExactly(bytes, *length)) {
            if (length && *length <= bound)
                return ended();
            return finish(QStringLiteral("the decoder gave no answer that can be read"));
        }
        std::optional<DecodeProtocol::Answer> answer =
            DecodeProtocol::decodeAnswer(bytes, request, ImageDecode::maxPixels);
        if (!answer)
            return finish(QStringLiteral("the decoder gave no answer that can be read"));
        using Type = DecodeProtocol::Answer::Type;
        switch (answer->type) {
        case Type::Allowance: {
            allowance = DecodeBudget::Allowance{answer->cpuMs, answer->memoryBytes};
            QMutexLocker lock(&m_lock);
            m_state.allowance = allowance;
            break;
        }
        case Type::Spent: {
            QMutexLocker lock(&m_lock);
            m_state.spent = DecodeBudget::Allowance{answer->cpuMs, answer->memoryBytes};
            break;
        }
        case Type::VideoInfo: {
            QMutexLocker lock(&m_lock);
            m_state.known = true;
            m_state.lengthMs = answer->atMs;
            m_state.size = answer->size;
            m_state.hasAudio = answer->hasAudio;
            break;
        }
        case Type::Frame: {
            if (!waitForRoom())
                return finish({});
            QMutexLocker lock(&m_lock);
            m_heldBytes += answer->image.sizeInBytes();
            m_frames.append({answer->atMs, answer->image});
            break;
        }
        case Type::Sound: {
            if (!waitForRoom())
                return finish({});
            QMutexLocker lock(&m_lock);
            m_heldBytes += answer->sound.size();
            m_sound.append({answer->atMs, answer->sound});
            break;
        }
        case Type::End:
            return finish({});
        case Type::Refused:
            return finish(answer->why);
        default:
            break;
        }
    }
}

#include "VideoPlay.h"

#include "DecodeProtocol.h"
#include "DecodedPicture.h"
#include "HelperLimits.h"
#include "VideoInput.h"
#include "VideoScaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QThread>

#include <algorithm>
#include <cerrno>

namespace {

// Decoding threads for the video: as many as keep a phone's 4K video at its pace, few enough
// that the frames each holds stay within the allowance.
constexpr int kMostVideoThreads = 4;
// The most by which a file's stated length may pass the end of its last frame (the frame's
// time plus its own length) or sound before the file counts as cut short: what containers round
// (edit lists, a sound track's priming). A frame's own length, however long (a slideshow's
// photo lasts seconds), is part of where the file ends, not of this.
constexpr qint64 kRoundingMs = 500;

struct SwrFree
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

class Player
{
public:
    Player(VideoInput &input, int largestSide, qint64 startMs, const DecodeBudget::Limits &limits,
           const std::function<void(const QByteArray &)> &send,
           const std::function<void(const DecodeBudget::Allowance &)> &grant)
        : m_input(input), m_startMs(startMs), m_limits(limits), m_send(send), m_grant(grant),
          m_scaler(largestSide, input.quarterTurns()), m_largestSide(largestSide)
    {
    }

    // Why it can't be played; empty when it played to its end.
    QString run()
    {
        QSize size = m_input.declaredSize();
        if (m_input.video() && !size.isValid() && m_input.readStreamFacts())
            size = m_input.declaredSize();
        m_size = size;
        m_grant(DecodeBudget::forPlayback(size, 0, m_limits));
        if (const QString refusal = VideoInput::framePixelsRefusal(size); !refusal.isEmpty())
            return refusal;
        if (const QString why = openDecoders(); !why.isEmpty())
            return why;
        m_send(
            DecodeProtocol::encodeVideoInfo(m_input.lengthMs(), shownSize(), m_sound != nullptr));
        PacketPtr packet(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        m_held.reset(av_frame_alloc());
        if (!packet || !m_frame || !m_held)
            HelperLimits::endForMemory();
        // A start past where a cut file's data stops finds its place in the index but nothing
        // to read there: the search goes back (a second, two, four, ... to the start) until
        // something decodes, so the last frame there is shows and the cut is said.
        for (qint64 back = 0;; back = back > 0 ? back * 2 : 1000) {
            const qint64 fromMs = std::max<qint64>(m_startMs - back, 0);
            if (m_startMs > 0) {
                const int64_t at = fromMs * 1000 + zeroMicroseconds();
                avformat_seek_file(m_input.format(), -1, INT64_MIN, at, at, 0);
            }
            readToTheEnd(packet.get());
            if (fromMs == 0 || m_framesSent > 0 || m_soundSent > 0 || m_held->buf[0] ||
                m_decodedUntilMs >= 0)
                break;
            for (AVCodecContext *decoder : {m_video.get(), m_sound.get()}) {
                if (decoder)
                    avcodec_flush_buffers(decoder);
            }
        }
        // A start at or past the last frame (the end of the bar is the file's length, inside the
        // last frame's span): that frame is what shows there.
        if (m_framesSent == 0 && m_held->buf[0])
            sendPicture(m_held.get(), m_heldAtMs);
        // (Frames without times say nothing of where the file ends.)
        if (const QString cut = cutShort(); m_decodedUntilMs >= 0 && !cut.isEmpty())
            return cut;
        if (m_framesSent == 0 && m_soundSent == 0)
            return QStringLiteral("no frame of it could be decoded");
        return {};
    }

private:
    // Every packet from where the file stands, decoded, then what the decoders still hold.
    void readToTheEnd(AVPacket *packet)
    {
        for (;;) {
            const int status = av_read_frame(m_input.format(), packet);
            endIfAllocationRefused(status);
            if (status < 0)
                break;
            AVCodecContext *decoder = decoderOf(packet->stream_index);
            if (decoder) {
                endIfAllocationRefused(avcodec_send_packet(decoder, packet));
                drain(decoder);
            }
            av_packet_unref(packet);
        }
        for (AVCodecContext *decoder : {m_video.get(), m_sound.get()}) {
            if (decoder) {
                avcodec_send_packet(decoder, nullptr);
                drain(decoder);
            }
        }
    }

    // The file's frames ended well before the length it states (a copy cut off, a download
    // that stopped): said, not taken for its end. Empty when it ran to its length.
    QString cutShort() const
    {
        const qint64 lengthMs = m_input.lengthMs();
        if (lengthMs <= 0 || m_decodedUntilMs + kRoundingMs >= lengthMs)
            return {};
        const auto seconds = [](qint64 ms) { return QString::number(double(ms) / 1000, 'f', 1); };
        return QStringLiteral("the file is cut short: it ends at %1 s of the %2 s it says it lasts")
            .arg(seconds(std::max<qint64>(m_decodedUntilMs, 0)), seconds(lengthMs));
    }

    QString openDecoders()
    {
        int error = 0;
        if (AVStream *video = m_input.video()) {
            const int threads = std::clamp(QThread::idealThreadCount(), 1, kMostVideoThreads);
            m_video.reset(m_input.openDecoder(video, threads, &error));
            endIfAllocationRefused(error);
        }
        if (AVStream *audio = m_input.audio()) {
            m_sound.reset(m_input.openDecoder(audio, 1, &error));
            endIfAllocationRefused(error);
            if (m_sound && !openResampler())
                m_sound.reset();
        }
        if (!m_video && !m_sound)
            return QStringLiteral("it is in a form this app can't play");
        return {};
    }

    bool openResampler()
    {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext *made = nullptr;
        if (swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, DecodeProtocol::soundRate,
                                &m_sound->ch_layout, m_sound->sample_fmt, m_sound->sample_rate, 0,
                                nullptr) < 0 ||
            !made)
            return false;
        m_resampler.reset(made);
        return swr_init(made) >= 0;
    }

    QSize shownSize() const
    {
        if (!m_size.isValid())
            return {};
        const AVStream *video = m_input.video();
        QSize shown = VideoScaler::shownSize(m_size, video->sample_aspect_ratio.num,
                                             video->sample_aspect_ratio.den, m_largestSide);
        return m_input.quarterTurns() % 2 ? shown.transposed() : shown;
    }

    // Where the file's time starts, in microseconds: every time sent is counted from there.
    int64_t zeroMicroseconds() const
    {
        const int64_t start = m_input.format()->start_time;
        return start != AV_NOPTS_VALUE ? start : 0;
    }

    qint64 msOf(int64_t timestamp, AVRational base) const
    {
        if (timestamp == AV_NOPTS_VALUE)
            return -1;
        return (av_rescale_q(timestamp, base, AV_TIME_BASE_Q) - zeroMicroseconds()) / 1000;
    }

    AVCodecContext *decoderOf(int stream) const
    {
        if (m_video && m_input.video()->index == stream)
            return m_video.get();
        if (m_sound && m_input.audio()->index == stream)
            return m_sound.get();
        return nullptr;
    }

    void drain(AVCodecContext *decoder)
    {
        for (;;) {
            const int got = avcodec_receive_frame(decoder, m_frame.get());
            endIfAllocationRefused(got);
            if (got < 0)
                return;
            const bool video = decoder == m_video.get();
            decoded(video);
            if (video)
                sendFrame();
            else
                sendSound();
            av_frame_unref(m_frame.get());
        }
    }

    void sendFrame()
    {
        const qint64 atMs = msOf(m_frame->best_effort_timestamp, m_input.video()->time_base);
        // Decoded on the way from the key frame to where playing starts: not shown, but the
        // latest is held (a reference, not a copy) in case no later frame comes.
        if (atMs >= 0 && atMs < m_startMs) {
            av_frame_unref(m_held.get());
            endIfAllocationRefused(av_frame_ref(m_held.get(), m_frame.get()));
            m_heldAtMs = atMs;
            return;
        }
        av_frame_unref(m_held.get());
        sendPicture(m_frame.get(), atMs >= 0 ? atMs : m_lastMs);
    }

    void sendPicture(const AVFrame *frame, qint64 shownAt)
    {
        QImage picture = m_scaler.picture(frame);
        if (picture.isNull())
            return;
        m_lastMs = std::max(m_lastMs, shownAt);
        DecodeProtocol::encodeFrameInto(m_message, shownAt, picture);
        m_send(m_message);
        ++m_framesSent;
    }

    void sendSound()
    {
        const qint64 atMs = msOf(m_frame->best_effort_timestamp, m_input.audio()->time_base);
        const int samples = m_frame->nb_samples;
        if (samples <= 0)
            return;
        const qint64 lengthMs = qint64(samples) * 1000 / std::max(m_sound->sample_rate, 1);
        if (atMs >= 0 && atMs + lengthMs < m_startMs)
            return;
        const int room = swr_get_out_samples(m_resampler.get(), samples);
        if (room <= 0)
            return;
        QByteArray bytes(qsizetype(room) * 2 * DecodeProtocol::soundChannels, Qt::Uninitialized);
        auto *out = reinterpret_cast<uint8_t *>(bytes.data());
        const int made = swr_convert(m_resampler.get(), &out, room,
                                     const_cast<const uint8_t **>(m_frame->extended_data), samples);
        if (made <= 0)
            return;
        bytes.truncate(qsizetype(made) * 2 * DecodeProtocol::soundChannels);
        const qint64 shownAt = atMs >= 0 ? atMs : m_lastMs;
        m_lastMs = std::max(m_lastMs, shownAt);
        m_send(DecodeProtocol::encodeSound(shownAt, bytes));
        ++m_soundSent;
    }

    // Every frame decoded counts, shown or not: those on the way from a key frame to where
    // playing starts cost as much as the others (a seek 120 s past a key frame decodes 120 s
    // of video before it shows a frame). Each adds its own time in the video, within
    // DecodeBudget::frameSeconds, so the allowance follows the work really done for as long as
    // playing goes on, and a decoder that makes no frames gets nothing more. The allowance
    // grows a second at a time, a second ahead of what was decoded.
    void decoded(bool video)
    {
        const AVRational base = video ? m_input.video()->time_base : m_input.audio()->time_base;
        const qint64 atMs = msOf(m_frame->best_effort_timestamp, base);
        Track &track = video ? m_videoTrack : m_soundTrack;
        double since = 0;
        if (video) {
            if (atMs >= 0 && track.lastMs >= 0)
                since = double(atMs - track.lastMs) / 1000;
        } else {
            since = double(m_frame->nb_samples) / std::max(m_sound->sample_rate, 1);
        }
        track.seconds += DecodeBudget::frameSeconds(since);
        if (atMs >= 0) {
            track.lastMs = atMs;
            const qint64 lengthMs = video ? frameLengthMs(since) : qint64(since * 1000);
            m_decodedUntilMs = std::max(m_decodedUntilMs, atMs + lengthMs);
        }
        const qint64 seconds = qint64(std::max(m_videoTrack.seconds, m_soundTrack.seconds)) + 1;
        if (seconds > m_grantedSeconds) {
            m_grantedSeconds = seconds;
            m_grant(DecodeBudget::forPlayback(m_size, double(seconds + 1), m_limits));
        }
    }

    // How long the frame just decoded lasts: what its packet says, else the time since the
    // frame before it (sinceSeconds), else nothing known.
    qint64 frameLengthMs(double sinceSeconds) const
    {
        const int64_t duration = m_frame->pkt_duration;
        if (duration > 0)
            return av_rescale_q(duration, m_input.video()->time_base, AVRational{1, 1000});
        return sinceSeconds > 0 ? qint64(sinceSeconds * 1000) : 0;
    }

    // What a stream has had decoded: the seconds counted, the time of its last frame.
    struct Track
    {
        double seconds = 0;
        qint64 lastMs = -1;
    };

    VideoInput &m_input;
    const qint64 m_startMs;
    const DecodeBudget::Limits &m_limits;
    const std::function<void(const QByteArray &)> &m_send;
    const std::function<void(const DecodeBudget::Allowance &)> &m_grant;
    VideoScaler m_scaler;
    const int m_largestSide;
    QSize m_size;
    CodecContextPtr m_video;
    CodecContextPtr m_sound;
    SwrPtr m_resampler;
    FramePtr m_frame;
    FramePtr m_held; // the latest frame before where playing starts, while none after it came
    qint64 m_heldAtMs = 0;
    QByteArray m_message; // a frame's, its bytes reused for the next
    qint64 m_lastMs = 0;
    Track m_videoTrack;
    Track m_soundTrack;
    qint64 m_decodedUntilMs = -1; // where the last frame or sound decoded ends
    qint64 m_grantedSeconds = 0;
    qint64 m_framesSent = 0;
    qint64 m_soundSent = 0;
};

} // namespace

namespace VideoPlay {

void play(int fd, int largestSide, qint64 startMs, const DecodeBudget::Limits &limits,
          const std::function<void(const QByteArray &)> &send,
          const std::function<void(const DecodeBudget::Allowance &)> &grant)
{
    const auto refuse = [&send](const QString &why, bool notAVideo = false) {
        send(DecodeProtocol::encodeRefusal(why, notAVideo));
    };
    QString why;
    bool notAVideo = false;
    const std::unique_ptr<VideoInput> input = VideoInput::open(fd, &why, &notAVideo);
    if (!input)
        return refuse(why, notAVideo);
    if (!input->video() && !input->audio())
        return refuse(QStringLiteral("it holds no video"));
    Player player(*input, largestSide, startMs, limits, send, grant);
    why = player.run();
    if (!why.isEmpty()) {
        HelperLimits::endIfOutOfMemory();
        return refuse(why);
    }
    const DecodeBudget::Allowance spent = HelperLimits::spent();
    send(DecodeProtocol::encodeSpent(spent.cpuMs, spent.memoryBytes));
    send(DecodeProtocol::encodeEnd());
}

} // namespace VideoPlay

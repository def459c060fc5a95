#include "VideoInput.h"

#include "HelperLimits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <cmath>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The container readers of the video formats the app lists (mov mp4 m4v 3gp 3g2 avi mkv webm
// mpg mpeg m2ts mts wmv flv ogv hevc). No playlist, concatenation or image-sequence reader:
// those open other files.
constexpr const char *kFormats = "mov,mp4,m4a,3gp,3g2,mj2,avi,matroska,webm,mpeg,mpegts,asf,flv,"
                                 "ogg,hevc,h264";
// Matches no protocol: a reader that asks to open anything else (a reference, a URL) is refused.
constexpr const char *kNoProtocol = "none";
constexpr int kBufferBytes = 64 * 1024;
// What is read to learn a raw stream's facts, at most.
constexpr int64_t kProbeBytes = 8 * 1024 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 2 * 1000 * 1000;

} // namespace

void CodecContextFree::operator()(AVCodecContext *context) const
{
    avcodec_free_context(&context);
}

void FrameFree::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void PacketFree::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

int VideoInput::readPacket(void *self, unsigned char *into, int size)
{
    auto *input = static_cast<VideoInput *>(self);
    for (;;) {
        const ssize_t got = ::pread(input->m_fd, into, size_t(size), input->m_position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return AVERROR(EIO);
        if (got == 0)
            return AVERROR_EOF;
        input->m_position += got;
        return int(got);
    }
}

int64_t VideoInput::seek(void *self, int64_t offset, int whence)
{
    auto *input = static_cast<VideoInput *>(self);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return input->m_size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += input->m_position;
        break;
    case SEEK_END:
        offset += input->m_size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    input->m_position = offset;
    return offset;
}

std::unique_ptr<VideoInput> VideoInput::open(int fd, QString *why, bool *notAVideo)
{
    *notAVideo = false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("it is not a regular file");
        return nullptr;
    }
    std::unique_ptr<VideoInput> input(new VideoInput);
    input->m_fd = fd;
    input->m_size = st.st_size;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext *format = avformat_alloc_context();
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferBytes));
    AVIOContext *io = buffer
                          ? avio_alloc_context(buffer, kBufferBytes, 0, input.get(),
                                               &VideoInput::readPacket, nullptr, &VideoInput::seek)
                          : nullptr;
    if (!format || !io) {
        if (io)
            av_freep(&io->buffer);
        else
            av_free(buffer);
        avio_context_free(&io);
        avformat_free_context(format);
        *why = QStringLiteral("there is no memory to open it");
        return nullptr;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->format_whitelist = av_strdup(kFormats);
    format->protocol_whitelist = av_strdup(kNoProtocol);
    format->probesize = kProbeBytes;
    format->max_analyze_duration = kAnalyzeMicroseconds;
    // On failure the context is freed, the reader of bytes is not.
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
        av_freep(&io->buffer);
        avio_context_free(&io);
        *why = QStringLiteral("it is no video this app can read");
        *notAVideo = true;
        return nullptr;
    }
    input->m_format = format;
    input->m_video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    input->m_audio =
        av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, input->m_video, nullptr, 0);
    if (input->m_video < 0)
        input->m_video = -1;
    if (input->m_audio < 0)
        input->m_audio = -1;
    if (AVStream *video = input->video()) {
        // A turned phone video: its track's display matrix says how far (counter-clockwise).
        const auto *matrix = reinterpret_cast<const int32_t *>(
            av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        if (matrix) {
            const double degrees = av_display_rotation_get(matrix);
            if (std::isfinite(degrees))
                input->m_quarterTurns = ((-int(std::lround(degrees / 90.0))) % 4 + 4) % 4;
        }
    }
    return input;
}

VideoInput::~VideoInput()
{
    if (!m_format)
        return;
    AVIOContext *io = m_format->pb;
    avformat_close_input(&m_format);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

AVStream *VideoInput::video() const
{
    return m_video >= 0 ? m_format->streams[m_video] : nullptr;
}

AVStream *VideoInput::audio() const
{
    return m_audio >= 0 ? m_format->streams[m_audio] : nullptr;
}

QSize VideoInput::declaredSize() const
{
    const AVStream *stream = video();
    if (!stream || stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
        return {};
    return QSize(stream->codecpar->width, stream->codecpar->height);
}

qint64 VideoInput::lengthMs() const
{
    if (m_format->duration > 0)
        return m_format->duration / 1000;
    const AVStream *stream = video();
    if (stream && stream->duration > 0)
        return qint64(double(stream->duration) * av_q2d(stream->time_base) * 1000);
    return 0;
}

QString VideoInput::framePixelsRefusal(QSize size)
{
    if (!size.isValid() || qint64(size.width()) * size.height() <= maxPixels)
        return {};
    return QStringLiteral("its frames of %1 × %2 pixels are larger than the %3 megapixels a "
                          "video may have")
        .arg(size.width())
        .arg(size.height())
        .arg(maxPixels / 1000000);
}

bool VideoInput::readStreamFacts()
{
    const unsigned count = m_format->nb_streams;
    std::vector<AVDictionary *> options(count, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        av_dict_set(&options[i], "threads", "1", 0);
        av_dict_set_int(&options[i], "max_pixels", maxPixels, 0);
    }
    const int read = avformat_find_stream_info(m_format, options.data());
    for (AVDictionary *&dictionary : options)
        av_dict_free(&dictionary);
    return read >= 0;
}

AVCodecContext *VideoInput::openDecoder(AVStream *stream, int threads, int *error) const
{
    *error = AVERROR_DECODER_NOT_FOUND;
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context) {
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    *error = avcodec_parameters_to_context(context, stream->codecpar);
    if (*error >= 0) {
        context->pkt_timebase = stream->time_base;
        context->thread_count = threads;
        context->max_pixels = maxPixels;
        *error = avcodec_open2(context, codec, nullptr);
    }
    if (*error < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

void endIfAllocationRefused(int libavError)
{
    if (libavError == AVERROR(ENOMEM))
        HelperLimits::endForMemory();
}

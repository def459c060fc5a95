#include "VideoStill.h"

#include "HelperLimits.h"
#include "VideoInput.h"
#include "VideoScaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cerrno>

namespace {

// Where the still is taken: one second in, past a fade from black.
constexpr int64_t kStillAtMicroseconds = 1000 * 1000;
// Packets read in search of a frame, at most: a stream with no key frame in that many (or
// whose key frame makes no picture) is decoded from its start instead.
constexpr int kMostPacketsToKey = 2000;
constexpr int kMostPacketsFromStart = 600;

QString noFrameText()
{
    return QStringLiteral("no frame of it could be decoded");
}

struct Found
{
    FramePtr frame;
    bool refusedForSize = false;
};

// The first frame the decoder gives from the packets read from here on; with keyOnly, only
// the first key frame's packet is decoded (the decoder drained right after it), so none of
// the frames after it are.
Found firstFrame(const VideoInput &input, AVCodecContext *decoder, bool keyOnly, int mostPackets)
{
    Found found;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        HelperLimits::endForMemory();
    const int stream = input.video()->index;
    const auto receive = [&]() -> bool {
        const int got = avcodec_receive_frame(decoder, frame.get());
        endIfAllocationRefused(got);
        if (got >= 0) {
            found.frame = std::move(frame);
            return true;
        }
        // A frame past the bound on pixels (a stream that declared a smaller size).
        if (got == AVERROR(EINVAL) && decoder->width > 0 &&
            qint64(decoder->width) * decoder->height > VideoInput::maxPixels)
            found.refusedForSize = true;
        return false;
    };
    for (int read = 0; read < mostPackets; ++read) {
        const int status = av_read_frame(input.format(), packet.get());
        endIfAllocationRefused(status);
        if (status < 0)
            break;
        const bool ours = packet->stream_index == stream;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (!ours || (keyOnly && !key)) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder, packet.get());
        av_packet_unref(packet.get());
        endIfAllocationRefused(sent);
        if (keyOnly) {
            // The key frame alone: the decoder gives what it holds.
            avcodec_send_packet(decoder, nullptr);
            receive();
            return found;
        }
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            if (decoder->width > 0 &&
                qint64(decoder->width) * decoder->height > VideoInput::maxPixels)
                found.refusedForSize = true;
            continue;
        }
        if (receive() || found.refusedForSize)
            return found;
    }
    avcodec_send_packet(decoder, nullptr);
    receive();
    return found;
}

} // namespace

namespace VideoStill {

DecodedPicture still(int fd, int largestSide, const std::function<void(QSize)> &observer)
{
    QString why;
    bool notAVideo = false;
    const std::unique_ptr<VideoInput> input = VideoInput::open(fd, &why, &notAVideo);
    if (!input)
        return DecodedPicture::refused(why, notAVideo);
    if (!input->video())
        return DecodedPicture::refused(QStringLiteral("it holds no video"));
    QSize size = input->declaredSize();
    if (!size.isValid() && input->readStreamFacts())
        size = input->declaredSize();
    if (observer)
        observer(size);
    if (const QString refusal = VideoInput::framePixelsRefusal(size); !refusal.isEmpty())
        return DecodedPicture::refused(refusal);

    AVStream *video = input->video();
    int error = 0;
    CodecContextPtr decoder(input->openDecoder(video, 1, &error));
    endIfAllocationRefused(error);
    if (!decoder)
        return DecodedPicture::refused(
            QStringLiteral("its video is in a form this app can't read"));
    // Only key frames: what comes from other packets is dropped unread.
    decoder->skip_frame = AVDISCARD_NONKEY;
    const qint64 lengthMs = input->lengthMs();
    if (lengthMs <= 0 || lengthMs * 1000 > kStillAtMicroseconds) {
        const int64_t at = av_rescale_q(kStillAtMicroseconds, AV_TIME_BASE_Q, video->time_base);
        const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
        av_seek_frame(input->format(), video->index, start + at, AVSEEK_FLAG_BACKWARD);
    }
    Found found = firstFrame(*input, decoder.get(), true, kMostPacketsToKey);
    if (!found.frame && !found.refusedForSize) {
        // No key frame gave a picture there: the video from its start, every frame decoded up
        // to its first.
        decoder.reset(input->openDecoder(video, 1, &error));
        endIfAllocationRefused(error);
        if (!decoder)
            return DecodedPicture::refused(noFrameText());
        av_seek_frame(input->format(), video->index, 0, AVSEEK_FLAG_BACKWARD);
        found = firstFrame(*input, decoder.get(), false, kMostPacketsFromStart);
    }
    if (found.refusedForSize)
        return DecodedPicture::refused(
            VideoInput::framePixelsRefusal(QSize(decoder->width, decoder->height)));
    if (!found.frame)
        return DecodedPicture::refused(noFrameText());
    VideoScaler scaler(largestSide, input->quarterTurns());
    DecodedPicture still;
    still.image = scaler.picture(found.frame.get());
    if (still.image.isNull())
        return DecodedPicture::refused(noFrameText());
    return still;
}

} // namespace VideoStill

#pragma once

#include <QSize>
#include <QString>

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// A video file opened for decoding in the decoding process, from the descriptor the app handed
// over: read with pread through the descriptor itself, never by a name, and by the container
// readers of the video formats the app lists only, which may open nothing else (no other file,
// no network: a playlist or a reference to another file opens nothing). Decoders are held to
// maxPixels a frame, whatever the container says.
class VideoInput
{
public:
    // The most pixels a frame may have: 8K video is 33 megapixels.
    static constexpr qint64 maxPixels = qint64(50) * 1000 * 1000;

    // The file behind fd, its streams read as far as their headers. None when no container
    // reader here knows it (notAVideo) or it can't be read; why says which.
    [[nodiscard]] static std::unique_ptr<VideoInput> open(int fd, QString *why, bool *notAVideo);
    ~VideoInput();
    VideoInput(const VideoInput &) = delete;
    VideoInput &operator=(const VideoInput &) = delete;

    [[nodiscard]] AVFormatContext *format() const { return m_format; }
    // The video stream, or nullptr; the sound stream, or nullptr.
    [[nodiscard]] AVStream *video() const;
    [[nodiscard]] AVStream *audio() const;
    // The size the container declares for its video's frames (as coded, before the turn).
    [[nodiscard]] QSize declaredSize() const;
    // The quarter turns clockwise the video is shown with (0 to 3), as its track says.
    [[nodiscard]] int quarterTurns() const { return m_quarterTurns; }
    // The video's length in milliseconds; 0 when unknown.
    [[nodiscard]] qint64 lengthMs() const;

    // Why frames of this size are refused; empty when they are within maxPixels.
    [[nodiscard]] static QString framePixelsRefusal(QSize size);

    // Reads streams' facts the headers left out (a raw stream's size), decoding a few of its
    // first packets under the frame bound. False when nothing can be learnt.
    bool readStreamFacts();

    // A decoder for stream, held to maxPixels a frame and to threads threads. Null when there
    // is none for its codec; error is libav's error then (negative).
    [[nodiscard]] AVCodecContext *openDecoder(AVStream *stream, int threads, int *error) const;

private:
    VideoInput() = default;

    int m_fd = -1;
    qint64 m_position = 0;
    qint64 m_size = 0;
    AVFormatContext *m_format = nullptr;
    int m_video = -1;
    int m_audio = -1;
    int m_quarterTurns = 0;

    static int readPacket(void *self, unsigned char *into, int size);
    static int64_t seek(void *self, int64_t offset, int whence);
};

// A libav error: a refused allocation ends the process for memory; anything else is the
// file's, for the caller to say.
void endIfAllocationRefused(int libavError);

// The libav objects freed with their owner.
struct CodecContextFree
{
    void operator()(AVCodecContext *context) const;
};
struct FrameFree
{
    void operator()(AVFrame *frame) const;
};
struct PacketFree
{
    void operator()(AVPacket *packet) const;
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

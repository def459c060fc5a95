#pragma once

#include "ImageMeta.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What the app and its decoding process (korvane-decode) say to each other over their socket.
// A request is one small message with the file it is about attached as a descriptor; an answer
// is the scaled picture's pixels, the metadata rows, or why there is neither. Every message is
// a 32-bit length and then that many bytes; numbers are little-endian, texts UTF-8 with their
// length first. The app reads an answer as outside bytes: every length is checked against what
// is left and against what was asked for, and anything else is no answer.
namespace DecodeProtocol {

enum class Kind : quint8 {
    Picture = 1,  // the file as a picture
    Still = 2,    // the file as a video: its still
    Metadata = 3, // the file's metadata: the summary, and every row when sections is set
    Play = 4,     // the file as a video, played: its frames and sound as they come
};

struct Request
{
    Kind kind = Kind::Picture;
    qint32 largestSide = 0; // 0: the whole picture
    bool sections = true;   // Metadata: every row too, not only the summary
    qint64 startMs = 0;     // Play: where in the video to start
    friend bool operator==(const Request &, const Request &) = default;
};

// Sound handed over while a video plays: 16-bit samples, two channels interleaved, this rate.
constexpr int soundRate = 48000;
constexpr int soundChannels = 2;
// The most sound one message holds.
constexpr qint64 maxSoundBytes = qint64(1024) * 1024;

// One message from the decoding process. A request is answered by one final message (a
// picture, the metadata, a refusal; a played video ends with End or a refusal), before which
// may come what the request may take (Allowance, each time that is known better) and what it
// took (Spent), and for a played video its facts, frames and sound.
struct Answer
{
    enum class Type : quint8 {
        Picture = 1,
        Refused = 2,
        Metadata = 3,
        Allowance = 4, // what the request may take: cpuMs, memoryBytes
        Spent = 5,     // what it took: cpuMs, memoryBytes (the most address space above its start)
        VideoInfo = 6, // Play: atMs is the video's length (0: unknown), size, hasAudio
        Frame = 7,     // Play: image, shown at atMs
        Sound = 8,     // Play: sound, starting at atMs
        End = 9,       // Play: nothing more to show
    };
    Type type = Type::Refused;
    QImage image;
    QString why;              // Refused
    bool notAPicture = false; // Refused: the decoders know no such picture
    ImageMeta meta;           // Metadata: the summary's values (its url is not carried)
    QList<ImageMeta::Section> sections;
    qint64 cpuMs = 0;
    qint64 memoryBytes = 0;
    qint64 atMs = 0;
    QSize size;
    bool hasAudio = false;
    QByteArray sound;

    // The last message of a request's answer.
    [[nodiscard]] bool isFinal() const
    {
        return type == Type::Picture || type == Type::Refused || type == Type::Metadata ||
               type == Type::End;
    }
};

// A message's length comes first, in four bytes; no message is longer than this.
constexpr qint64 maxMessageBytes = qint64(512) * 1024 * 1024;
// What a metadata answer may hold, all rows together.
constexpr qint64 maxMetadataBytes = qint64(128) * 1024 * 1024;

[[nodiscard]] QByteArray encodeRequest(const Request &request);
[[nodiscard]] std::optional<Request> decodeRequest(const QByteArray &message);

// The message bodies (without the length in front).
[[nodiscard]] QByteArray encodePicture(const QImage &image);
[[nodiscard]] QByteArray encodeRefusal(const QString &why, bool notAPicture);
[[nodiscard]] QByteArray encodeMetadata(const ImageMeta &meta,
                                        const QList<ImageMeta::Section> &sections);
[[nodiscard]] QByteArray encodeAllowance(qint64 cpuMs, qint64 memoryBytes);
[[nodiscard]] QByteArray encodeSpent(qint64 cpuMs, qint64 memoryBytes);
[[nodiscard]] QByteArray encodeVideoInfo(qint64 lengthMs, QSize size, bool hasAudio);
[[nodiscard]] QByteArray encodeFrame(qint64 atMs, const QImage &image);
// The same into message, whose bytes are reused from one frame to the next (a played video's
// frames are megabytes each, many a second).
void encodeFrameInto(QByteArray &message, qint64 atMs, const QImage &image);
[[nodiscard]] QByteArray encodeSound(qint64 atMs, const QByteArray &samples);
[[nodiscard]] QByteArray encodeEnd();

// The four bytes of length in front of a body.
[[nodiscard]] QByteArray lengthPrefix(qint64 bodyBytes);
// The length those four bytes give; none past maxMessageBytes.
[[nodiscard]] std::optional<qint64> messageLength(const QByteArray &prefix);

// The message in body, an answer to request; none when body is no well-formed message, is none
// the request may have (a frame for a picture, metadata for a video), or holds more than the
// request allows (a picture larger than asked for, or than the whole-picture budget). The
// picture shares body's bytes, without a copy.
[[nodiscard]] std::optional<Answer> decodeAnswer(const QByteArray &body, const Request &request,
                                                 qint64 maxWholePixels);

} // namespace DecodeProtocol

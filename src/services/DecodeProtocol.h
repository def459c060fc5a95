#pragma once

#include "ImageMeta.h"

#include <QByteArray>
#include <QImage>
#include <QList>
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
};

struct Request
{
    Kind kind = Kind::Picture;
    qint32 largestSide = 0; // 0: the whole picture
    bool sections = true;   // Metadata: every row too, not only the summary
    friend bool operator==(const Request &, const Request &) = default;
};

struct Answer
{
    enum class Type : quint8 { Picture = 1, Refused = 2, Metadata = 3 };
    Type type = Type::Refused;
    QImage image;
    QString why;              // Refused
    bool notAPicture = false; // Refused: the decoders know no such picture
    ImageMeta meta;           // Metadata: the summary's values (its url is not carried)
    QList<ImageMeta::Section> sections;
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

// The four bytes of length in front of a body.
[[nodiscard]] QByteArray lengthPrefix(qint64 bodyBytes);
// The length those four bytes give; none past maxMessageBytes.
[[nodiscard]] std::optional<qint64> messageLength(const QByteArray &prefix);

// The answer to request in body; none when body is no well-formed answer or holds more than
// the request allows (a picture larger than asked for, or than the whole-picture budget).
// The picture shares body's bytes, without a copy.
[[nodiscard]] std::optional<Answer> decodeAnswer(const QByteArray &body, const Request &request,
                                                 qint64 maxWholePixels);

} // namespace DecodeProtocol

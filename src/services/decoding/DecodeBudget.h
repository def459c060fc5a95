#pragma once

#include "ImageDecode.h"

#include <QSize>
#include <QStringList>

#include <optional>

// How much processor time and memory one request to the decoding process may take, judged
// from what the file declares before the decoder starts (ImageDecode::Plan, a video's size).
// A file that declares a small picture and holds a large one (a HEIC whose boxes say 400 x 400
// over a coded picture of 8000 x 7990) gets the allowance of the small one, so the decoder is
// ended within a second rather than after fifteen: the work is bounded by what it really is,
// whatever the file claims. The rates are three times what real camera, phone and screen
// files were measured to take on a busy machine (see DecodeBudget.cpp), so every honest
// picture is well inside its allowance.
namespace DecodeBudget {

// Set when a decoding process starts, from its command line.
struct Limits
{
    qint64 memoryBytes = qint64(2048) * 1024 * 1024; // most working memory of one request
    int baseMs = 1000;     // processor time any request may take (opening, headers, small work)
    int maxMs = 90000;     // the most any request may take (a 48 MP HEIC may take 74 s)
    int metadataMs = 1500; // a metadata read (exiv2 and the XMP toolkit)
    friend bool operator==(const Limits &, const Limits &) = default;
};

struct Allowance
{
    qint64 cpuMs = 0;
    qint64 memoryBytes = 0;
    friend bool operator==(const Allowance &, const Allowance &) = default;
};

// Before the decoder has said what it will do: reading headers.
[[nodiscard]] Allowance beforePlan(const Limits &limits);
[[nodiscard]] Allowance forPicture(const ImageDecode::Plan &plan, const Limits &limits);
// A video still, once the container has said the video's size (invalid: unknown).
[[nodiscard]] Allowance forVideo(QSize size, const Limits &limits);
// A video played, once so many seconds of it have been decoded (decodedSeconds, counted frame
// by frame with frameSeconds): its processor time grows with what is decoded, shown or not, and
// is held to no fixed total, only to what each frame decoded may add.
[[nodiscard]] Allowance forPlayback(QSize size, double decodedSeconds, const Limits &limits);
// What one decoded frame adds to the seconds decoded, given its time in the video after the
// frame of its stream before it (or its own length, for sound): that time, but at least a
// sixtieth of a second and at most a second, so frames whose times stand still or leap
// (a stuck or hostile file) are each held to a second's allowance at most.
[[nodiscard]] double frameSeconds(double sincePreviousSeconds);
[[nodiscard]] Allowance forMetadata(const Limits &limits);

// The limits on a decoding process's command line, and back; none for anything malformed.
[[nodiscard]] QStringList arguments(const Limits &limits);
[[nodiscard]] std::optional<Limits> fromArguments(const QStringList &arguments);

} // namespace DecodeBudget

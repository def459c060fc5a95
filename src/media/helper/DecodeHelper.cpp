// korvane-decode: decodes outside pictures, video stills and picture metadata for the app, and
// plays its videos, one request at a time, under hard limits (HelperLimits). The app starts it
// (DecodeWorkers, VideoPlayback) with its limits on the command line and a socket as
// descriptor 3; each request arrives with the file it is about as a descriptor the app opened
// and checked. Ends when the app closes the socket (or goes away), or when a request passes
// its limits.

#include "HelperLimits.h"

#include "DecodeBudget.h"
#include "DecodeProtocol.h"
#include "DescriptorPassing.h"
#include "Files.h"
#include "ImageDecode.h"
#include "ImageMeta.h"
#include "ImageProperties.h"
#include "VideoPlay.h"
#include "VideoStill.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kSocket = 3;

struct Received
{
    DecodeProtocol::Request request;
    int file = -1;
};

// Reads count bytes; false at the end of the socket or on an error.
bool receiveExactly(char *into, qint64 count)
{
    qint64 have = 0;
    while (have < count) {
        const ssize_t got = ::recv(kSocket, into + have, size_t(count - have), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        have += got;
    }
    return true;
}

// The next request and its file. None at the end of the socket; exits on a malformed one.
std::optional<Received> receive()
{
    char prefix[4];
    Received received;
    const ssize_t got = DescriptorPassing::receive(kSocket, prefix, sizeof prefix, &received.file);
    if (got == 0)
        return std::nullopt;
    const std::optional<qint64> length =
        got == 4 ? DecodeProtocol::messageLength(QByteArray(prefix, 4)) : std::nullopt;
    if (!length || *length > 64 || received.file < 0)
        ::_exit(HelperLimits::kExitProtocol);
    QByteArray body(qsizetype(*length), Qt::Uninitialized);
    if (!receiveExactly(body.data(), body.size()))
        ::_exit(HelperLimits::kExitProtocol);
    const std::optional<DecodeProtocol::Request> request = DecodeProtocol::decodeRequest(body);
    if (!request)
        ::_exit(HelperLimits::kExitProtocol);
    received.request = *request;
    return received;
}

void answer(const QByteArray &body)
{
    const QByteArray prefix = DecodeProtocol::lengthPrefix(body.size());
    if (!writeWholly(kSocket, prefix.constData(), prefix.size()) ||
        !writeWholly(kSocket, body.constData(), body.size()))
        ::_exit(0); // the app has gone
}

// What the request may take from now: set, and told to the app, which can then say which
// limit a request that ends without an answer passed.
void grant(const DecodeBudget::Allowance &allowance)
{
    HelperLimits::allow(allowance);
    const DecodeBudget::Allowance limit = HelperLimits::enforced(allowance);
    answer(DecodeProtocol::encodeAllowance(limit.cpuMs, limit.memoryBytes));
}

QByteArray refusal(const DecodedPicture &picture)
{
    // Every refusal says why, even one a decoder gave without a word.
    return DecodeProtocol::encodeRefusal(
        picture.why.isEmpty() ? QStringLiteral("it could not be decoded") : picture.why,
        picture.notAPicture);
}

QByteArray pictureAnswer(const DecodedPicture &picture)
{
    return picture.isNull() ? refusal(picture) : DecodeProtocol::encodePicture(picture.image);
}

QString descriptorPath(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

QByteArray decodePicture(int fd, int largestSide, const DecodeBudget::Limits &limits)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return refusal(DecodedPicture::refused(QStringLiteral("the file can't be read")));
    if (file.size() > ImageDecode::maxFileBytes)
        return refusal(DecodedPicture::refused(
            QStringLiteral("the file is larger than %1 MB").arg(ImageDecode::maxFileBytes >> 20)));
    const DecodedPicture picture =
        ImageDecode::decodeDevice(&file, largestSide, [&limits](const ImageDecode::Plan &plan) {
            grant(DecodeBudget::forPicture(plan, limits));
        });
    return pictureAnswer(picture);
}

QByteArray decodeStill(int fd, int largestSide, const DecodeBudget::Limits &limits)
{
    return pictureAnswer(VideoStill::still(
        fd, largestSide, [&limits](QSize size) { grant(DecodeBudget::forVideo(size, limits)); }));
}

QByteArray readMetadata(int fd, bool sections)
{
    ImageMeta meta;
    QList<ImageMeta::Section> listed;
    if (const auto source = ImageProperties::read(descriptorPath(fd))) {
        meta.fill(source->properties);
        if (sections)
            listed = ImageMeta::propertySections(source->properties, source->type);
    }
    return DecodeProtocol::encodeMetadata(meta, listed);
}

QByteArray handle(const Received &received, const DecodeBudget::Limits &limits)
{
    struct stat st = {};
    if (::fstat(received.file, &st) != 0 || !S_ISREG(st.st_mode))
        return refusal(DecodedPicture::refused(QStringLiteral("it is not a regular file")));
    const int side = received.request.largestSide;
    switch (received.request.kind) {
    case DecodeProtocol::Kind::Picture:
        return decodePicture(received.file, side, limits);
    case DecodeProtocol::Kind::Still:
        return decodeStill(received.file, side, limits);
    case DecodeProtocol::Kind::Metadata:
        return readMetadata(received.file, received.request.sections);
    case DecodeProtocol::Kind::Play:
        // Its messages go as they come; End or a refusal is the last.
        VideoPlay::play(received.file, side, received.request.startMs, limits, answer, grant);
        return {};
    }
    return refusal(DecodedPicture::refused(QStringLiteral("the request is unknown")));
}

// What a request may take before its work says more: a picture's plan and a video's size
// raise it once known.
DecodeBudget::Allowance firstAllowance(DecodeProtocol::Kind kind,
                                       const DecodeBudget::Limits &limits)
{
    switch (kind) {
    case DecodeProtocol::Kind::Picture:
        return DecodeBudget::beforePlan(limits);
    case DecodeProtocol::Kind::Still:
        return DecodeBudget::forVideo(QSize(), limits);
    case DecodeProtocol::Kind::Metadata:
        return DecodeBudget::forMetadata(limits);
    case DecodeProtocol::Kind::Play:
        return DecodeBudget::forPlayback(QSize(), 0, limits);
    }
    return DecodeBudget::beforePlan(limits);
}

HelperLimits::Work work(DecodeProtocol::Kind kind)
{
    switch (kind) {
    case DecodeProtocol::Kind::Picture:
    case DecodeProtocol::Kind::Metadata:
        return HelperLimits::Work::Picture;
    case DecodeProtocol::Kind::Still:
        return HelperLimits::Work::VideoStill;
    case DecodeProtocol::Kind::Play:
        return HelperLimits::Work::PlayedVideo;
    }
    return HelperLimits::Work::VideoStill;
}

// Ends the process as soon as the app closes its end, even in the middle of a request: what
// it was decoding is wanted by no one.
void endWithTheApp()
{
    std::thread([] {
        pollfd closed = {kSocket, POLLRDHUP, 0};
        while (::poll(&closed, 1, -1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }).detach();
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const std::optional<DecodeBudget::Limits> limits = DecodeBudget::fromArguments(arguments);
    if (!limits || !HelperLimits::applyHard(*limits))
        return HelperLimits::kExitProtocol;
    // The decoders' complaints about damaged files are nobody's business here.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QCoreApplication app(argc, argv);
    endWithTheApp();
    while (const std::optional<Received> received = receive()) {
        const DecodeBudget::Allowance first = firstAllowance(received->request.kind, *limits);
        HelperLimits::beginRequest(first, work(received->request.kind));
        const DecodeBudget::Allowance limit = HelperLimits::enforced(first);
        answer(DecodeProtocol::encodeAllowance(limit.cpuMs, limit.memoryBytes));
        const QByteArray body = handle(*received, *limits);
        const bool refused =
            !body.isEmpty() && quint8(body.at(0)) == quint8(DecodeProtocol::Answer::Type::Refused);
        // A decoder that gave up because an allocation was refused: a death for memory.
        if (refused)
            HelperLimits::endIfOutOfMemory();
        const DecodeBudget::Allowance spent = HelperLimits::spent();
        HelperLimits::endRequest();
        ::close(received->file);
        // (A played video has had its last message already.)
        if (received->request.kind != DecodeProtocol::Kind::Play) {
            answer(DecodeProtocol::encodeSpent(spent.cpuMs, spent.memoryBytes));
            answer(body);
        }
    }
    return 0;
}

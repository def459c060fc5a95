#include "OutsideDecode.h"

#include "DecodeCancel.h"
#include "DecodeWorkers.h"
#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutsideDecode {

namespace {

std::atomic<DecodeWorkers *> givenWorkers = nullptr;

DecodeWorkers &workers()
{
    DecodeWorkers *given = givenWorkers.load();
    return given ? *given : DecodeWorkers::shared();
}

// The bytes as a sealed memory file, read from its start; -1 when none can be made.
int memoryFile(const QByteArray &bytes)
{
    const int fd = ::memfd_create("korvane-outside-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (!writeWholly(fd, bytes.constData(), bytes.size()) ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file a request is about, opened by the app itself (a regular file only: no pipe or
// device) or made of bytes as a sealed memory file; closed with it. Or why there is none.
class Source
{
public:
    static Source file(const QString &path)
    {
        Source source;
        source.m_fd = openRegular(path, &source.why);
        return source;
    }
    static Source memory(const QByteArray &bytes)
    {
        Source source;
        if (bytes.isEmpty()) {
            source.why = QStringLiteral("the file is empty");
            source.notAPicture = true;
        } else if ((source.m_fd = memoryFile(bytes)) < 0) {
            source.why = QStringLiteral("there is no memory to hand it to the decoder");
        }
        return source;
    }
    Source(Source &&other) noexcept
        : why(std::move(other.why)), notAPicture(other.notAPicture), m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    ~Source()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int fd() const { return m_fd; }

    QString why;
    bool notAPicture = false;

private:
    Source() = default;
    int m_fd = -1;
};

// Asked for no longer (a tile that went while its decode waited its turn): nothing is made.
bool stoppedAlready(const Cancel &cancel)
{
    return cancel && cancel->isCancelled();
}

DecodedPicture stoppedPicture()
{
    DecodedPicture picture;
    picture.stopped = true;
    return picture;
}

DecodedPicture pictureOf(const DecodeWorkers::Outcome &outcome)
{
    DecodedPicture picture;
    picture.stopped = outcome.stopped;
    if (!outcome.answer) {
        picture.why = outcome.why;
        return picture;
    }
    if (outcome.answer->type == DecodeProtocol::Answer::Type::Picture) {
        picture.image = outcome.answer->image;
        return picture;
    }
    picture.why = outcome.answer->why;
    picture.notAPicture = outcome.answer->notAPicture;
    return picture;
}

DecodedPicture decoded(DecodeProtocol::Kind kind, const Source &source, int largestSide,
                       const Cancel &cancel)
{
    if (source.fd() < 0)
        return DecodedPicture::refused(source.why, source.notAPicture);
    DecodeProtocol::Request request;
    request.kind = kind;
    request.largestSide = std::max(largestSide, 0);
    return pictureOf(workers().run(request, source.fd(), cancel));
}

// The metadata of source, with its file's own section (fileSection) first when sections are
// asked for.
Metadata metadataOf(const Source &source, bool sections, const Cancel &cancel, const QUrl &url,
                    const ImageMeta::Section &fileSection)
{
    Metadata metadata;
    if (source.fd() < 0) {
        metadata.why = source.why;
    } else {
        DecodeProtocol::Request request;
        request.kind = DecodeProtocol::Kind::Metadata;
        request.sections = sections;
        const DecodeWorkers::Outcome outcome = workers().run(request, source.fd(), cancel);
        metadata.stopped = outcome.stopped;
        if (!outcome.answer) {
            metadata.why = outcome.why;
        } else if (outcome.answer->type == DecodeProtocol::Answer::Type::Refused) {
            metadata.why = outcome.answer->why;
        } else {
            metadata.meta = outcome.answer->meta;
            metadata.sections = outcome.answer->sections;
        }
    }
    metadata.meta.url = url;
    if (sections && !metadata.stopped)
        metadata.sections.prepend(fileSection);
    return metadata;
}

} // namespace

int openRegular(const QString &path, QString *why)
{
    // Non-blocking, so opening a pipe returns at once instead of waiting for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st = {};
    if (fd < 0) {
        *why = errno == ENOENT ? QStringLiteral("the file is gone")
                               : QStringLiteral("the file can't be opened");
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("it is not a regular file");
        ::close(fd);
        return -1;
    }
    return fd;
}

DecodeWorkers &currentWorkers()
{
    return workers();
}

void setWorkers(DecodeWorkers *given)
{
    givenWorkers.store(given);
}

QThreadPool *callers()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(DecodeWorkers::standardSettings().workers);
        return made;
    }();
    return pool;
}

DecodedPicture picture(const QString &path, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    return decoded(DecodeProtocol::Kind::Picture, Source::file(path), largestSide, cancel);
}

DecodedPicture picture(const QByteArray &bytes, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    return decoded(DecodeProtocol::Kind::Picture, Source::memory(bytes), largestSide, cancel);
}

DecodedPicture still(const QString &path, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    return decoded(DecodeProtocol::Kind::Still, Source::file(path), largestSide, cancel);
}

DecodedPicture pictureOrStill(const QByteArray &bytes, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    const Source source = Source::memory(bytes);
    DecodedPicture picture = decoded(DecodeProtocol::Kind::Picture, source, largestSide, cancel);
    if (!picture.notAPicture || source.fd() < 0)
        return picture;
    return decoded(DecodeProtocol::Kind::Still, source, largestSide, cancel);
}

Metadata metadata(const QString &path, bool sections, const Cancel &cancel)
{
    const QUrl url = QUrl::fromLocalFile(path);
    return metadataOf(Source::file(path), sections, cancel, url,
                      sections ? ImageMeta::fileSection(url) : ImageMeta::Section());
}

Metadata metadata(const QByteArray &bytes, const QString &name, bool sections, const Cancel &cancel)
{
    return metadataOf(
        Source::memory(bytes), sections, cancel, QUrl::fromLocalFile(name),
        {QStringLiteral("File"),
         {{QStringLiteral("Name"), name}, {QStringLiteral("Size"), formatBytes(bytes.size())}}});
}

} // namespace OutsideDecode

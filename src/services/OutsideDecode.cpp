#include "OutsideDecode.h"

#include "DecodeCancel.h"
#include "DecodeWorkers.h"
#include "Files.h"

#include <QFile>
#include <QFileInfo>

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

// An open descriptor, closed with its owner.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// The file at path opened for reading, only when it is a regular file: judged on what was
// opened, which is what the decoding process is handed. why says what it is instead.
int openRegular(const QString &path, QString &why)
{
    // Non-blocking, so opening a pipe returns at once instead of waiting for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = errno == ENOENT ? QStringLiteral("the file is gone")
                              : QStringLiteral("the file can't be opened");
        return -1;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = QStringLiteral("it is not a regular file");
        return -1;
    }
    return fd;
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

QString memoryText()
{
    return QStringLiteral("there is no memory to hand it to the decoder");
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

DecodedPicture decoded(DecodeProtocol::Kind kind, int fd, int largestSide, const Cancel &cancel)
{
    DecodeProtocol::Request request;
    request.kind = kind;
    request.largestSide = std::max(largestSide, 0);
    return pictureOf(workers().run(request, fd, cancel));
}

Metadata metadataOf(int fd, bool sections, const Cancel &cancel)
{
    DecodeProtocol::Request request;
    request.kind = DecodeProtocol::Kind::Metadata;
    request.sections = sections;
    const DecodeWorkers::Outcome outcome = workers().run(request, fd, cancel);
    Metadata metadata;
    metadata.stopped = outcome.stopped;
    if (!outcome.answer) {
        metadata.why = outcome.why;
        return metadata;
    }
    if (outcome.answer->type == DecodeProtocol::Answer::Type::Refused) {
        metadata.why = outcome.answer->why;
        return metadata;
    }
    metadata.meta = outcome.answer->meta;
    metadata.sections = outcome.answer->sections;
    return metadata;
}

} // namespace

void setWorkers(DecodeWorkers *given)
{
    givenWorkers.store(given);
}

DecodedPicture picture(const QString &path, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    QString why;
    const Descriptor file(openRegular(path, why));
    if (file.get() < 0)
        return DecodedPicture::refused(why);
    return decoded(DecodeProtocol::Kind::Picture, file.get(), largestSide, cancel);
}

DecodedPicture picture(const QByteArray &bytes, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    if (bytes.isEmpty())
        return DecodedPicture::refused(QStringLiteral("the file is empty"), true);
    const Descriptor file(memoryFile(bytes));
    if (file.get() < 0)
        return DecodedPicture::refused(memoryText());
    return decoded(DecodeProtocol::Kind::Picture, file.get(), largestSide, cancel);
}

DecodedPicture still(const QString &path, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    QString why;
    const Descriptor file(openRegular(path, why));
    if (file.get() < 0)
        return DecodedPicture::refused(why);
    return decoded(DecodeProtocol::Kind::Still, file.get(), largestSide, cancel);
}

DecodedPicture pictureOrStill(const QByteArray &bytes, int largestSide, const Cancel &cancel)
{
    if (stoppedAlready(cancel))
        return stoppedPicture();
    if (bytes.isEmpty())
        return DecodedPicture::refused(QStringLiteral("the file is empty"), true);
    const Descriptor file(memoryFile(bytes));
    if (file.get() < 0)
        return DecodedPicture::refused(memoryText());
    DecodedPicture picture =
        decoded(DecodeProtocol::Kind::Picture, file.get(), largestSide, cancel);
    if (!picture.notAPicture)
        return picture;
    return decoded(DecodeProtocol::Kind::Still, file.get(), largestSide, cancel);
}

Metadata metadata(const QString &path, bool sections, const Cancel &cancel)
{
    QString why;
    const Descriptor file(openRegular(path, why));
    Metadata read;
    if (file.get() < 0)
        read.why = why;
    else
        read = metadataOf(file.get(), sections, cancel);
    read.meta.url = QUrl::fromLocalFile(path);
    if (sections && !read.stopped)
        read.sections.prepend(ImageMeta::fileSection(read.meta.url));
    return read;
}

Metadata metadata(const QByteArray &bytes, const QString &name, bool sections,
                  const Cancel &cancel)
{
    Metadata read;
    const Descriptor file(bytes.isEmpty() ? -1 : memoryFile(bytes));
    if (file.get() < 0)
        read.why = bytes.isEmpty() ? QStringLiteral("the file is empty") : memoryText();
    else
        read = metadataOf(file.get(), sections, cancel);
    read.meta.url = QUrl::fromLocalFile(name);
    if (sections && !read.stopped)
        read.sections.prepend(ImageMeta::Section{
            QStringLiteral("File"),
            {{QStringLiteral("Name"), name}, {QStringLiteral("Size"), formatBytes(bytes.size())}}});
    return read;
}

} // namespace OutsideDecode

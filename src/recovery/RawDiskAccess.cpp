#include "RawDiskAccess.h"

#include "AdminCommand.h"
#include "DescriptorPassing.h"
#include "PrivateTemp.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRawDisk, "korvane.recovery.rawdisk")

namespace RawDiskAccess {

namespace {

const QString kHelperName = QStringLiteral("korvane-rawread");

bool socketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

// Takes one descriptor from a connection already waiting on the listening socket.
int receiveDescriptor(int listener)
{
    pollfd waiting = {listener, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0)
        return -1;
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return -1;
    // Only the helper (running as the administrator) or this user may hand one in.
    ucred peer = {};
    socklen_t length = sizeof(peer);
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        (peer.uid != 0 && peer.uid != ::getuid())) {
        ::close(connection);
        return -1;
    }
    char byte = 0;
    int descriptor = -1;
    const ssize_t got = DescriptorPassing::receive(connection, &byte, 1, &descriptor);
    ::close(connection);
    if (got < 0 && descriptor >= 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

Grant::~Grant()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool canOpenForReading(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString helperPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
         {dir + u'/' + kHelperName, dir + QStringLiteral("/../libexec/korvane/") + kHelperName}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

QStringList helperArguments(const QString &device, const QString &socketPath)
{
    return {device, socketPath};
}

bool descriptorMatches(int descriptor, const QString &path)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY)
        return false;
    struct stat got = {};
    struct stat wanted = {};
    if (::fstat(descriptor, &got) != 0 || ::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return false;
    if (S_ISBLK(got.st_mode) || S_ISCHR(got.st_mode))
        return (got.st_mode & S_IFMT) == (wanted.st_mode & S_IFMT) && got.st_rdev == wanted.st_rdev;
    return S_ISREG(got.st_mode) && S_ISREG(wanted.st_mode) && got.st_dev == wanted.st_dev &&
           got.st_ino == wanted.st_ino;
}

std::shared_ptr<Grant> request(const QString &device)
{
    const QString helper = helperPath();
    if (helper.isEmpty() && !adminBackendForTesting()) {
        qCWarning(lcRawDisk) << "the raw disk reader" << kHelperName << "is not installed";
        return nullptr;
    }
    const std::optional<QString> folder = makePrivateTempFolder(QStringLiteral("rawread-"));
    if (!folder)
        return nullptr;
    const QString socketPath = *folder + QStringLiteral("/s");
    std::shared_ptr<Grant> grant;
    sockaddr_un address = {};
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener >= 0 && socketAddress(socketPath, address) &&
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        ::listen(listener, 1) == 0) {
        const ShellResult result =
            runProgramAsAdminBlocking(helper, helperArguments(device, socketPath));
        qCDebug(lcRawDisk) << "helper ended with" << result.status;
        // The helper has sent and gone; its message waits on the socket.
        const int descriptor = result.status == 0 ? receiveDescriptor(listener) : -1;
        if (descriptor >= 0) {
            if (descriptorMatches(descriptor, device))
                grant = std::make_shared<Grant>(device, descriptor);
            else
                ::close(descriptor);
        }
    }
    if (listener >= 0)
        ::close(listener);
    removePrivateTempItem(*folder);
    return grant;
}

bool sendDescriptor(const QString &socketPath, int descriptor)
{
    sockaddr_un address = {};
    if (!socketAddress(socketPath, address))
        return false;
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return false;
    bool sent = false;
    if (::connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
        const char byte = 'd';
        sent = DescriptorPassing::send(sock, &byte, 1, descriptor);
    }
    ::close(sock);
    return sent;
}

} // namespace RawDiskAccess

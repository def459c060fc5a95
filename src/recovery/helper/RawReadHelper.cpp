// The raw disk reader: run with administrator rights, it opens one disk read-only and hands
// the open descriptor to the app over the app's private socket, then exits. It reads nothing
// itself and changes nothing: the disk's permissions stay as they were, and only the app that
// asked can use the descriptor. Kept free of any library beyond the C one, since it runs
// privileged.
//
//   korvane-rawread <device> <socket>

#include "DescriptorPassing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int fail(const char *what, int status)
{
    std::fprintf(stderr, "korvane-rawread: %s: %s\n", what, std::strerror(errno));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane-rawread <device> <socket>\n");
        return 2;
    }
    const char *device = argv[1];
    const char *socketPath = argv[2];
    if (std::strncmp(device, "/dev/", 5) != 0) {
        std::fprintf(stderr, "korvane-rawread: only disks under /dev are opened\n");
        return 2;
    }
    const int disk = ::open(device, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (disk < 0)
        return fail(device, 3);
    struct stat st = {};
    if (::fstat(disk, &st) != 0)
        return fail(device, 3);
#ifdef __APPLE__
    const bool isDisk = S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode);
#else
    const bool isDisk = S_ISBLK(st.st_mode);
#endif
    if (!isDisk) {
        std::fprintf(stderr, "korvane-rawread: %s is not a disk\n", device);
        return 4;
    }
    ::fcntl(disk, F_SETFL, ::fcntl(disk, F_GETFL) & ~O_NONBLOCK);

    sockaddr_un address = {};
    if (std::strlen(socketPath) >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "korvane-rawread: socket path too long\n");
        return 2;
    }
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return fail("socket", 5);
    if (::connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        return fail(socketPath, 5);

    const char byte = 'd';
    if (!DescriptorPassing::send(sock, &byte, 1, disk))
        return fail("send", 5);
    ::close(sock);
    ::close(disk);
    return 0;
}

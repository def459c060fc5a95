#pragma once

// An open descriptor handed to the other end of a local socket, riding on the bytes sent with
// it: what the app checked is what its helper uses (the raw disk reader hands the app the disk
// it opened; the app hands its decoding process the file it opened). Plain POSIX, no Qt, so the
// helpers that run without Qt use it too.

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace DescriptorPassing {

// Sends size bytes of data with fd riding on the first of them; true when all of them went in
// one call (a few bytes to a socket with nothing pending always do).
inline bool send(int socket, const void *data, size_t size, int fd)
{
    iovec io = {const_cast<void *>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    ssize_t sent = -1;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(size);
}

// Receives size bytes (waiting for all of them) and the first descriptor that rode on them into
// *fd, close-on-exec (-1 when none came; any more are closed). The bytes received: fewer at
// the end of the stream, 0 there, -1 on an error.
inline ssize_t receive(int socket, void *data, size_t size, int *fd)
{
    *fd = -1;
    iovec io = {data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msghdr message = {};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got = -1;
    do {
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (got < 0 && errno == EINTR);
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int received = -1;
            std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            if (*fd < 0)
                *fd = received;
            else
                ::close(received);
        }
    }
    return got;
}

} // namespace DescriptorPassing

#include "MountNamespace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeProcFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

std::string namespacedAnswer(uid_t uid, gid_t gid, const std::function<std::string()> &body)
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("skip: this machine allows no user namespace (") +
               std::strerror(errno) + ")";
    writeProcFile("/proc/self/setgroups", "deny");
    if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "skip: the user namespace's ids can't be mapped";
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: mounts can't be made private (") + std::strerror(errno) + ")";
    return body();
}

} // namespace

QByteArray answerFromChild(const std::function<std::string()> &body)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return "skip: no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "skip: no child process";
    }
    if (child == 0) {
        ::close(channel[0]);
        const std::string answer = body();
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.data() + done, answer.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        answer.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return answer;
}

QByteArray inMountNamespace(const std::function<std::string()> &body)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    return answerFromChild([&] { return namespacedAnswer(uid, gid, body); });
}

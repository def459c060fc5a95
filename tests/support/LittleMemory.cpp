#include "LittleMemory.h"

#include <QFile>

#include <cerrno>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The bytes this process maps, from the first figure of /proc/self/statm (in pages).
qint64 mappedBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pages = statm.readLine().split(' ').value(0);
    bool ok = false;
    const qint64 count = pages.toLongLong(&ok);
    return ok ? count * qint64(::sysconf(_SC_PAGESIZE)) : -1;
}

} // namespace

bool succeedsWithLittleMemory(const std::function<bool()> &work, qint64 headroom)
{
    const qint64 mapped = mappedBytes();
    if (mapped < 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const struct rlimit limit = {rlim_t(mapped + headroom), rlim_t(mapped + headroom)};
        bool done = false;
        if (::setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                done = work();
            } catch (...) {
                done = false;
            }
        }
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#include "AsAnotherUser.h"

#include <QDir>
#include <QFile>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

int handOver(const char *path, const struct stat *, int, struct FTW *)
{
    return ::lchown(path, kNobody, kNobody) == 0 ? 0 : -1;
}

void restoreVariable(const char *name, const QByteArray &value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

AsAnotherUser::AsAnotherUser(const QStringList &ownedPaths)
{
    if (::geteuid() != 0) {
        m_ok = true;
        return;
    }
    for (const QString &path : ownedPaths) {
        if (::nftw(QFile::encodeName(path).constData(), handOver, 32, FTW_PHYS) != 0)
            return;
    }
    // The group first: once the user has changed, the group can't be.
    if (::setresgid(kNobody, kNobody, 0) != 0)
        return;
    if (::setresuid(kNobody, kNobody, 0) != 0) {
        static_cast<void>(::setresgid(0, 0, 0));
        return;
    }
    m_switched = true;
    m_oldTemp = qgetenv("TMPDIR");
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    if (!ownedPaths.isEmpty()) {
        const QString scratch = ownedPaths.first() + QStringLiteral("/.as-another-user");
        for (const char *name : {"tmp", "run"}) {
            const QString folder = scratch + u'/' + QLatin1String(name);
            if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
                return;
        }
        qputenv("TMPDIR", QFile::encodeName(scratch + QStringLiteral("/tmp")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch + QStringLiteral("/run")));
    }
    m_ok = true;
}

AsAnotherUser::~AsAnotherUser()
{
    if (!m_switched)
        return;
    // The user first: only the superuser may take the group back.
    static_cast<void>(::setresuid(0, 0, 0));
    static_cast<void>(::setresgid(0, 0, 0));
    restoreVariable("TMPDIR", m_oldTemp);
    restoreVariable("XDG_RUNTIME_DIR", m_oldRuntime);
}

#include "TempHome.h"

#include "ProcessRuntimeFolder.h"
#include "SettingsStore.h"
#include "Shell.h"
#include "StallWatchdog.h"
#include "SystemRoot.h"
#include "TryLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

TempHome::TempHome()
    : m_system(QDir::tempPath() + QStringLiteral("/korvane-system-XXXXXX")),
      m_oldSystemRoot(qgetenv(kSystemRootVariable)), m_oldHome(qgetenv("HOME")),
      m_oldDataHome(qgetenv("XDG_DATA_HOME")), m_oldConfigHome(qgetenv("XDG_CONFIG_HOME")),
      m_oldCacheHome(qgetenv("XDG_CACHE_HOME"))
{
    // Using it here links it into every test that makes a home: the folder is made at start.
    static_cast<void>(processRuntimeFolder());
    const QByteArray home = QFile::encodeName(m_dir.path());
    qputenv(kSystemRootVariable, QFile::encodeName(m_system.path()));
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + "/.config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + "/.config");
    // The app reads its settings once: read them again, from this home.
    SettingsStore::reload();
}

TempHome::~TempHome()
{
    // The row is over, passed or failed: no stand-in it started waits on for a release that
    // will never come (which would hold a worker, and the program's end, for good), and no run
    // it left queued starts its tool later, in the next row, from this home's folders when
    // they are gone ("could not start"), or making folders in this home again once it is
    // removed. What the runners' pool still holds ends first, starting nothing.
    {
        // The test's own clean-up, however long the disk takes to read /proc: no screen's hold.
        const StallWatchdog::Exempt ownCleanUp;
        const ChildrenRefused refused;
        stopAllChildren(500);
        processPool()->waitForDone(kTryLimitMs);
    }
    auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore(kSystemRootVariable, m_oldSystemRoot);
    restore("HOME", m_oldHome);
    restore("XDG_DATA_HOME", m_oldDataHome);
    restore("XDG_CONFIG_HOME", m_oldConfigHome);
    restore("XDG_CACHE_HOME", m_oldCacheHome);
    // Saved while the home is still there, never into a home made again after it.
    SettingsStore::flush();
    // And from now on where the home put back keeps them: a setting saved after this home
    // (a model outliving it, the next row's start) went into this home's folder, made again in
    // the temporary folder once it had been removed.
    const QString config = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                               ? qEnvironmentVariable("XDG_CONFIG_HOME")
                               : QDir::homePath() + QStringLiteral("/.config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    // Removed by the names' own bytes: QTemporaryDir goes through QString and leaves a name
    // that is not text (and so the whole folder) behind.
    std::error_code ignored;
    std::filesystem::remove_all(
        std::filesystem::path(QFile::encodeName(m_dir.path()).toStdString()), ignored);
    SettingsStore::reload();
}

QString TempHome::writeSystemFile(const QString &absolute, const QByteArray &bytes) const
{
    const QString target = m_system.path() + absolute;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return target;
}

QString TempHome::file(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QString TempHome::write(const QString &relative, const QByteArray &bytes) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return target;
}

QByteArray TempHome::writeNative(const QByteArray &relative, const QByteArray &bytes,
                                 int mode) const
{
    const QByteArray target = QFile::encodeName(m_dir.path()) + '/' + relative;
    // Folders by their own bytes too: one whose name is not text is made as itself, never as
    // a look-alike.
    for (qsizetype slash = target.indexOf('/', 1); slash > 0;
         slash = target.indexOf('/', slash + 1))
        ::mkdir(target.left(slash).constData(), 0755);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return target;
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (wrote <= 0)
            break;
        at += wrote;
    }
    ::close(fd);
    return target;
}

std::optional<QByteArray> TempHome::readNative(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, got);
    ::close(fd);
    return out;
}

QStringList TempHome::lines(const QString &relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TempHome::writeSparse(const QString &relative, qint64 size) const
{
    const QString target = write(relative, {});
    QFile(target).resize(size);
    return target;
}

QString TempHome::mkdir(const QString &relative) const
{
    const QString target = file(relative);
    QDir().mkpath(target);
    return target;
}

QString TempHome::installFakeTool(const QString &name) const
{
    QFile source(QStringLiteral(KORVANE_FAKEBIN_DIR "/") + name);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    return installScript(name, source.readAll());
}

QString TempHome::installScript(const QString &name, const QByteArray &script) const
{
    const QString target = write(QStringLiteral(".local/bin/") + name, script);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup);
    return target;
}

QString TempHome::installSorvick(const QByteArray &script) const
{
    const QString target = write(QStringLiteral("Documents/GitHub/sorvick/sorvick"), script);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

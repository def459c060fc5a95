#include "RevealRecorder.h"

#include "NativePath.h"
#include "TryLimit.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

namespace {

QByteArray quotedForSh(const QString &path)
{
    QByteArray bytes = QFile::encodeName(path);
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

} // namespace

RevealRecorder::RevealRecorder(const TempHome &home)
    : m_log(home.file(QStringLiteral("reveal.txt")))
{
    // Written beside and moved into place, so the log is never read half-written.
    const QByteArray log = quotedForSh(m_log);
    const QByteArray part = quotedForSh(m_log + QStringLiteral(".part"));
    m_script = home.installScript(QStringLiteral("dbus-send"),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + part +
                           " && mv " + part + ' ' + log + '\n');
}

namespace {

// Whether a process of this machine runs the script at path (its command line names it).
bool runsScript(const QString &path)
{
    const QByteArray wanted = QFile::encodeName(path);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(wanted))
            return true;
    }
    return false;
}

} // namespace

RevealRecorder::~RevealRecorder()
{
    (void)QTest::qWaitFor([this] { return !runsScript(m_script); }, kTryLimitMs);
}

void RevealRecorder::clear() const
{
    QFile::remove(m_log);
}

std::optional<QByteArray> RevealRecorder::revealed(int timeoutMs) const
{
    if (!QTest::qWaitFor([this] { return QFile::exists(m_log); }, timeoutMs))
        return std::nullopt;
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &argument : file.readAll().split('\n')) {
        if (argument.startsWith("array:string:"))
            return NativePath::fromUrl(QUrl::fromEncoded(argument.mid(13)));
    }
    return QByteArray();
}

#include "RevealRecorder.h"

#include "NativePath.h"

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
    home.installScript(QStringLiteral("dbus-send"),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + part +
                           " && mv " + part + ' ' + log + '\n');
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

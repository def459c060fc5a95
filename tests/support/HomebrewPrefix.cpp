#include "HomebrewPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

HomebrewPrefix::HomebrewPrefix(const QString &prefix)
    : m_prefix(prefix), m_old(qgetenv("HOMEBREW_PREFIX"))
{
    qputenv("HOMEBREW_PREFIX", QFile::encodeName(prefix));
}

HomebrewPrefix::~HomebrewPrefix()
{
    if (m_old.isNull())
        qunsetenv("HOMEBREW_PREFIX");
    else
        qputenv("HOMEBREW_PREFIX", m_old);
}

QString HomebrewPrefix::bin(const QString &name) const
{
    return m_prefix + QStringLiteral("/bin/") + name;
}

QString HomebrewPrefix::installTool(const QString &name, const QByteArray &script) const
{
    const QString path = bin(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(script);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

QStringList HomebrewPrefix::calls() const
{
    QFile file(bin(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

#include "InspectorEntry.h"

#include "Files.h"

#include <QHash>

QString InspectorEntry::name() const
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString InspectorEntry::extension() const
{
    const QString file = name();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : file.mid(dot + 1).toLower();
}

QString InspectorEntry::detail() const
{
    return formatBytes(bytes) + QStringLiteral("  ·  ") + lastUsedLabel(modified);
}

QString InspectorEntry::icon() const
{
    static const QHash<QString, QString> symbols = [] {
        QHash<QString, QString> map;
        for (const char *ext : {"db", "sqlite", "sqlitedb"})
            map.insert(QLatin1String(ext), QStringLiteral("cylinder.split.1x2"));
        for (const char *ext : {"png", "jpg", "jpeg", "heic", "gif", "tiff", "thumb", "icns"})
            map.insert(QLatin1String(ext), QStringLiteral("photo"));
        for (const char *ext : {"log", "txt", "json", "plist"})
            map.insert(QLatin1String(ext), QStringLiteral("doc.text"));
        return map;
    }();
    return symbols.value(extension(), QStringLiteral("doc"));
}

size_t qHash(const InspectorEntry &entry, size_t seed) noexcept
{
    return qHashMulti(seed, entry.path, entry.isDir, entry.bytes,
                      entry.modified ? entry.modified->toMSecsSinceEpoch() : -1);
}

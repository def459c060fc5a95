#include "InspectorEntry.h"

#include "Files.h"
#include "NativePath.h"
#include "VisibleText.h"

#include <QFile>

#include <QHash>

QString InspectorEntry::id() const
{
    return native.isEmpty() ? path : NativePath::key(native);
}

QUrl InspectorEntry::url() const
{
    return native.isEmpty() ? QUrl::fromLocalFile(path) : NativePath::toUrl(native);
}

QByteArray InspectorEntry::nativePath() const
{
    return native.isEmpty() ? QFile::encodeName(path) : native;
}

QString InspectorEntry::shownName() const
{
    return shownLabel(name());
}

QString InspectorEntry::shownPath() const
{
    return shownLabel(path);
}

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
    // A name shown escaped can read exactly like a text name beside it: the row says which.
    return formatBytes(bytes) + QStringLiteral("  ·  ") + lastUsedLabel(modified) +
           (native.isEmpty() ? QString() : QStringLiteral("  ·  not a UTF-8 name"));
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
    return qHashMulti(seed, entry.path, entry.native, entry.isDir, entry.bytes,
                      entry.modified ? entry.modified->toMSecsSinceEpoch() : -1);
}

#include "ScanItem.h"

#include "NativePath.h"

#include <QFile>
#include <QHash>

QString ScanItem::toRaw(Action action)
{
    switch (action) {
    case Action::Command:
        return QStringLiteral("command");
    case Action::CommandThenTrash:
        return QStringLiteral("commandThenTrash");
    case Action::Admin:
        return QStringLiteral("admin");
    case Action::Trash:
        return QStringLiteral("trash");
    case Action::None:
        break;
    }
    return QStringLiteral("none");
}

std::optional<ScanItem::Action> ScanItem::actionFromRaw(const QString &raw)
{
    for (auto action :
         {Action::Command, Action::CommandThenTrash, Action::Admin, Action::Trash, Action::None}) {
        if (toRaw(action) == raw)
            return action;
    }
    return std::nullopt;
}

QString ScanItem::toRaw(Risk risk)
{
    return risk == Risk::Safe ? QStringLiteral("safe") : QStringLiteral("caution");
}

std::optional<ScanItem::Risk> ScanItem::riskFromRaw(const QString &raw)
{
    if (raw == QLatin1String("safe"))
        return Risk::Safe;
    if (raw == QLatin1String("caution"))
        return Risk::Caution;
    return std::nullopt;
}

size_t qHash(const ScanItem &item, size_t seed) noexcept
{
    return qHashMulti(seed, item.id, item.title, item.subtitle, item.path.has_value(),
                      item.pathText(), item.bytes, item.group, int(item.action), item.command,
                      int(item.risk), item.permanent, item.adminFallback);
}

QByteArray ScanItem::pathBytes() const
{
    if (!nativePath.isEmpty())
        return nativePath;
    return path ? QFile::encodeName(*path) : QByteArray();
}

QUrl ScanItem::url() const
{
    const QByteArray bytes = pathBytes();
    return bytes.startsWith('/') ? NativePath::toUrl(bytes) : QUrl();
}

void ScanItem::setFoundPath(const QByteArray &native)
{
    path = NativePath::shown(native);
    id = NativePath::key(native);
    if (NativePath::readsAsItself(native))
        nativePath.clear();
    else
        nativePath = native;
}

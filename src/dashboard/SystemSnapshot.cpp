#include "SystemSnapshot.h"

QVariantList SystemSnapshot::topMemoryVariant() const
{
    QVariantList list;
    list.reserve(topMemory.size());
    for (const MemoryUser &user : topMemory)
        list.append(QVariant::fromValue(user));
    return list;
}

QString SystemSnapshot::uptimeText() const
{
    const qint64 seconds = uptime > 0 ? qint64(uptime) : 0;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 hours = (seconds % 86400) / 3600;
    if (seconds < 3600)
        return QString::number(minutes) + u'm';
    if (seconds < 86400)
        return QString::number(hours) + QStringLiteral("h ") + QString::number(minutes) + u'm';
    return QString::number(seconds / 86400) + QStringLiteral("d ") + QString::number(hours) + u'h';
}

double SystemSnapshot::memShare() const
{
    return memTotal >= 1 ? double(memUsed) / double(memTotal) : 0.0;
}

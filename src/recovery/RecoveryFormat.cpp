#include "RecoveryFormat.h"

#include <QLocale>

#include <cmath>

QString RecoveryFormat::relativeTime(const QDateTime &date)
{
    return relativeTime(date, QDateTime::currentDateTime());
}

QString RecoveryFormat::relativeTime(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid())
        return {};
    const qint64 seconds = date.secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    struct Unit
    {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    static const Unit units[] = {
        {365LL * 86400, "year", "years"}, {30LL * 86400, "month", "months"},
        {7LL * 86400, "week", "weeks"},   {86400, "day", "days"},
        {3600, "hour", "hours"},          {60, "minute", "minutes"},
        {1, "second", "seconds"}};
    if (magnitude < 1)
        return QStringLiteral("now");
    for (const Unit &unit : units) {
        if (magnitude < unit.seconds)
            continue;
        const qint64 count = magnitude / unit.seconds;
        const QString amount =
            QString::number(count) + u' ' + QLatin1String(count == 1 ? unit.one : unit.many);
        return seconds >= 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

QString RecoveryFormat::dateAndTime(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    // A date that came back from QML, or was read as UTC, is shown on the user's clock.
    const QDateTime local = date.toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + u' ' +
           locale.toString(local.time(), QLocale::ShortFormat);
}

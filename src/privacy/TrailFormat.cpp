#include "TrailFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

QString TrailFormat::formatDuration(double seconds)
{
    const qint64 s = std::isfinite(seconds) ? qint64(std::trunc(seconds)) : 0;
    const qint64 minutes = (s % 3600) / 60;
    if (s < 3600)
        return QString::number(minutes) + u'm';
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(minutes) + u'm';
}

QString TrailFormat::relativeDate(const QDateTime &date)
{
    return relativeDate(date, QDateTime::currentDateTime());
}

QString TrailFormat::relativeDate(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid())
        return QStringLiteral("-");
    const qint64 delta = date.secsTo(now);
    const qint64 span = std::llabs(delta);
    struct Unit
    {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    static const Unit units[] = {
        {365 * 86400, "yr.", "yr."}, {30 * 86400, "mo.", "mo."}, {7 * 86400, "wk.", "wk."},
        {86400, "day", "days"},      {3600, "hr.", "hr."},       {60, "min.", "min."},
        {1, "sec.", "sec."},
    };
    for (const Unit &unit : units) {
        if (span >= unit.seconds || unit.seconds == 1) {
            const qint64 count = span / unit.seconds;
            const QString amount = QString::number(count) + u' ' +
                                   QString::fromLatin1(count == 1 ? unit.one : unit.many);
            return delta >= 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
        }
    }
    return {};
}

QString TrailFormat::shortDateTime(const QDateTime &date)
{
    if (!date.isValid())
        return QStringLiteral("-");
    const QLocale locale;
    return locale.toString(date.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(date.time(), QLocale::ShortFormat);
}

QString TrailFormat::host(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

QString TrailFormat::downloadTitle(const QString &from, const QString &app)
{
    if (!from.isEmpty()) {
        const QString h = host(from);
        return h.isEmpty() ? from : h;
    }
    if (!app.isEmpty())
        return QStringLiteral("Saved by ") + app;
    return QStringLiteral("Downloaded file");
}

QString TrailFormat::visitTitle(const QString &title, const QString &url)
{
    if (!title.isEmpty())
        return title;
    const QString h = host(url);
    return h.isEmpty() ? url : h;
}

QString TrailFormat::shortAppName(const QString &identifier)
{
    const QStringList pieces = identifier.split(u'.', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? identifier : pieces.last();
}

QString TrailFormat::maskSecrets(const QString &command)
{
    // NAME_KEY=, ...TOKEN...=, ...PASSWORD...=, with the value up to the next blank (or a
    // whole quoted value).
    static const QRegularExpression assignment(
        QStringLiteral(
            "\\b([A-Za-z0-9_]*(?:_KEY|TOKEN|PASSWORD)[A-Za-z0-9_]*)=(\"[^\"]*\"?|'[^']*'?|"
            "[^\\s;&|]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = command;
    masked.replace(assignment, QStringLiteral("\\1=••••••"));
    return masked;
}

QString TrailFormat::fileName(const QString &path)
{
    return path.section(u'/', -1, -1, QString::SectionSkipEmpty);
}

QString TrailFormat::localPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

#include "WatchFormat.h"

#include "HealthReader.h"
#include "VisibleText.h"

#include "BackupDiscovery.h"
#include "Counted.h"

#include <QLocale>

#include <cmath>

namespace {

const QString &watchDash()
{
    static const QString dash = QStringLiteral("—");
    return dash;
}

// A whole value (already truncated or rounded) with the user's grouping; no integer
// conversion, so a value beyond 64 bits still prints.
QString watchGrouped(double whole)
{
    return QLocale().toString(whole, 'f', 0);
}

// The locale's own order and words ("Mar 5, 2025", "5. März 2025"), as dates elsewhere.
QString watchAbbreviatedDate(const QDate &date)
{
    return BackupDiscovery::mediumDate(date);
}

} // namespace

QString WatchFormat::perDayText(double value)
{
    if (!std::isfinite(value))
        return watchDash();
    if (value < 10)
        return QString::asprintf("%.1f", value);
    return watchGrouped(std::trunc(value));
}

QString WatchFormat::metricValueText(double value)
{
    if (!std::isfinite(value))
        return watchDash();
    if (value < 10)
        return QString::asprintf("%.1f", value);
    return watchGrouped(std::round(value));
}

QString WatchFormat::countText(qint64 value)
{
    return QLocale().toString(value);
}

QString WatchFormat::shareText(qint64 count, qint64 total)
{
    const double share = total < 1 ? 0.0 : double(count) / double(total) * 100.0;
    return QString::number(qint64(std::round(share))) + QStringLiteral("% of all");
}

QString WatchFormat::durationText(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18)
        return watchDash();
    const qint64 s = qint64(seconds);
    if (s >= 3600)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    return QStringLiteral("%1m %2s").arg((s % 3600) / 60).arg(s % 60);
}

QString WatchFormat::workoutDetailLine(double distanceKm, double kcal)
{
    QStringList parts;
    if (std::isfinite(distanceKm) && distanceKm > 0.01)
        parts.append(QString::asprintf("%.2f km", distanceKm));
    if (std::isfinite(kcal) && kcal > 0)
        parts.append(QString::asprintf("%.0f kcal", std::trunc(kcal)));
    return parts.join(QStringLiteral(" · "));
}

QString WatchFormat::dateLine(const QDateTime &date)
{
    if (!date.isValid())
        return QStringLiteral("No date");
    const QDateTime local = date.toLocalTime();
    return watchAbbreviatedDate(local.date()) + u' ' +
           QLocale().toString(local.time(), QLocale::ShortFormat);
}

QString WatchFormat::shortDate(const QDateTime &date)
{
    return date.isValid() ? watchAbbreviatedDate(date.toLocalTime().date()) : QString();
}

QString WatchFormat::backupLine(const QDateTime &date, const QString &iosVersion, bool encrypted,
                                const QString &note)
{
    QStringList parts;
    if (date.isValid())
        parts.append(dateLine(date));
    if (!iosVersion.isEmpty())
        parts.append(QStringLiteral("iOS ") + shownLabel(iosVersion, kShownInSentence));
    if (encrypted)
        parts.append(QStringLiteral("Encrypted"));
    if (!note.isEmpty())
        parts.append(note);
    return parts.join(QStringLiteral(" · "));
}

QString WatchFormat::tablesLine(const QStringList &tables)
{
    // Names a database gives its tables are outside text: each cut and marked.
    QStringList shown;
    for (const QString &table : tables.mid(0, 12))
        shown.append(shownLabel(table, kShownInSentence));
    QString line = QStringLiteral("Tables: ") + shown.join(QStringLiteral(", "));
    if (tables.size() > 12)
        line += QStringLiteral("…");
    return line;
}

QString WatchFormat::filesText(qint64 files)
{
    return counted(files, QStringLiteral("file"));
}

QString WatchFormat::undatedText(qint64 samples)
{
    return counted(samples, QStringLiteral("sample")) +
           (samples == 1 ? QStringLiteral(" was left out of these figures: its date is")
                         : QStringLiteral(" were left out of these figures: their dates are")) +
           QStringLiteral(" missing, unreadable, in the future or from before phones kept health "
                          "data (") +
           QLocale::c().toString(HealthReader::earliestHealthSample().date(),
                                 QStringLiteral("MMMM yyyy")) +
           QStringLiteral(").");
}

QString WatchFormat::readingText(const QString &label)
{
    return QStringLiteral("Reading ") + label.toLower() + QStringLiteral("…");
}

QString WatchFormat::settingsText(const QString &label, qint64 files)
{
    return QStringLiteral("“%1” is kept as settings and preference files (%2 of them) rather than "
                          "one database, so there's no single chart to draw. Use “Open the "
                          "phone” on the previous screen to browse these files in the iOS viewer.")
        .arg(label, QString::number(files));
}

QString WatchFormat::monthLetter(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    return QLocale().monthName(date.toLocalTime().date().month(), QLocale::NarrowFormat);
}

QColor WatchFormat::paletteColor(int index)
{
    static const QList<QColor> palette{
        QColor(0xff, 0x37, 0x5f), QColor(0x30, 0xd1, 0x58), QColor(0x0a, 0x84, 0xff),
        QColor(0xff, 0x9f, 0x0a), QColor(0xbf, 0x5a, 0xf2), QColor(0x40, 0xc8, 0xe0),
        QColor(0xff, 0x45, 0x3a), QColor(0xff, 0xd6, 0x0a), QColor(0x63, 0xe6, 0xe2),
        QColor(0x5e, 0x5c, 0xe6), QColor(0x64, 0xd2, 0xff), QColor::fromRgbF(0.8f, 0.5f, 0.3f)};
    const qsizetype n = palette.size();
    return palette.at(((index % n) + n) % n);
}

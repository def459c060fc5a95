#include "ReceiptsScanner.h"

#include "LeftoversSearch.h"
#include "Shell.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace Receipts {

QStringList parsePackageList(const QString &output)
{
    QStringList ids;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("com.apple.")))
            continue;
        if (!LeftoverCommands::isIdentifier(line))
            continue;
        ids.append(line);
    }
    return ids;
}

PackageInfo parsePackageInfo(const QString &output)
{
    static const QRegularExpression blanks(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    PackageInfo info;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        QString key = line.left(colon);
        QString value = line.mid(colon + 1);
        key.remove(blanks);
        value.remove(blanks);
        // pkgutil ends its lines with a line feed; a carriage return is no part of a value.
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
        if (value.isEmpty())
            continue;
        if (key == QLatin1String("version")) {
            info.version = value;
        } else if (key == QLatin1String("location")) {
            info.location = value;
        } else if (key == QLatin1String("install-time")) {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            info.installed.reset();
            // Beyond any real date the conversion to milliseconds would overflow.
            if (ok && std::isfinite(seconds) && std::abs(seconds) < 1e14) {
                const QDateTime moment =
                    QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
                if (moment.isValid())
                    info.installed = moment;
            }
        }
    }
    return info;
}

QString infoCommand(const QString &package)
{
    return QStringLiteral("pkgutil --pkg-info ") + shellQuoted(package) +
           QStringLiteral(" 2>/dev/null");
}

QString group(const QString &package)
{
    const QStringList parts = package.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.mid(0, 2).join(QLatin1Char('.'));
}

QString mediumDate(const QDate &date)
{
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return locale.toString(date, format.trimmed());
}

ScanItem item(const QString &package, const PackageInfo &info)
{
    QStringList details;
    if (!info.version.isEmpty())
        details << QStringLiteral("v") + info.version;
    if (info.installed)
        details << QStringLiteral("installed ") + mediumDate(info.installed->toLocalTime().date());
    if (!info.location.isEmpty())
        details << QStringLiteral("/") + info.location;

    ScanItem row;
    row.id = QStringLiteral("pkg:") + package;
    row.title = package;
    row.subtitle =
        details.isEmpty() ? QStringLiteral("receipt") : details.join(QStringLiteral("  ·  "));
    row.group = group(package);
    row.action = ScanItem::Action::Admin;
    row.command = LeftoverCommands::forgetPackage(package);
    row.risk = ScanItem::Risk::Caution;
    return row;
}

} // namespace Receipts

QList<ScanItem> scanReceipts()
{
    QList<ScanItem> rows;
    const QStringList packages =
        Receipts::parsePackageList(runShell(LeftoverCommands::listPackages()));
    for (const QString &package : packages)
        rows.append(Receipts::item(
            package, Receipts::parsePackageInfo(runShell(Receipts::infoCommand(package)))));
    return rows;
}

#include "DeviceCardFormat.h"

#include "Files.h"
#include "VisibleText.h"

#include <algorithm>

QString DeviceCardFormat::shownName(const QString &name)
{
    return shownLabel(name);
}

QString DeviceCardFormat::deviceSymbol(const QString &deviceClass)
{
    const QString lower = deviceClass.toLower();
    if (lower.contains(u"ipad"))
        return QStringLiteral("ipad");
    if (lower.contains(u"tv"))
        return QStringLiteral("appletv");
    return QStringLiteral("iphone");
}

QString DeviceCardFormat::batterySymbol(int percent)
{
    if (percent < 0)
        return {};
    if (percent <= 12)
        return QStringLiteral("battery.0");
    if (percent <= 37)
        return QStringLiteral("battery.25");
    if (percent <= 62)
        return QStringLiteral("battery.50");
    if (percent <= 87)
        return QStringLiteral("battery.75");
    return QStringLiteral("battery.100");
}

QString DeviceCardFormat::subtitle(const QString &marketingName, const QString &version,
                                   const QString &build)
{
    // A value the device didn't give is left out with its separator, never a bare " · iOS".
    QStringList pieces;
    if (!marketingName.isEmpty())
        pieces << marketingName;
    if (!version.isEmpty())
        pieces << QStringLiteral("iOS ") + version;
    QString text = pieces.join(QStringLiteral(" · "));
    if (!build.isEmpty())
        text += (text.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (")) + build + u')';
    return text;
}

QStringList DeviceCardFormat::chips(const QString &serial, const QString &wifiMac,
                                    const QString &udid)
{
    QStringList texts;
    if (!serial.isEmpty())
        texts << QStringLiteral("Serial ") + serial;
    if (!wifiMac.isEmpty())
        texts << QStringLiteral("Wi-Fi ") + wifiMac;
    texts << QStringLiteral("UDID ") + udid.left(8) + u'…';
    return texts;
}

QString DeviceCardFormat::storageLine(qint64 used, qint64 total, bool freeSpaceRead)
{
    if (!freeSpaceRead)
        return formatBytes(total) + QStringLiteral(" in all  ·  free space not read");
    return formatBytes(used) + QStringLiteral(" used of ") + formatBytes(total) +
           QStringLiteral("  ·  ") + formatBytes(std::max<qint64>(0, total - used)) +
           QStringLiteral(" free");
}

double DeviceCardFormat::usedFraction(qint64 used, qint64 total)
{
    if (total < 1)
        return 0;
    return std::clamp(double(used) / double(total), 0.0, 1.0);
}

QString DeviceCardFormat::percentText(int wholePercent)
{
    return wholePercent < 0 ? QStringLiteral("…") : QString::number(wholePercent) + u'%';
}

QString DeviceCardFormat::transferText(const QString &detail)
{
    const qsizetype open = detail.indexOf(u'(');
    const qsizetype close = detail.indexOf(u')');
    if (open < 0 || close < 0 || close < open)
        return {};
    QString inner = detail.mid(open + 1, close - open - 1);
    if (!inner.contains(u'/'))
        return {};
    inner.replace(u'/', QStringLiteral(" of "));
    return inner;
}

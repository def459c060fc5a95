#include "DeviceToolOutput.h"

#include <QRegularExpression>
#include <QtNumeric>

#include <climits>

namespace DeviceToolOutput {

bool isPlausibleUdid(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9A-Fa-f]+(?:-[0-9A-Fa-f]+)*$"));
    return !text.isEmpty() && text.size() <= 64 && shape.match(text).hasMatch();
}

QStringList parseUdids(const QString &output)
{
    QStringList udids;
    for (const QString &piece : output.split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        while (start < end && blank(piece.at(start)))
            ++start;
        while (end > start && blank(piece.at(end - 1)))
            --end;
        const QString udid = piece.mid(start, end - start);
        if (isPlausibleUdid(udid))
            udids.append(udid);
    }
    return udids;
}

QString value(const ShellResult &result)
{
    return result.status == 0 ? result.output.trimmed() : QString();
}

std::optional<qint64> parseWholeNumber(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

bool pairingValidated(const ShellResult &result)
{
    return result.status == 0 && result.output.toLower().contains(QLatin1StringView("success"));
}

bool pairingRefused(const ShellResult &result)
{
    if (result.crashed || result.timedOut || result.status <= 0)
        return false;
    const QString said = result.output.toLower();
    for (const char *refusal :
         {"not paired", "trust dialog", "denied", "invalid hostid", "invalid host id"}) {
        if (said.contains(QLatin1StringView(refusal)))
            return true;
    }
    return false;
}

QStringList lastLines(const QString &output, int count)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

DeviceModelDevice deviceFrom(const QString &udid, const DeviceValues &values)
{
    DeviceModelDevice device;
    device.udid = udid;
    if (!values.name.isEmpty())
        device.name = values.name;
    device.product = values.product;
    device.version = values.version;
    device.build = values.build;
    device.deviceClass = values.deviceClass;
    device.serial = values.serial;
    device.wifiMac = values.wifiMac;
    // A size or a charge outside what a phone can have is a reading gone wrong, not a figure:
    // it is kept out (no capacity, battery unknown) rather than shown as "-12 bytes" or "-12 %".
    device.capacityTotal = std::max<qint64>(0, parseWholeNumber(values.totalCapacity).value_or(0));
    // Free space not given, or negative (a reading gone wrong), is not read: no used figure is
    // made from it, rather than calling the whole capacity used. Both are at least 0 below, so
    // the difference can't overflow; more free than the whole is read as none used.
    const std::optional<qint64> available = parseWholeNumber(values.available);
    device.freeSpaceRead = device.capacityTotal > 0 && available && *available >= 0;
    device.capacityUsed =
        device.freeSpaceRead ? std::max<qint64>(0, device.capacityTotal - *available) : 0;
    const qint64 battery = parseWholeNumber(values.battery).value_or(-1);
    device.batteryPercent = battery >= 0 && battery <= 100 ? int(battery) : -1;
    device.paired = values.paired;
    device.trustChecked = values.pairingChecked || values.paired;
    return device;
}

} // namespace DeviceToolOutput

#include "DashboardRules.h"

#include "Files.h"
#include "SystemWords.h"

#include <QUuid>

#include <algorithm>

namespace DashboardRules {

namespace {

const QColor red(0xff, 0x45, 0x3a);
const QColor orange(0xff, 0x9f, 0x0a);
const QColor blue(0x0a, 0x84, 0xff);

WidgetAlarm alarm(const QString &text, const QString &icon, const QColor &color, Module module)
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), text, icon, color, module};
}

// A share as a whole percent, cut toward zero: 95.7 % reads 95.
QString percent(double share)
{
    return QString::number(qint64(share * 100.0));
}

} // namespace

QList<WidgetAlarm> alarms(const AlarmInputs &in)
{
    QList<WidgetAlarm> out;
    const SystemSnapshot &s = in.snapshot;
    if (s.diskTotal >= 1) {
        const double used = double(s.diskTotal - s.diskFree) / double(s.diskTotal);
        if (used > 0.9)
            out.append(alarm(QStringLiteral("Disk ") + percent(used) + QStringLiteral("% full"),
                             QStringLiteral("internaldrive.fill"), red, Module::Storage));
        else if (used > 0.8)
            out.append(alarm(QStringLiteral("Disk filling up"), QStringLiteral("internaldrive"),
                             orange, Module::Storage));
    }
    if (s.memTotal >= 1) {
        const double used = double(s.memUsed) / double(s.memTotal);
        if (used > 0.9)
            out.append(alarm(QStringLiteral("Memory ") + percent(used) + u'%',
                             QStringLiteral("memorychip.fill"), red, Module::TuneUp));
        else if (used > 0.85)
            out.append(alarm(QStringLiteral("Memory high"), QStringLiteral("memorychip"), orange,
                             Module::TuneUp));
    }
    if (s.swapUsed > 2000000000LL)
        out.append(alarm(QStringLiteral("Swapping ") + formatBytes(s.swapUsed),
                         QStringLiteral("arrow.left.arrow.right.circle.fill"), orange,
                         Module::TuneUp));
    if (s.memoryPressure >= 4)
        out.append(alarm(QStringLiteral("Memory pressure critical"),
                         QStringLiteral("exclamationmark.triangle.fill"), red, Module::TuneUp));
    else if (s.memoryPressure == 2)
        out.append(alarm(QStringLiteral("Memory pressure"),
                         QStringLiteral("gauge.with.dots.needle.67percent"), orange,
                         Module::TuneUp));
    if (in.frozenApps > 0)
        out.append(alarm(QString::number(in.frozenApps) + QStringLiteral(" not responding"),
                         QStringLiteral("exclamationmark.arrow.circlepath"), red, Module::TuneUp));
    if (s.cpuUsage > 0.9)
        out.append(alarm(QStringLiteral("CPU ") + percent(s.cpuUsage) + u'%',
                         QStringLiteral("cpu.fill"), orange, Module::TuneUp));
    if (in.securityWarnings > 0)
        out.append(alarm(QString::number(in.securityWarnings) + QStringLiteral(" security"),
                         QStringLiteral("exclamationmark.shield.fill"), orange,
                         Module::Protection));
    if (in.malicious > 0)
        out.append(alarm(QString::number(in.malicious) + QStringLiteral(" malware"),
                         QStringLiteral("ladybug.fill"), red, Module::Malware));
    if (in.updates > 0)
        out.append(alarm(QString::number(in.updates) + QStringLiteral(" update") +
                             (in.updates == 1 ? QString() : QStringLiteral("s")),
                         QStringLiteral("arrow.down.circle.fill"), blue, Module::Updates));
    return out;
}

QString healthLabel(int score)
{
    if (score >= 85)
        return QStringLiteral("Excellent");
    if (score >= 70)
        return QStringLiteral("Good");
    if (score >= 50)
        return QStringLiteral("Fair");
    return QStringLiteral("Needs care");
}

QString summary()
{
    return QStringLiteral("Everything looks healthy. Run a Smart Scan any time.");
}

QStringList uncheckedParts(const WidgetCoverage &coverage)
{
    QStringList parts;
    if (!coverage.figures)
        parts << QStringLiteral("disk and memory");
    if (!coverage.apps)
        parts << QStringLiteral("running apps");
    if (!coverage.security)
        parts << QStringLiteral("security");
    if (!coverage.malware)
        parts << QStringLiteral("malware scan");
    if (!coverage.updates)
        parts << QStringLiteral("updates");
    return parts;
}

QString alarmStatus(int alarms, const WidgetCoverage &coverage)
{
    if (alarms > 0)
        return QStringLiteral("Needs attention");
    constexpr int parts = 5;
    const int unchecked = int(uncheckedParts(coverage).size());
    if (unchecked == 0)
        return QStringLiteral("All clear");
    return QString::number(parts - unchecked) + QStringLiteral(" of ") + QString::number(parts) +
           QStringLiteral(" checked");
}

QString summary(const WidgetCoverage &coverage)
{
    const QStringList unchecked = uncheckedParts(coverage);
    if (unchecked.isEmpty())
        return summary();
    return QStringLiteral("No alarms in what could be checked. Not checked yet: ") +
           unchecked.join(QStringLiteral(", ")) +
           QStringLiteral(". A Smart Scan checks what this system allows.");
}

QList<QPointF> sparklinePoints(const QList<double> &values, double width, double height)
{
    QList<QPointF> points;
    if (values.size() < 2)
        return points;
    const double scale = std::max(0.0001, *std::max_element(values.cbegin(), values.cend()));
    const double step = width / double(values.size() - 1);
    points.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double share = std::clamp(values.at(i) / scale, 0.0, 1.0);
        points.append({step * double(i), height - height * share});
    }
    return points;
}

HeroState heroState(bool isWiping, bool isScanning, bool hasScanned)
{
    if (isWiping)
        return HeroState::Cleaning;
    if (isScanning)
        return HeroState::Scanning;
    return hasScanned ? HeroState::Results : HeroState::FirstVisit;
}

QString heroHeadline(HeroState state, qint64 safeTotal)
{
    switch (state) {
    case HeroState::Cleaning:
        return QStringLiteral("Cleaning…");
    case HeroState::Scanning:
        return onThisSystem(QStringLiteral("Scanning your Mac…"),
                            QStringLiteral("Scanning your computer…"));
    case HeroState::Results:
        return safeTotal > 0 ? formatBytes(safeTotal) + QStringLiteral(" can go right now")
                             : QStringLiteral("Nothing safe left to clean");
    case HeroState::FirstVisit:
        break;
    }
    return onThisSystem(QStringLiteral("Your weekly Mac checkup"),
                        QStringLiteral("Your weekly computer checkup"));
}

bool heroOffersClean(qint64 safeTotal, int pendingUpdates)
{
    return safeTotal > 0 || pendingUpdates >= 1;
}

QString cleanOutcome(const QList<ScanItem> &rows)
{
    int trashed = 0;
    int commands = 0;
    int admin = 0;
    for (const ScanItem &row : rows) {
        switch (row.action) {
        case ScanItem::Action::Trash:
        case ScanItem::Action::CommandThenTrash:
            ++trashed;
            break;
        case ScanItem::Action::Command:
            ++commands;
            break;
        case ScanItem::Action::Admin:
            ++admin;
            break;
        case ScanItem::Action::None:
            break;
        }
    }
    QStringList parts;
    if (trashed > 0)
        parts << QString::number(trashed) +
                     (trashed == 1 ? QStringLiteral(" item goes") : QStringLiteral(" items go")) +
                     QStringLiteral(" to the Trash");
    if (commands > 0)
        parts << QString::number(commands) +
                     (commands == 1 ? QStringLiteral(" is cleaned by its own command")
                                    : QStringLiteral(" are cleaned by their own command"));
    if (admin > 0)
        parts << QString::number(admin) +
                     (admin == 1 ? QStringLiteral(" needs") : QStringLiteral(" need")) +
                     QStringLiteral(" your administrator password");
    if (parts.isEmpty())
        return QStringLiteral("Nothing is removed.");
    return parts.join(QStringLiteral("; ")) + u'.';
}

} // namespace DashboardRules

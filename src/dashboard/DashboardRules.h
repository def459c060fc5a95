#pragma once

#include "ScanItem.h"
#include "SystemSnapshot.h"
#include "WidgetAlarm.h"

#include <QList>
#include <QPointF>
#include <QString>

// The fixed rules behind the dashboard's and the widget's texts: pure, so the screens only
// show what these return.
namespace DashboardRules {

// What the widget's alarm card reads besides the live figures.
struct AlarmInputs
{
    SystemSnapshot snapshot;
    int frozenApps = 0;
    int securityWarnings = 0;
    int malicious = 0;
    int updates = 0;
};

// The widget's alarms, in rule order: disk, memory, swap, pressure, frozen apps, processor,
// security, malware, updates. Each build gets fresh ids.
[[nodiscard]] QList<WidgetAlarm> alarms(const AlarmInputs &inputs);
// "Excellent", "Good", "Fair", "Needs care".
[[nodiscard]] QString healthLabel(int score);
// The sentence of the alarm card when nothing stands.
[[nodiscard]] QString summary();

// The parts the widget's "All clear" speaks for, and whether each reached a verdict: the
// live figures (disk and memory read), the running apps (scanned), the security checks
// (every one came to a verdict), the malware scan (finished with a verdict) and the update
// check (every source read).
struct WidgetCoverage
{
    bool figures = false;
    bool apps = false;
    bool security = false;
    bool malware = false;
    bool updates = false;
};
// The parts that did not reach a verdict, by name, in that order.
[[nodiscard]] QStringList uncheckedParts(const WidgetCoverage &coverage);
// The alarm card's status line: "Needs attention" with alarms; with none, "All clear" only
// when every part reached a verdict, otherwise how many did ("2 of 5 checked").
[[nodiscard]] QString alarmStatus(int alarms, const WidgetCoverage &coverage);
// The sentence under it when no alarm stands: summary() when every part reached a verdict,
// otherwise what could not be checked.
[[nodiscard]] QString summary(const WidgetCoverage &coverage);

// The points of a sparkline of values in a width × height area: zero at the bottom, the
// largest value at the top; none for fewer than two values.
[[nodiscard]] QList<QPointF> sparklinePoints(const QList<double> &values, double width,
                                             double height);

enum class HeroState { FirstVisit, Scanning, Cleaning, Results };
[[nodiscard]] HeroState heroState(bool isWiping, bool isScanning, bool hasScanned);
// The hero's headline for a state and the safe total.
[[nodiscard]] QString heroHeadline(HeroState state, qint64 safeTotal);
// Whether the results state offers Clean (and "Scan again") rather than a lone "Rescan".
[[nodiscard]] bool heroOffersClean(qint64 safeTotal, int pendingUpdates);

// What happens to the rows a clean would handle, by action: "4 items go to the Trash; 2 are
// cleaned by their own command; 1 needs your administrator password."
[[nodiscard]] QString cleanOutcome(const QList<ScanItem> &rows);

} // namespace DashboardRules

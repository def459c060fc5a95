#include "BackupProgress.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace BackupProgress {

std::optional<double> parsePercent(const QString &line)
{
    std::optional<double> result;
    QString token;
    for (const QChar c : line) {
        if (c.isNumber() || c == u'.') {
            token += c;
        } else if (c == u'%') {
            bool ok = false;
            const double value = QLocale::c().toDouble(token, &ok);
            if (ok && value >= 0.0 && value <= 100.0)
                result = value;
            token.clear();
        } else {
            token.clear();
        }
    }
    return result;
}

QString durationText(double seconds)
{
    const qint64 s = seconds > 0 ? qint64(seconds) : 0;
    if (s > 3599)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    if (s > 59)
        return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1s").arg(s);
}

QString remainingText(std::optional<ProgressPoint> base, ProgressPoint last, double now,
                      std::optional<double> previousAt)
{
    const QString estimating = QString::fromUtf16(kEstimating);
    if (!base || last.fraction <= 0.02 || last.fraction <= base->fraction || last.at <= base->at)
        return estimating;
    // Quiet for longer than the last step took: the phone has stopped sending for now. Two rises
    // a moment apart don't make every short pause a stop.
    const double interval = std::max(1.0, last.at - previousAt.value_or(base->at));
    if (now - last.at > interval)
        return QString::fromUtf16(kWaiting);
    // What is left at the rate from base to last, less the time since last was read.
    const double remaining =
        (1.0 - last.fraction) * (last.at - base->at) / (last.fraction - base->fraction) -
        (now - last.at);
    // Less than a second left by that rate, yet no end: the rate no longer holds.
    if (remaining < 1.0)
        return estimating;
    return QStringLiteral("about ") + durationText(std::round(remaining)) + QStringLiteral(" left");
}

bool isDetailLine(const QString &line, qint64 lineCounter, bool hasPercent)
{
    return lineCounter % 6 == 0 || hasPercent ||
           line.contains(QLatin1StringView("receiv"), Qt::CaseInsensitive) ||
           line.contains(QLatin1StringView("full backup"), Qt::CaseInsensitive);
}

int wholePercent(double fraction)
{
    return int(std::floor(fraction * 100.0 + 1e-6));
}

} // namespace BackupProgress

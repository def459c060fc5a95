#include "LogSeverity.h"

namespace {

struct Presentation
{
    LogSeverity::Level level;
    const char *raw;
    int order;
    const char *label;
    const char *color; // the system's named colours, dark variants
    const char *symbol;
};

constexpr Presentation kLevels[] = {
    {LogSeverity::Level::High, "high", 3, "High", "#ff453a", "exclamationmark.octagon.fill"},
    {LogSeverity::Level::Medium, "medium", 2, "Medium", "#ff9f0a", "exclamationmark.triangle.fill"},
    {LogSeverity::Level::Low, "low", 1, "Low", "#ffd60a", "exclamationmark.circle.fill"},
    {LogSeverity::Level::Info, "info", 0, "Info", "#8e8e93", "info.circle.fill"},
};

const Presentation &of(LogSeverity::Level level)
{
    for (const Presentation &p : kLevels) {
        if (p.level == level)
            return p;
    }
    return kLevels[3];
}

const Presentation &ofRaw(const QString &raw)
{
    return of(LogSeverity::fromRaw(raw).value_or(LogSeverity::Level::Info));
}

} // namespace

QString LogSeverity::toRaw(Level level)
{
    return QString::fromLatin1(of(level).raw);
}

std::optional<LogSeverity::Level> LogSeverity::fromRaw(const QString &raw)
{
    for (const Presentation &p : kLevels) {
        if (raw == QLatin1String(p.raw))
            return p.level;
    }
    return std::nullopt;
}

QList<LogSeverity::Level> LogSeverity::allCases()
{
    return {Level::High, Level::Medium, Level::Low, Level::Info};
}

int LogSeverity::order(Level level)
{
    return of(level).order;
}

QString LogSeverity::label(const QString &raw)
{
    return QString::fromLatin1(ofRaw(raw).label);
}

QColor LogSeverity::color(const QString &raw)
{
    return QColor(QLatin1String(ofRaw(raw).color));
}

QString LogSeverity::symbol(const QString &raw)
{
    return QString::fromLatin1(ofRaw(raw).symbol);
}

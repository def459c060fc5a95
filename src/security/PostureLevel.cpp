#include "PostureLevel.h"

QString postureLevelTitle(PostureLevel level)
{
    switch (level) {
    case PostureLevel::Baseline:
        return QStringLiteral("Baseline");
    case PostureLevel::Safe:
        return QStringLiteral("Safe");
    case PostureLevel::Safer:
        return QStringLiteral("Safer");
    case PostureLevel::Safest:
        return QStringLiteral("Safest");
    case PostureLevel::Extreme:
        break;
    }
    return QStringLiteral("Extreme Lockdown");
}

QString postureLevelSymbol(PostureLevel level)
{
    switch (level) {
    case PostureLevel::Baseline:
        return QStringLiteral("circle.dashed");
    case PostureLevel::Safe:
        return QStringLiteral("checkmark.shield");
    case PostureLevel::Safer:
        return QStringLiteral("lock.shield");
    case PostureLevel::Safest:
        return QStringLiteral("lock.trianglebadge.exclamationmark");
    case PostureLevel::Extreme:
        break;
    }
    return QStringLiteral("shield.lefthalf.filled.slash");
}

std::optional<PostureLevel> postureLevelFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<PostureLevel>(raw);
}

const QList<PostureLevel> &allPostureLevels()
{
    static const QList<PostureLevel> levels = {PostureLevel::Baseline, PostureLevel::Safe,
                                               PostureLevel::Safer, PostureLevel::Safest,
                                               PostureLevel::Extreme};
    return levels;
}

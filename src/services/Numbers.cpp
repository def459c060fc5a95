#include "Numbers.h"

#include <QtNumeric>

#include <cmath>

namespace Numbers {

std::optional<qint64> wholeFrom(double value)
{
    // 2^63 is exactly representable; every double below it in magnitude truncates into range.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
        return std::nullopt;
    return qint64(value);
}

std::optional<qint64> product(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (qMulOverflow(a, b, &result))
        return std::nullopt;
    return result;
}

std::optional<qint64> sum(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (qAddOverflow(a, b, &result))
        return std::nullopt;
    return result;
}

QDateTime dateFromUnixSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::abs(seconds) >= 1e14)
        return {};
    const std::optional<qint64> msecs = wholeFrom(seconds * 1000.0);
    return msecs ? QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC) : QDateTime();
}

} // namespace Numbers

#include "Numbers.h"

#include <QtNumeric>

#include <charconv>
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

QString coordinateText(double degrees)
{
    if (!std::isfinite(degrees))
        return {};
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed, 6);
    if (error != std::errc())
        return {};
    QString text = QString::fromLatin1(buffer, end - buffer);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A value that rounds to nothing reads 0, not -0.
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace Numbers

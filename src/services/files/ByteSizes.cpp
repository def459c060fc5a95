#include "ByteSizes.h"

#include "Files.h"

#include <limits>

namespace ByteSizes {

QString exact(qint64 bytes)
{
    const bool negative = bytes < 0;
    // Unsigned, so the most negative count has a magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
    QString digits = QString::number(magnitude);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return (negative ? QStringLiteral("-") : QString()) + digits +
           (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

std::pair<QString, QString> apart(qint64 one, qint64 other)
{
    QString a = formatBytes(one);
    QString b = formatBytes(other);
    if (a == b && one != other)
        return {exact(one), exact(other)};
    return {a, b};
}

QString difference(qint64 one, qint64 other)
{
    const quint64 gap = one > other ? quint64(one) - quint64(other) : quint64(other) - quint64(one);
    const qint64 shown = gap > quint64(std::numeric_limits<qint64>::max())
                             ? std::numeric_limits<qint64>::max()
                             : qint64(gap);
    return shown < 1000 ? exact(shown) : formatBytes(shown);
}

} // namespace ByteSizes

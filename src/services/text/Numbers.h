#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Whole numbers from figures that come from outside (tool output, other programs' databases,
// /proc): a conversion or a product that would not fit is refused, never left to wrap or to
// undefined behaviour.
namespace Numbers {

// value rounded toward zero, when it is finite and fits a qint64.
[[nodiscard]] std::optional<qint64> wholeFrom(double value);

// a * b and a + b, when they fit.
[[nodiscard]] std::optional<qint64> product(qint64 a, qint64 b);
[[nodiscard]] std::optional<qint64> sum(qint64 a, qint64 b);

// A moment given in seconds since 1970 (fractions kept to the millisecond); invalid when the
// value is not finite or lies beyond any date a record can mean (about three million years).
[[nodiscard]] QDateTime dateFromUnixSeconds(double seconds);

// Degrees of latitude or longitude for a link or a fixed format: six decimals at most (about
// a tenth of a metre), trailing zeros dropped, a point whatever the locale, so the noise of a
// conversion (2.3522000000000003) never shows. Empty when the value is not finite.
[[nodiscard]] QString coordinateText(double degrees);

} // namespace Numbers

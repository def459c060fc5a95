#pragma once

#include <QList>
#include <QRectF>

// Squarified treemap: splits a rectangle into one tile per size, in the order given (largest
// first reads best), keeping tiles as close to square as the sizes allow.
namespace Treemap {

[[nodiscard]] QList<QRectF> squarify(const QList<qint64> &sizes, const QRectF &area);

} // namespace Treemap

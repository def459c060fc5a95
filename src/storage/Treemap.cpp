#include "Treemap.h"

#include <algorithm>
#include <limits>

namespace {

// The worst aspect ratio of a row of tile areas laid along a side of the given length.
double worst(const QList<double> &row, double side)
{
    if (row.isEmpty() || side <= 0)
        return std::numeric_limits<double>::max();
    double sum = 0, largest = 0, smallest = std::numeric_limits<double>::max();
    for (double a : row) {
        sum += a;
        largest = std::max(largest, a);
        smallest = std::min(smallest, a);
    }
    if (smallest <= 0)
        return std::numeric_limits<double>::max();
    const double s2 = side * side;
    const double sum2 = sum * sum;
    return std::max(s2 * largest / sum2, sum2 / (s2 * smallest));
}

} // namespace

QList<QRectF> Treemap::squarify(const QList<qint64> &sizes, const QRectF &area)
{
    QList<QRectF> tiles(sizes.size());
    double total = 0;
    for (qint64 size : sizes)
        total += double(std::max<qint64>(size, 0));
    if (total <= 0 || area.width() <= 0 || area.height() <= 0)
        return tiles;

    const double scale = area.width() * area.height() / total;
    QRectF free = area;
    qsizetype next = 0;
    while (next < sizes.size()) {
        const double side = std::min(free.width(), free.height());
        QList<double> row;
        qsizetype end = next;
        while (end < sizes.size()) {
            QList<double> trial = row;
            trial.append(double(std::max<qint64>(sizes.at(end), 0)) * scale);
            if (!row.isEmpty() && worst(trial, side) > worst(row, side))
                break;
            row = trial;
            ++end;
        }
        double rowArea = 0;
        for (double a : row)
            rowArea += a;
        const bool alongWidth = free.width() >= free.height();
        // The row fills a strip on the short side of what is left.
        const double across = alongWidth ? free.height() : free.width();
        const double thickness = rowArea > 0 && across > 0 ? rowArea / across : 0;
        double offset = 0;
        for (qsizetype i = next; i < end; ++i) {
            const double length = thickness > 0 ? row.at(i - next) / thickness : 0;
            tiles[i] = alongWidth ? QRectF(free.x(), free.y() + offset, thickness, length)
                                  : QRectF(free.x() + offset, free.y(), length, thickness);
            offset += length;
        }
        free = alongWidth ? QRectF(free.x() + thickness, free.y(),
                                   std::max(0.0, free.width() - thickness), free.height())
                          : QRectF(free.x(), free.y() + thickness, free.width(),
                                   std::max(0.0, free.height() - thickness));
        next = end;
    }
    return tiles;
}

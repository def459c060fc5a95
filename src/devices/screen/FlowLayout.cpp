#include "FlowLayout.h"

#include <algorithm>
#include <limits>

FlowLayout::FlowLayout(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void FlowLayout::setSpacing(double spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    relayout();
}

QSizeF FlowLayout::sizeThatFits(std::optional<double> proposedWidth, const QList<QSizeF> &children,
                                double spacing)
{
    const double maxWidth = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    double widest = 0;
    for (const QSizeF &child : children) {
        if (x > 0 && x + child.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
        widest = std::max(widest, x);
    }
    return {std::min(widest, maxWidth), y + rowHeight};
}

QList<QPointF> FlowLayout::place(const QRectF &bounds, const QList<QSizeF> &children,
                                 double spacing)
{
    QList<QPointF> points;
    points.reserve(children.size());
    double x = bounds.left();
    double y = bounds.top();
    double rowHeight = 0;
    for (const QSizeF &child : children) {
        if (x > bounds.left() && (x - bounds.left()) + child.width() > bounds.width()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        points.append({x, y});
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return points;
}

QList<QQuickItem *> FlowLayout::laidOut() const
{
    QList<QQuickItem *> items;
    // A Repeater is an item too, but only its delegates take places.
    for (QQuickItem *child : childItems())
        if (child->isVisible() && !child->inherits("QQuickRepeater"))
            items.append(child);
    return items;
}

void FlowLayout::watch(QQuickItem *child)
{
    // A child's ideal size or visibility changing moves the others.
    connect(child, &QQuickItem::implicitWidthChanged, this, &FlowLayout::relayout,
            Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &FlowLayout::relayout,
            Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &FlowLayout::relayout, Qt::UniqueConnection);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        watch(value.item);
        relayout();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, nullptr, this, nullptr);
        relayout();
    }
    QQuickItem::itemChange(change, value);
}

void FlowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void FlowLayout::componentComplete()
{
    QQuickItem::componentComplete();
    relayout();
}

void FlowLayout::relayout()
{
    polish();
}

void FlowLayout::updatePolish()
{
    const QList<QQuickItem *> items = laidOut();
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QQuickItem *item : items)
        sizes.append({item->implicitWidth(), item->implicitHeight()});
    setImplicitWidth(sizeThatFits(std::nullopt, sizes, m_spacing).width());
    const std::optional<double> proposal =
        width() > 0 ? std::optional<double>(width()) : std::nullopt;
    setImplicitHeight(sizeThatFits(proposal, sizes, m_spacing).height());
    const QList<QPointF> points = place(QRectF(0, 0, width(), height()), sizes, m_spacing);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setPosition(points[i]);
        items[i]->setSize(sizes[i]);
    }
}

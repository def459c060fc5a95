#pragma once

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A container that places its visible children left to right at their implicit sizes and
// starts a new row when the next child would pass its width, like words in a paragraph.
// Its implicit width is one row of all children; its implicit height is what the rows need
// at its current width.
class FlowLayout : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayout(QQuickItem *parent = nullptr);

    [[nodiscard]] double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

    // The size the children need given a proposed width (none: unbounded). The width counts
    // the spacing after each row's last child, unless the proposal caps it; the height has no
    // trailing spacing.
    [[nodiscard]] static QSizeF sizeThatFits(std::optional<double> proposedWidth,
                                             const QList<QSizeF> &children, double spacing);
    // The top-left corner of each child inside the bounds; rows follow the bounds' width.
    [[nodiscard]] static QList<QPointF> place(const QRectF &bounds, const QList<QSizeF> &children,
                                              double spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    [[nodiscard]] QList<QQuickItem *> laidOut() const;
    void watch(QQuickItem *child);
    void relayout();

    double m_spacing = 0;
};

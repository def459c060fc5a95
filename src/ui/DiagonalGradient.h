#pragma once

#include "StillPictureItem.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

// A rectangle filled with a linear gradient from its top-leading to its bottom-trailing
// corner, painted once into an image. The window backgrounds use it instead of a shape:
// the raster renderer redraws shapes, and sends their whole area to the screen, on every
// frame in which anything in front of them changes. The picture is shared by every
// gradient of the same size and colours (StillPicture).
class DiagonalGradient : public StillPictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY colorsChanged)

public:
    explicit DiagonalGradient(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor startColor() const { return m_start; }
    void setStartColor(const QColor &color);
    [[nodiscard]] QColor endColor() const { return m_end; }
    void setEndColor(const QColor &color);

    void paint(QPainter *painter) const;

signals:
    void colorsChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    QColor m_start = Qt::black;
    QColor m_end = Qt::black;
};

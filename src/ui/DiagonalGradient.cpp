#include "DiagonalGradient.h"

#include "StillPicture.h"

#include <QLinearGradient>
#include <QPainter>

DiagonalGradient::DiagonalGradient(QQuickItem *parent) : StillPictureItem(parent) {}

void DiagonalGradient::setStartColor(const QColor &color)
{
    if (m_start == color)
        return;
    m_start = color;
    emit colorsChanged();
    update();
}

void DiagonalGradient::setEndColor(const QColor &color)
{
    if (m_end == color)
        return;
    m_end = color;
    emit colorsChanged();
    update();
}

QSGNode *DiagonalGradient::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // Opaque colours hide what is behind: an opaque picture, under which the renderer then
    // draws nothing.
    const bool opaque = m_start.alpha() == 255 && m_end.alpha() == 255;
    const QByteArray look = "diagonal|" + QByteArray::number(m_start.rgba64(), 16) + '|' +
                            QByteArray::number(m_end.rgba64(), 16);
    // A linear gradient stretched smoothly is the same gradient.
    constexpr int coarseness = 8;
    return StillPicture::node(*this, oldNode, look, opaque, coarseness,
                              [this](QPainter &painter) { paint(&painter); });
}

void DiagonalGradient::paint(QPainter *painter) const
{
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_end);
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

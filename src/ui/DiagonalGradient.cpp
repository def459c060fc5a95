#include "DiagonalGradient.h"

#include <QLinearGradient>
#include <QPainter>

DiagonalGradient::DiagonalGradient(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

void DiagonalGradient::setStartColor(const QColor &color)
{
    if (m_start == color)
        return;
    m_start = color;
    colorsSet();
    update();
}

void DiagonalGradient::setEndColor(const QColor &color)
{
    if (m_end == color)
        return;
    m_end = color;
    colorsSet();
    update();
}

void DiagonalGradient::colorsSet()
{
    // Opaque colours hide what is behind: the renderer then draws nothing under them.
    setOpaquePainting(m_start.alpha() == 255 && m_end.alpha() == 255);
    emit colorsChanged();
}

void DiagonalGradient::paint(QPainter *painter)
{
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_end);
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

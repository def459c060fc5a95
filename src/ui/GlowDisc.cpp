#include "GlowDisc.h"

#include "StillPicture.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {
double discRadius(double diameter)
{
    return std::max(1.0, diameter / 2);
}
double sigmaOf(double blur)
{
    return std::max(1.0, blur / 2);
}
} // namespace

GlowDisc::GlowDisc(QQuickItem *parent) : StillPictureItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update();
    });
}

QSGNode *GlowDisc::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // A hidden glow (the level cards' and the rings' until they light up) is drawn only
    // once it shows: a new look takes a new image of the whole reach.
    if (!isVisible())
        return oldNode;
    const QByteArray look = "glow|" + QByteArray::number(m_diameter) + '|' +
                            QByteArray::number(m_blur) + '|' +
                            QByteArray::number(m_color.rgba64(), 16);
    // A Gaussian edge sampled every twelfth of its sigma is as smooth stretched as painted
    // whole.
    const int coarseness = qMax(1, int(sigmaOf(m_blur) / 12));
    return StillPicture::node(*this, oldNode, look, false, coarseness,
                              [this](QPainter &painter) { paint(&painter); });
}

void GlowDisc::setDiameter(double diameter)
{
    if (qFuzzyCompare(m_diameter, diameter))
        return;
    m_diameter = diameter;
    emit shapeChanged();
    update();
}

void GlowDisc::setBlur(double blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    emit shapeChanged();
    update();
}

void GlowDisc::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

double GlowDisc::reachOf(double diameter, double blur)
{
    // A Gaussian has faded to nothing within two sigma.
    return discRadius(diameter) + 2 * sigmaOf(blur);
}

double GlowDisc::levelAt(double distance, double diameter, double blur)
{
    const double z = (distance - discRadius(diameter)) / sigmaOf(blur);
    // 1 - Phi(z)
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

void GlowDisc::paint(QPainter *painter) const
{
    const double reach = this->reach();
    const QPointF centre(width() / 2, height() / 2);
    QRadialGradient gradient(centre, reach);
    // Enough stops that the fade shows no bands at the largest glows.
    constexpr int stops = 32;
    for (int i = 0; i <= stops; ++i) {
        const double fraction = double(i) / stops;
        QColor c = m_color;
        c.setAlphaF(i == stops ? 0.0
                               : m_color.alphaF() * levelAt(fraction * reach, m_diameter, m_blur));
        gradient.setColorAt(fraction, c);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, reach, reach);
}

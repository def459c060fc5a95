#pragma once

#include "StillPictureItem.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

// A blurred filled circle painted once into an image: a disc of the given diameter, blurred
// with the given radius, centred in the item, which should be reach * 2 wide and high.
// Painted rather than drawn as a shape: the raster renderer redraws shapes on every frame
// in which anything near them changes and sends their whole area to the screen, so a
// window full of large glows cost most of a core for one small moving badge. The picture
// is shared by every glow of the same look (StillPicture).
class GlowDisc : public StillPictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY shapeChanged)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double reach READ reach NOTIFY shapeChanged)

public:
    explicit GlowDisc(QQuickItem *parent = nullptr);

    [[nodiscard]] double diameter() const { return m_diameter; }
    void setDiameter(double diameter);
    [[nodiscard]] double blur() const { return m_blur; }
    void setBlur(double blur);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // How far from the centre the glow reaches before it fades to nothing.
    [[nodiscard]] double reach() const { return reachOf(m_diameter, m_blur); }

    [[nodiscard]] static double reachOf(double diameter, double blur);
    // The glow's strength (0...1) at a distance from the centre: a disc's edge blurred by a
    // Gaussian whose sigma is half the blur radius.
    [[nodiscard]] static double levelAt(double distance, double diameter, double blur);

    void paint(QPainter *painter) const;

signals:
    void shapeChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    double m_diameter = 100;
    double m_blur = 60;
    QColor m_color = Qt::white;
};

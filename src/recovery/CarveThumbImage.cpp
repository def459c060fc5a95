#include "CarveThumbImage.h"

#include "CarveThumbCache.h"
#include "Continuation.h"

#include <QPainter>
#include <QPainterPath>

CarveThumbImage::CarveThumbImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CarveThumbImage::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged();
    if (isComponentComplete())
        load();
}

void CarveThumbImage::setMaxPixel(int maxPixel)
{
    if (m_maxPixel == maxPixel)
        return;
    m_maxPixel = maxPixel;
    emit maxPixelChanged();
}

void CarveThumbImage::setCornerRadius(double radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void CarveThumbImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void CarveThumbImage::load()
{
    // The picture shown stays until the new one is there; a later request wins.
    const quint64 request = ++m_request;
    if (m_path.isEmpty()) {
        m_image = QImage();
        emit imageChanged();
        update();
        return;
    }
    Continuation::after(CarveThumbCache::shared().thumbnail(m_path, m_maxPixel))
        .then(this, [this, request](const QImage &image) {
            if (request != m_request)
                return;
            m_image = image;
            emit imageChanged();
            update();
        });
}

void CarveThumbImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF bounds = boundingRect();
    QPainterPath rounded;
    rounded.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    painter->setClipPath(rounded);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled to fill: the shorter side fits, the rest is cut off evenly.
    const QSizeF filled =
        QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(bounds.center().x() - filled.width() / 2,
                        bounds.center().y() - filled.height() / 2, filled.width(), filled.height());
    painter->drawImage(target, m_image);
}

#include "BackupPicture.h"

#include <QPainter>

BackupPicture::BackupPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &BackupPicture::paintedSizeChanged);
    connect(this, &QQuickItem::heightChanged, this, &BackupPicture::paintedSizeChanged);
}

void BackupPicture::setImage(const QImage &image)
{
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    emit imageChanged();
    emit paintedSizeChanged();
    update();
}

QSizeF BackupPicture::paintedSize() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    return QSizeF(m_image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
}

void BackupPicture::paint(QPainter *painter)
{
    const QSizeF drawn = paintedSize();
    if (drawn.isEmpty())
        return;
    const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

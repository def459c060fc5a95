#include "StillPicture.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace StillPicture {

namespace {

// Kept pictures, oldest first, up to a budget: the ones on screen are held by their textures
// anyway; the cache keeps a few more for the next window or the next size.
constexpr qsizetype kBudgetBytes = 64 * 1024 * 1024;

struct Cache
{
    QMutex mutex;
    QHash<QByteArray, QImage> pictures;
    QList<QByteArray> order;
    qsizetype bytes = 0;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Remembers which picture a node shows; replaced with the node when the picture changes.
class PictureNode : public QSGNode
{
public:
    explicit PictureNode(qint64 picture) : shows(picture) {}
    const qint64 shows;
};

QImage of(const QQuickItem &item, const QByteArray &look, bool opaque, int coarseness,
          const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = item.window() ? item.window()->effectiveDevicePixelRatio() : 1.0;
    const qreal perPixel = ratio / qMax(1, coarseness);
    const QSize pixels(qMax(1, int(std::ceil(item.width() * perPixel))),
                       qMax(1, int(std::ceil(item.height() * perPixel))));
    const QByteArray key = look + '|' + QByteArray::number(item.width()) + 'x' +
                           QByteArray::number(item.height()) + '|' +
                           QByteArray::number(pixels.width()) + 'x' +
                           QByteArray::number(pixels.height()) +
                           (opaque ? "|o" : "|a") + (item.antialiasing() ? "|s" : "");
    Cache &c = cache();
    {
        const QMutexLocker lock(&c.mutex);
        const auto found = c.pictures.constFind(key);
        if (found != c.pictures.cend())
            return *found;
    }
    // As QQuickPaintedItem paints: cleared, then drawn over at the item's own scale.
    QImage picture(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        if (item.antialiasing())
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
        if (item.width() > 0 && item.height() > 0)
            painter.scale(pixels.width() / item.width(), pixels.height() / item.height());
        paint(painter);
    }
    const QMutexLocker lock(&c.mutex);
    if (!c.pictures.contains(key)) {
        c.pictures.insert(key, picture);
        c.order.append(key);
        c.bytes += picture.sizeInBytes();
        while (c.bytes > kBudgetBytes && c.order.size() > 1) {
            c.bytes -= c.pictures.take(c.order.takeFirst()).sizeInBytes();
        }
    }
    return picture;
}

} // namespace

QSGNode *node(QQuickItem &item, QSGNode *oldNode, const QByteArray &look, bool opaque,
              int coarseness, const std::function<void(QPainter &)> &paint)
{
    const QImage picture = of(item, look, opaque, coarseness, paint);
    auto *holder = static_cast<PictureNode *>(oldNode);
    if (holder && holder->shows == picture.cacheKey()) {
        if (auto *image = static_cast<QSGImageNode *>(holder->firstChild()))
            image->setRect(QRectF(0, 0, item.width(), item.height()));
        return holder;
    }
    delete oldNode;
    QQuickWindow *window = item.window();
    if (!window || picture.isNull())
        return nullptr;
    // The texture shares the picture's pixels: no copy is made for it.
    QSGTexture *texture = window->createTextureFromImage(
        picture, picture.hasAlphaChannel() ? QQuickWindow::TextureHasAlphaChannel
                                           : QQuickWindow::CreateTextureOptions());
    if (!texture)
        return nullptr;
    QSGImageNode *image = window->createImageNode();
    image->setOwnsTexture(true);
    image->setTexture(texture);
    // Stretched smoothly: a coarse picture is drawn larger than it is.
    image->setFiltering(QSGTexture::Linear);
    image->setRect(QRectF(0, 0, item.width(), item.height()));
    holder = new PictureNode(picture.cacheKey());
    holder->appendChildNode(image);
    return holder;
}

} // namespace StillPicture

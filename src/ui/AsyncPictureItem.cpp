#include "AsyncPictureItem.h"

#include "PictureCache.h"
#include "StillPicture.h"

#include "Continuation.h"
#include "DecodeCancel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSGNode>
#include <QTimer>

AsyncPictureItem::AsyncPictureItem(PictureCache &cache, QQuickItem *parent)
    : StillPictureItem(parent), m_cache(cache)
{
    setAntialiasing(true);
}

AsyncPictureItem::~AsyncPictureItem()
{
    // A page that is left ends the decodes its pictures were waiting for.
    if (m_cancel)
        m_cancel->cancel();
}

void AsyncPictureItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void AsyncPictureItem::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void AsyncPictureItem::setCropped(bool crop)
{
    if (crop == m_crop)
        return;
    m_crop = crop;
    update();
}

void AsyncPictureItem::componentComplete()
{
    QQuickItem::componentComplete();
    reload();
}

QSGNode *AsyncPictureItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    const QByteArray look = "picture|" + QByteArray::number(m_image.cacheKey()) + '|' +
                            QByteArray::number(m_radius) + (m_crop ? "|crop" : "|whole");
    return StillPicture::node(*this, oldNode, look, false, 1,
                              [this](QPainter &painter) { paint(&painter); });
}

void AsyncPictureItem::reload()
{
    if (!isComponentComplete() || m_reloadPending)
        return;
    // Several properties are often set together: fetch once, after the last of them.
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadPending = false;
        load();
    });
}

void AsyncPictureItem::load()
{
    const quint64 generation = ++m_generation;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_image = QImage();
    m_failure.clear();
    update();
    if (!hasSource()) {
        setStatus(Status::Null);
        return;
    }
    const QString key = pictureKey();
    if (!key.isEmpty()) {
        // A picture that could not be made before is not tried again.
        if (const auto hit = m_cache.find(key)) {
            show(*hit);
            return;
        }
    }
    setStatus(Status::Loading);
    const QPointer<AsyncPictureItem> self(this);
    const auto stillWanted = [self, generation] {
        return self && self->m_generation == generation;
    };
    m_cancel = std::make_shared<DecodeCancel>();
    Continuation::after(makePicture(m_cancel, stillWanted))
        .then(this, [this, generation, key](const DecodedPicture &picture) {
            // A decode stopped because the item moved on says nothing about the picture.
            if (picture.stopped)
                return;
            // Kept even when the item has moved on: the picture (or that there is none) is
            // there for its next showing.
            if (!key.isEmpty()) {
                if (!picture.isNull())
                    m_cache.insert(key, picture.image);
                else if (failuresLast())
                    m_cache.insertFailure(key, picture.why);
            }
            // A picture this item no longer shows is dropped.
            if (generation != m_generation)
                return;
            m_cancel.reset();
            show(picture);
        });
}

void AsyncPictureItem::show(const DecodedPicture &picture)
{
    m_image = picture.image;
    m_failure = picture.isNull() ? cantBeShownText(picture.why) : QString();
    // The status's signal also tells of the failure's text.
    if (m_status == (picture.isNull() ? Status::Failed : Status::Ready))
        emit statusChanged();
    setStatus(picture.isNull() ? Status::Failed : Status::Ready);
    update();
    if (picture.isNull())
        pictureFailed();
}

void AsyncPictureItem::paint(QPainter *painter) const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box(width(), height());
    const QSizeF drawn =
        QSizeF(m_image.size())
            .scaled(box, m_crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box), m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

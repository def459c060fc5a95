#pragma once

#include "StillPictureItem.h"

#include "DecodedPicture.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class DecodeCancel;
class PictureCache;

// What the picture items that load off the GUI thread share (the files' thumbnail, a backup
// photo's tile): one fetch after several properties have changed together, the cache asked
// before any work, finished pictures kept in it, the picture drawn at the item's size
// (filling it, cropped, or whole) with rounded corners, and a late answer dropped once the
// item shows another picture. A subclass says what it shows, under which key, and how the
// picture is made. The drawn tile is shared like the still decorations' (StillPicture): a
// grid of tiles costs one image each, painted once, instead of an image and a copy of it
// per painting. A picture the item no longer shows (it was given another, or it went) is no
// longer wanted: its decode is cancelled, which ends the decoding process busy on it.
class AsyncPictureItem : public StillPictureItem
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The picture's size in pixels (0 x 0 until it is ready)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)
    // Corner radius of the drawn picture (its clip)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // "Can't be shown: <why>." once no picture could be made; empty otherwise
    Q_PROPERTY(QString failure READ failure NOTIFY statusChanged)

public:
    // Failed: no picture could be made (Error is its other name).
    enum class Status { Null, Loading, Ready, Failed, Error = Failed };
    Q_ENUM(Status)

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QSize pictureSize() const { return m_image.size(); }
    [[nodiscard]] QString failure() const { return m_failure; }
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) const;

signals:
    void statusChanged();
    void radiusChanged();

protected:
    AsyncPictureItem(PictureCache &cache, QQuickItem *parent);
    ~AsyncPictureItem() override;

    // Whether there is anything to show now.
    [[nodiscard]] virtual bool hasSource() const = 0;
    // The shown picture's key in the cache; empty: made every time and never kept.
    [[nodiscard]] virtual QString pictureKey() const = 0;
    // Starts making the shown picture, or says why none can be made. cancel is cancelled once
    // the item no longer wants it; stillWanted, for steps on the GUI thread, tells the same.
    [[nodiscard]] virtual QFuture<DecodedPicture>
    makePicture(const std::shared_ptr<DecodeCancel> &cancel, std::function<bool()> stillWanted) = 0;
    // No picture could be made for what the item shows (also when it had failed before).
    virtual void pictureFailed() {}
    // Whether a picture that could not be made never can be under the same key (the key names
    // the very bytes), so the failure is kept and nothing is spent on it again.
    [[nodiscard]] virtual bool failuresLast() const { return false; }

    // Fetches the picture again once the current event is done.
    void reload();
    [[nodiscard]] bool cropped() const { return m_crop; }
    void setCropped(bool crop);

    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void load();
    void show(const DecodedPicture &picture);
    void setStatus(Status status);

    PictureCache &m_cache;
    QImage m_image;
    QString m_failure;
    std::shared_ptr<DecodeCancel> m_cancel;
    Status m_status = Status::Null;
    qreal m_radius = 0;
    bool m_crop = true;
    quint64 m_generation = 0;
    bool m_reloadPending = false;
};

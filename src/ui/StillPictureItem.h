#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// An item whose node shows a StillPicture: it has contents, and a new size is a new picture
// (the look names everything else the picture depends on).
class StillPictureItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit StillPictureItem(QQuickItem *parent = nullptr);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};

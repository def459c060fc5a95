#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Draws a decoded picture scaled to fit, its aspect ratio kept: the inspector's pictures come
// from its model (HEIC included), not from a file URL an Image element could load.
class PreviewImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY imageChanged)

public:
    explicit PreviewImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QImage image() const { return m_image; }
    void setImage(const QImage &image);
    [[nodiscard]] QSize sourceSize() const { return m_image.size(); }

    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};

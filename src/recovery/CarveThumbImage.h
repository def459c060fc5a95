#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The picture of one carved file, scaled to fill its square and cut to rounded corners; empty
// until (or unless) the file decodes, which the placeholder around it shows.
class CarveThumbImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(int maxPixel READ maxPixel WRITE setMaxPixel NOTIFY maxPixelChanged)
    Q_PROPERTY(
        double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
    explicit CarveThumbImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &path);
    [[nodiscard]] int maxPixel() const { return m_maxPixel; }
    void setMaxPixel(int maxPixel);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }
    [[nodiscard]] QImage image() const { return m_image; }

    void paint(QPainter *painter) override;

signals:
    void pathChanged();
    void maxPixelChanged();
    void cornerRadiusChanged();
    void imageChanged();

protected:
    void componentComplete() override;

private:
    void load();

    QString m_path;
    int m_maxPixel = 149;
    double m_cornerRadius = 7;
    QImage m_image;
    quint64 m_request = 0;
};

#pragma once

#include "AsyncPictureItem.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// The picture of one carved file, filling its square (cropped) with rounded corners; empty
// until (or unless) the file decodes, which the placeholder around it shows. Pictures are
// kept in the carved files' shared cache, keyed by the file's identity on disk.
class CarveThumbImage : public AsyncPictureItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(int maxPixel READ maxPixel WRITE setMaxPixel NOTIFY maxPixelChanged)

public:
    explicit CarveThumbImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &path);
    [[nodiscard]] int maxPixel() const { return m_maxPixel; }
    void setMaxPixel(int maxPixel);

signals:
    void pathChanged();
    void maxPixelChanged();

protected:
    [[nodiscard]] bool hasSource() const override;
    [[nodiscard]] QString pictureKey() const override;
    [[nodiscard]] QFuture<DecodedPicture> makePicture(const std::shared_ptr<DecodeCancel> &cancel,
                                                      std::function<bool()> stillWanted) override;

private:
    QString m_path;
    int m_maxPixel = 149;
};

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The picture and video finder. Its state is completed by its own tool; for now only what the app
// shell needs.
class PicturesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit PicturesModel(QObject *parent = nullptr);
};

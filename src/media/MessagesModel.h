#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The Messages database reader. Its state is completed by its own tool; for now only what the app
// shell needs.
class MessagesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit MessagesModel(QObject *parent = nullptr);
};

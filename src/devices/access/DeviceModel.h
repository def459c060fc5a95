#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// A connected iPhone or iPad and its backups. Its state is completed by its own tool; for now only
// what the app shell needs.
class DeviceModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit DeviceModel(QObject *parent = nullptr);
};

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Undelete from the Trash and local snapshots, and carving. Its state is completed by its own
// tool; for now only what the app shell needs.
class MacRecoveryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit MacRecoveryModel(QObject *parent = nullptr);
};

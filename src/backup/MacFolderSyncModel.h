#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Mirrors of chosen folders to a backup drive. Its state is completed by its own tool; for now
// only what the app shell needs.
class MacFolderSyncModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit MacFolderSyncModel(QObject *parent = nullptr);
};

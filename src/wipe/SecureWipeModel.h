#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Erasing files for good with every copy macOS keeps. Its state is completed by its own tool; for
// now only what the app shell needs.
class SecureWipeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit SecureWipeModel(QObject *parent = nullptr);
};

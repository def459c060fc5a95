#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Homebrew packages and browser installs. Its state is completed by its own tool; for now only
// what the app shell needs.
class BrewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit BrewModel(QObject *parent = nullptr);
};

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The history the Mac keeps about its user. Its state is completed by its own tool; for now only
// what the app shell needs.
class KnowsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit KnowsModel(QObject *parent = nullptr);
};
